#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace server::net {

class ClientSession;

// The connections that carry each kept session (several, when a device resumed it on a new
// connection before the old one went), so that a session ended is ended on all of them at
// once. Main thread.
class SessionHolders {
public:
    void hold(const QString &secret, ClientSession *session);
    void release(const QString &secret, ClientSession *session);
    QList<ClientSession *> holders(const QString &secret) const;
    QStringList secrets() const { return m_holders.keys(); }
    // Grows with every session taken up: a check of the kept sessions that started before
    // missed the later ones.
    quint64 generation() const { return m_generation; }

private:
    QHash<QString, QSet<ClientSession *>> m_holders;
    quint64 m_generation = 0;
};

} // namespace server::net
