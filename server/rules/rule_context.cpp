/*
 * Resolves the caller's memberships through the lookup, keeping only the one for {rid}.
 */
#include "rule_context.h"

namespace server::rules {

const Membership &RuleContext::callerMembership() const
{
    if (!m_membership)
        m_membership = callerMembershipOf(segment("rid"));
    return *m_membership;
}

Membership RuleContext::callerMembershipOf(const QString &restaurantId) const
{
    // Signed out, a default Membership results and nothing is looked up.
    if (!signedIn())
        return {};
    return Membership::read(m_lookup, restaurantId, uid());
}

} // namespace server::rules
