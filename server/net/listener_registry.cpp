/*
 * Keeps each listener in m_targets and mirrors it in two indexes, one by session and one by the
 * path it follows, with document and collection paths in separate hashes. add() and remove()
 * change all of them together, and the lookups rely on that agreement. remove() works out the path
 * index entry from the stored target, so a target must stay unchanged while it is registered.
 */
#include "listener_registry.h"

namespace server::net {

void ListenerRegistry::add(ClientSession *session, quint64 listenId, ListenTarget target)
{
    // The same id may come back with another path or kind; without this, its key would stay in the
    // old path's set.
    remove(session, listenId);
    const Key key{session, listenId};
    auto &index = target.isQuery() ? m_byCollection : m_byDocument;
    index[target.isQuery() ? target.collection() : target.documentPath].insert(key);
    m_bySession[session].insert(listenId);
    // Moved last: the index and path above are still read from target.
    m_targets.insert(key, std::move(target));
}

bool ListenerRegistry::remove(ClientSession *session, quint64 listenId)
{
    const Key key{session, listenId};
    const auto it = m_targets.constFind(key);
    if (it == m_targets.constEnd())
        return false;
    const ListenTarget &target = *it;
    auto &index = target.isQuery() ? m_byCollection : m_byDocument;
    const QString indexed = target.isQuery() ? target.collection() : target.documentPath;
    if (auto found = index.find(indexed); found != index.end()) {
        found->remove(key);
        if (found->isEmpty())
            index.erase(found);
    }
    // Erased only now, because target refers into this entry.
    m_targets.erase(it);
    if (auto own = m_bySession.find(session); own != m_bySession.end()) {
        own->remove(listenId);
        if (own->isEmpty())
            m_bySession.erase(own);
    }
    return true;
}

void ListenerRegistry::removeSession(ClientSession *session)
{
    // A copy, since remove() edits the session's own set and erases it with its last id.
    const QSet<quint64> ids = m_bySession.value(session);
    for (quint64 id : ids)
        remove(session, id);
}

bool ListenerRegistry::contains(const Key &key) const
{
    return m_targets.contains(key);
}

QList<ListenerRegistry::Key> ListenerRegistry::listenersOf(const QString &documentPath) const
{
    QList<Key> keys;
    if (const auto it = m_byDocument.constFind(documentPath); it != m_byDocument.constEnd())
        keys.append(it->values());
    // "shops/a/items/b" reaches the query listeners of "shops/a/items", not those of "shops". A
    // key has a single target, so it cannot come from both indexes.
    const qsizetype slash = documentPath.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        if (const auto it = m_byCollection.constFind(documentPath.left(slash)); it != m_byCollection.constEnd())
            keys.append(it->values());
    }
    return keys;
}

QList<ListenerRegistry::Listener> ListenerRegistry::listenersOfSession(ClientSession *session) const
{
    QList<Listener> listeners;
    for (quint64 id : m_bySession.value(session)) {
        const Key key{session, id};
        listeners.append({key, m_targets.value(key)});
    }
    return listeners;
}

QList<ListenerRegistry::Listener> ListenerRegistry::all() const
{
    QList<Listener> listeners;
    listeners.reserve(m_targets.size());
    for (auto it = m_targets.constBegin(); it != m_targets.constEnd(); ++it)
        listeners.append({it.key(), it.value()});
    return listeners;
}

} // namespace server::net
