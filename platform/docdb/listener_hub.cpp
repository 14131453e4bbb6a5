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

void ListenerHub::deliver(Id id, const DocumentSnapshot &snapshot)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->onDocument || !shouldDeliver(*it, snapshot))
        return;
    // A copy: the callback may remove its own registration while it runs.
    const DocumentListener callback = it->onDocument;
    callback(snapshot);
}

void ListenerHub::deliver(Id id, const QuerySnapshot &snapshot)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->onQuery || !shouldDeliver(*it, snapshot))
        return;
    const QueryListener callback = it->onQuery;
    callback(snapshot);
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
