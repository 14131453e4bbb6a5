/*
 * Keeps the registered listeners by id and decides which snapshots reach their callbacks. A
 * delivery finds the entry, compares the snapshot with the last one kept there, fills in a query's
 * change lists and then calls the listener. Listeners with changesOnly skip that comparison and
 * use the lists the store sent. An error ends the registration.
 */
#include "listener_hub.h"

#include "live_changes.h"

#include <QSet>

#include <type_traits>

namespace docdb {

namespace {

bool sameDocument(const DocumentSnapshot &a, const DocumentSnapshot &b)
{
    // Metadata is left out on purpose: shouldDeliver weighs it separately, by the listener's
    // options.
    return a.exists == b.exists && a.data == b.data;
}

bool describeChanges(const DocumentSnapshot &last, DocumentSnapshot &next)
{
    return last.path != next.path || !sameDocument(last, next);
}

// Both answers keep the query's order, so a walk side by side finds the few documents that
// differ without a lookup per document; one out of step is counted as changed where it
// stands now and as gone from where it stood, unless it is still in the answer.
bool describeChanges(const QuerySnapshot &last, QuerySnapshot &next)
{
    const QList<DocumentSnapshot> &before = last.docs;
    const QList<DocumentSnapshot> &after = next.docs;
    // From a, b, c to b, c, d: a is out of step, b and c pair up, and d is appended after the loop
    // as changed; a ends in leftPaths. The look-ahead is one document: from a, b, c to c alone, c
    // is listed as changed and a and b as left.
    QStringList outOfStep;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < after.size() && j < before.size()) {
        if (after[i].path == before[j].path) {
            if (!sameDocument(after[i], before[j]))
                next.changedDocs.append(after[i]);
            ++i;
            ++j;
        } else if (j + 1 < before.size() && after[i].path == before[j + 1].path) {
            outOfStep.append(before[j++].path);
        } else {
            next.changedDocs.append(after[i++]);
        }
    }
    next.changedDocs.append(after.mid(i));
    for (; j < before.size(); ++j)
        outOfStep.append(before[j].path);
    if (!outOfStep.isEmpty()) {
        // Looking in changedDocs is enough: a document of the new answer either paired with its
        // old place or was appended there. From a, b to b, a, the moved a is thus changed and not
        // left.
        QSet<QString> present;
        for (const DocumentSnapshot &doc : std::as_const(next.changedDocs))
            present.insert(doc.path);
        for (const QString &path : std::as_const(outOfStep)) {
            if (!present.contains(path))
                next.leftPaths.append(path);
        }
    }
    return !next.changedDocs.isEmpty() || !next.leftPaths.isEmpty();
}

// Empty, but needed for shouldDeliver to compile for both kinds of snapshot.
void describeFirst(DocumentSnapshot &) {}

void describeFirst(QuerySnapshot &next)
{
    next.changedDocs = next.docs;
}

} // namespace

ListenerHub::Id ListenerHub::addDocument(const ListenOptions &options, DocumentListener onNext, ErrorListener onError)
{
    // The counter only goes up, so a late event for a removed listener does not reach a newer one.
    const Id id = m_nextId++;
    m_entries.insert(id, Entry{options, std::move(onNext), {}, std::move(onError), {}});
    return id;
}

ListenerHub::Id ListenerHub::addQuery(const ListenOptions &options, QueryListener onNext, ErrorListener onError)
{
    const Id id = m_nextId++;
    m_entries.insert(id, Entry{options, {}, std::move(onNext), std::move(onError), {}});
    return id;
}

void ListenerHub::remove(Id id)
{
    m_entries.remove(id);
}

template <typename Snapshot>
bool ListenerHub::shouldDeliver(Entry &entry, Snapshot &snapshot)
{
    const Snapshot *last = std::get_if<Snapshot>(&entry.last);
    if constexpr (std::is_same_v<Snapshot, QuerySnapshot>) {
        if (entry.options.changesOnly) {
            // The store told what changed; only its metadata is kept to compare the next one.
            const bool deliver = !last || !tellsNothing(snapshot) ||
                                 (entry.options.includeMetadataChanges && !(last->metadata == snapshot.metadata));
            // Assigned after the decision, because last points into entry.last.
            entry.last = QuerySnapshot{{}, snapshot.metadata, {}, {}};
            return deliver;
        }
    }
    bool deliver = true;
    if (last) {
        const bool changed = describeChanges(*last, snapshot);
        deliver = changed || (entry.options.includeMetadataChanges && !(last->metadata == snapshot.metadata));
    } else {
        describeFirst(snapshot);
    }
    // Kept even when nothing is delivered, so the next comparison is with the latest snapshot and
    // not the latest one heard.
    entry.last = snapshot;
    return deliver;
}

template <typename Snapshot, typename Listener>
void ListenerHub::deliverTo(Id id, Snapshot snapshot, Listener Entry::*listener)
{
    // The snapshot is a copy of the caller's, since shouldDeliver writes change lists into it. An
    // id of the other kind has an empty callback here and is dropped before its state is touched.
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !((*it).*listener) || !shouldDeliver(*it, snapshot))
        return;
    // A copy: the callback may remove its own registration while it runs.
    const Listener callback = (*it).*listener;
    callback(snapshot);
}

void ListenerHub::deliver(Id id, const DocumentSnapshot &snapshot)
{
    deliverTo(id, snapshot, &Entry::onDocument);
}

void ListenerHub::deliver(Id id, const QuerySnapshot &snapshot)
{
    deliverTo(id, snapshot, &Entry::onQuery);
}

void ListenerHub::deliverError(Id id, const CloudError &error)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    const ErrorListener callback = it->onError;
    // Erased before the call, so the callback may add or remove listeners freely, and later events
    // for this id find nothing.
    m_entries.erase(it);
    if (callback)
        callback(error);
}

} // namespace docdb
