/*
 * Decides a request by finding the table row that fits its path and running that row's condition
 * for the operation. The allows methods refuse a malformed or unmatched path and a caller without
 * a uid before any condition runs. They then build a RuleContext from the caller, the captured
 * path segments and the lookup, and add what the operation has: stored data as before, proposed
 * data as after, the query for listings.
 */
#include "access_rules.h"

#include "access_rule_table.h"

namespace server::rules {

namespace {

struct FoundRule {
    const AccessRule &rule;
    PathMatch match;
};

std::optional<FoundRule> ruleForDocument(const QString &path)
{
    const auto segments = validSegments(path);
    if (!segments)
        return std::nullopt;
    // Rows are tried in table order and the first match wins, so the order would matter if two
    // patterns could fit one path.
    for (const AccessRule &rule : accessRuleTable()) {
        if (auto match = rule.pattern.match(*segments))
            return FoundRule{rule, std::move(*match)};
    }
    return std::nullopt;
}

std::optional<FoundRule> ruleForCollection(const QString &path)
{
    const auto segments = validSegments(path);
    if (!segments)
        return std::nullopt;
    for (const AccessRule &rule : accessRuleTable()) {
        // Without its last segment, restaurants/{rid}/room_orders/{id} fits the collection
        // restaurants/r1/room_orders. The settings rows share one collection, so the first of them
        // decides whether it may be queried.
        if (auto match = rule.pattern.collection().match(*segments))
            return FoundRule{rule, std::move(*match)};
    }
    return std::nullopt;
}

// Nothing is open to a connection nobody is signed in on: every flow starts after sign-in.
bool signedIn(const std::optional<Caller> &caller)
{
    return caller && !caller->uid.isEmpty();
}

// The result points into the argument, which must outlive the context holding it; null stands for
// a document that does not exist.
const docdb::Map *dataOf(const std::optional<docdb::Map> &data)
{
    return data ? &*data : nullptr;
}

} // namespace

bool AccessRules::allowsRead(const std::optional<Caller> &caller, const StoredDocument &document,
                             RuleLookup &lookup) const
{
    const auto found = ruleForDocument(document.path);
    if (!found || !signedIn(caller))
        return false;
    RuleContext context(caller, found->match, lookup);
    context.before = dataOf(document.data);
    return found->rule.read(context);
}

bool AccessRules::allowsQuery(const std::optional<Caller> &caller, const docdb::Query &query, RuleLookup &lookup) const
{
    const auto found = ruleForCollection(query.collectionPath);
    if (!found || !signedIn(caller))
        return false;
    RuleContext context(caller, found->match, lookup);
    context.query = &query;
    return found->rule.list(context);
}

bool AccessRules::allowsAggregate(const std::optional<Caller> &caller, const docdb::Query &query,
                                  RuleLookup &lookup) const
{
    const auto found = ruleForCollection(query.collectionPath);
    // Compares function pointers: room_orders has activeMember in both columns and can be counted,
    // restaurant_invites has inviteList and inviteListed and cannot. Where both are nobody,
    // allowsQuery still refuses.
    return found && found->rule.listed == found->rule.list && allowsQuery(caller, query, lookup);
}

bool AccessRules::allowsQueryDocument(const std::optional<Caller> &caller, const docdb::Query &query,
                                      const StoredDocument &document, RuleLookup &lookup) const
{
    const auto found = ruleForDocument(document.path);
    if (!found || !signedIn(caller))
        return false;
    // Only direct children belong to the query: restaurants/r1/quotes/q1 less its last segment
    // must equal the collection path.
    if (document.path.section(QLatin1Char('/'), 0, -2) != query.collectionPath)
        return false;
    RuleContext context(caller, found->match, lookup);
    context.query = &query;
    context.before = dataOf(document.data);
    return found->rule.listed(context);
}

bool AccessRules::allowsWrite(const std::optional<Caller> &caller, const PlannedWrite &write, RuleLookup &lookup) const
{
    const auto found = ruleForDocument(write.path);
    if (!found || !signedIn(caller))
        return false;
    RuleContext context(caller, found->match, lookup);
    context.before = dataOf(write.before);
    context.after = dataOf(write.after);
    // With neither before nor after, this is the deletion of a document that does not exist, and
    // it needs the same right as a real one.
    if (!write.before)
        return write.after ? found->rule.create(context) : found->rule.remove(context);
    return write.after ? found->rule.update(context) : found->rule.remove(context);
}

bool AccessRules::affectsAccess(const QString &path) const
{
    // The member records are the only documents the read conditions consult.
    static const PathPattern staff("restaurants/{rid}/staff/{uid}");
    static const PathPattern legacyStaff("restaurants/{rid}/staff_users/{uid}");
    const auto segments = validSegments(path);
    return segments && (staff.match(*segments) || legacyStaff.match(*segments));
}

} // namespace server::rules
