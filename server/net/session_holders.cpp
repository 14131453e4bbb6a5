/*
 * Keeps, for each non-empty session secret, the set of connections holding it, and drops the
 * secret with its last connection so that secrets() lists held ones only.
 */
#include "session_holders.h"

namespace server::net {

void SessionHolders::hold(const QString &secret, ClientSession *session)
{
    if (secret.isEmpty())
        return;
    m_holders[secret].insert(session);
    ++m_generation;
}

void SessionHolders::release(const QString &secret, ClientSession *session)
{
    const auto found = m_holders.find(secret);
    if (found == m_holders.end())
        return;
    found->remove(session);
    if (found->isEmpty())
        m_holders.erase(found);
}

QList<ClientSession *> SessionHolders::holders(const QString &secret) const
{
    return m_holders.value(secret).values();
}

} // namespace server::net
