/*
 * Decides who may read, query, aggregate, write and commit, behind one interface with two
 * implementations. One policy passes most questions to the rules object and answers two itself: a
 * commit needs a caller, and a read counts as depending on the document's data unless its rule's
 * condition is listed as blind to it. The other policy grants everything. A factory makes each of
 * them, and allowsSight picks the right question for a document that is either listed by a query
 * or read by its path.
 */
#include "access_policy.h"

#include "server/rules/access_rule_table.h"
#include "server/rules/rule_conditions.h"

#include <algorithm>

namespace server::net {

namespace {

// The read conditions that judge by the caller and the path only. A condition not listed is
// taken to look at the document.
bool judgesWithoutData(rules::Condition condition)
{
    namespace c = rules::conditions;
    // A condition belongs here only if its verdict is the same whatever the document holds,
    // because a read under it may then be judged on path and revision alone. Leaving one out
    // merely makes readSeesData answer true.
    static const rules::Condition blind[] = {c::nobody, c::signedIn, c::activeMember, c::ownDocument,
                                             c::ownDocumentOfActiveMember, c::memberRead, c::accessRequestRead,
                                             c::inviteRead};
    return std::find(std::begin(blind), std::end(blind), condition) != std::end(blind);
}

class RulesPolicy final : public AccessPolicy {
public:
    bool allowsRead(const std::optional<rules::Caller> &caller, const StoredDocument &document,
                    rules::RuleLookup &lookup) const override
    {
        return m_rules.allowsRead(caller, document, lookup);
    }
    bool allowsQuery(const std::optional<rules::Caller> &caller, const docdb::Query &query,
                     rules::RuleLookup &lookup) const override
    {
        return m_rules.allowsQuery(caller, query, lookup);
    }
    bool allowsQueryDocument(const std::optional<rules::Caller> &caller, const docdb::Query &query,
                             const StoredDocument &document, rules::RuleLookup &lookup) const override
    {
        return m_rules.allowsQueryDocument(caller, query, document, lookup);
    }
    bool allowsAggregate(const std::optional<rules::Caller> &caller, const docdb::Query &query,
                         rules::RuleLookup &lookup) const override
    {
        return m_rules.allowsAggregate(caller, query, lookup);
    }
    bool allowsWrite(const std::optional<rules::Caller> &caller, const PlannedWrite &write,
                     rules::RuleLookup &lookup) const override
    {
        return m_rules.allowsWrite(caller, write, lookup);
    }
    // Nobody writes anonymously, not even nothing: every commit is somebody's.
    bool allowsCommit(const std::optional<rules::Caller> &caller) const override { return caller.has_value(); }
    bool affectsAccess(const QString &path) const override { return m_rules.affectsAccess(path); }
    // Looks up the rule for the path and tests its read condition: a rule that reads with signedIn
    // gives false, one whose condition is not in the blind list gives true.
    bool readSeesData(const QString &path) const override
    {
        const auto segments = rules::validSegments(path);
        if (!segments)
            return true;
        // The first matching rule decides and later ones are not consulted, so the table's order
        // matters where patterns overlap.
        for (const rules::AccessRule &rule : rules::accessRuleTable()) {
            if (rule.pattern.match(*segments))
                return !judgesWithoutData(rule.read);
        }
        // With no matching rule nothing shows that the data is irrelevant, so it counts as seen.
        return true;
    }

private:
    rules::AccessRules m_rules;
};

class OpenPolicy final : public AccessPolicy {
public:
    bool allowsRead(const std::optional<rules::Caller> &, const StoredDocument &, rules::RuleLookup &) const override
    {
        return true;
    }
    bool allowsQuery(const std::optional<rules::Caller> &, const docdb::Query &, rules::RuleLookup &) const override
    {
        return true;
    }
    bool allowsQueryDocument(const std::optional<rules::Caller> &, const docdb::Query &, const StoredDocument &,
                             rules::RuleLookup &) const override
    {
        return true;
    }
    // Needed because the base class refuses aggregates by default.
    bool allowsAggregate(const std::optional<rules::Caller> &, const docdb::Query &, rules::RuleLookup &) const override
    {
        return true;
    }
    bool allowsWrite(const std::optional<rules::Caller> &, const PlannedWrite &, rules::RuleLookup &) const override
    {
        return true;
    }
    bool allowsCommit(const std::optional<rules::Caller> &) const override { return true; }
    // No write can change what this policy allows, so ChangeFanout has no listener to judge again.
    bool affectsAccess(const QString &) const override { return false; }
    bool readSeesData(const QString &) const override { return false; }
};

} // namespace

// target.query must be set whenever isQuery() is true, since it is dereferenced then.
bool allowsSight(const AccessPolicy &policy, const std::optional<rules::Caller> &caller, const ListenTarget &target,
                 const StoredDocument &document, rules::RuleLookup &lookup)
{
    return target.isQuery() ? policy.allowsQueryDocument(caller, *target.query, document, lookup)
                            : policy.allowsRead(caller, document, lookup);
}

std::unique_ptr<AccessPolicy> makeRulesPolicy()
{
    return std::make_unique<RulesPolicy>();
}

std::unique_ptr<AccessPolicy> makeOpenPolicy()
{
    return std::make_unique<OpenPolicy>();
}

} // namespace server::net
