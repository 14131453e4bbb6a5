#pragma once

#include "listen_target.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>

namespace server::net {

class ClientSession;

// Every listener of the process, found by the documents they follow. Main thread only.
class ListenerRegistry {
public:
    struct Key {
        ClientSession *session = nullptr;
        quint64 listenId = 0;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.session, key.listenId); }
    };
    struct Listener {
        Key key;
        ListenTarget target;
    };

    // Replaces a listener of the same id.
    void add(ClientSession *session, quint64 listenId, ListenTarget target);
    bool remove(ClientSession *session, quint64 listenId);
    void removeSession(ClientSession *session);
    bool contains(const Key &key) const;
    ListenTarget target(const Key &key) const { return m_targets.value(key); }

    // The listeners a change of this document reaches: those of the document itself and the
    // query listeners of its collection.
    QList<Key> listenersOf(const QString &documentPath) const;
    QList<Listener> listenersOfSession(ClientSession *session) const;
    QList<Listener> all() const;
    qsizetype size() const { return m_targets.size(); }

private:
    static QString indexKey(const ListenTarget &target);

    QHash<Key, ListenTarget> m_targets;
    QHash<ClientSession *, QSet<quint64>> m_bySession;
    // Document path -> document listeners; collection path -> query listeners.
    QHash<QString, QSet<Key>> m_byDocument;
    QHash<QString, QSet<Key>> m_byCollection;
};

} // namespace server::net
