#pragma once

#include "access_rules.h"
#include "membership.h"
#include "path_pattern.h"

#include <optional>

namespace server::rules {

// What one condition of the table sees: the caller, the named segments of the path, the
// document before and after (a read: before only; a query: neither), and the lookup.
class RuleContext {
public:
    RuleContext(const std::optional<Caller> &caller, PathMatch match, RuleLookup &lookup)
        : m_caller(caller), m_match(std::move(match)), m_lookup(lookup)
    {
    }

    const std::optional<Caller> &caller() const { return m_caller; }
    bool signedIn() const { return m_caller.has_value() && !m_caller->uid.isEmpty(); }
    // Empty when signed out.
    QString uid() const { return signedIn() ? m_caller->uid : QString(); }
    QString segment(const char *name) const { return m_match.value(QLatin1StringView(name)); }
    RuleLookup &lookup() const { return m_lookup; }

    // nullptr: the document does not exist (before), is deleted (after), or this is no write.
    const docdb::Map *before = nullptr;
    const docdb::Map *after = nullptr;
    const docdb::Query *query = nullptr;

    // The caller's membership of the restaurant of the path ({rid}), read once per evaluation.
    const Membership &callerMembership() const;
    // The caller's membership of another restaurant (not kept).
    Membership callerMembershipOf(const QString &restaurantId) const;

private:
    const std::optional<Caller> &m_caller;
    PathMatch m_match;
    RuleLookup &m_lookup;
    mutable std::optional<Membership> m_membership;
};

} // namespace server::rules
