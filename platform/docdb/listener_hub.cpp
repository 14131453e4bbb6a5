#include "listener_hub.h"

namespace docdb {

namespace {

bool sameContent(const DocumentSnapshot &a, const DocumentSnapshot &b)
{
    return a.path == b.path && a.exists == b.exists && a.data == b.data;
}

bool sameContent(const QuerySnapshot &a, const QuerySnapshot &b)
{
    return std::equal(a.docs.cbegin(), a.docs.cend(), b.docs.cbegin(), b.docs.cend(),
                      [](const DocumentSnapshot &x, const DocumentSnapshot &y) { return sameContent(x, y); });
}

} // namespace

ListenerHub::Id ListenerHub::addDocument(const ListenOptions &options, DocumentListener onNext, ErrorListener onError)
{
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
bool ListenerHub::shouldDeliver(Entry &entry, const Snapshot &snapshot)
{
    const Snapshot *last = std::get_if<Snapshot>(&entry.last);
    const bool deliver = !last || !sameContent(*last, snapshot)
        || (entry.options.includeMetadataChanges && !(last->metadata == snapshot.metadata));
    entry.last = snapshot;
    return deliver;
}

template <typename Snapshot, typename Listener>
void ListenerHub::deliverTo(Id id, const Snapshot &snapshot, Listener Entry::*listener)
{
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
    m_entries.erase(it);
    if (callback)
        callback(error);
}

} // namespace docdb
