#pragma once

#include "listen_target.h"

#include "server/rules/access_rules.h"

#include <memory>

namespace server::net {

// What the server asks before it answers: the reviewed rules table, or (tests only) nothing
// refused. Const and safe to use from every worker thread at once.
class AccessPolicy {
public:
    virtual ~AccessPolicy() = default;
    virtual bool allowsRead(const std::optional<rules::Caller> &caller, const StoredDocument &document,
                            rules::RuleLookup &lookup) const = 0;
    virtual bool allowsQuery(const std::optional<rules::Caller> &caller, const docdb::Query &query,
                             rules::RuleLookup &lookup) const = 0;
    // A document of a query's answer, or a change pushed to a query listener.
    virtual bool allowsQueryDocument(const std::optional<rules::Caller> &caller, const docdb::Query &query,
                                     const StoredDocument &document, rules::RuleLookup &lookup) const = 0;
    // A count or sum over a query's answer ("aggregate"); refused unless a policy says otherwise.
    virtual bool allowsAggregate(const std::optional<rules::Caller> &, const docdb::Query &, rules::RuleLookup &) const
    {
        return false;
    }
    virtual bool allowsWrite(const std::optional<rules::Caller> &caller, const PlannedWrite &write,
                             rules::RuleLookup &lookup) const = 0;
    // Whether this caller may commit at all, before any of its writes is judged.
    virtual bool allowsCommit(const std::optional<rules::Caller> &caller) const = 0;
    virtual bool affectsAccess(const QString &path) const = 0;
    // Whether allowsRead of this document may look at its data; when not, a read may be judged
    // on the document's path and revision alone (its data kept encoded, not decoded again).
    virtual bool readSeesData(const QString &) const { return true; }
};

// Whether the caller may see this document of the target: read by its path (a document
// listener, a get, a commit's answer: an empty target) or listed by the target's query.
bool allowsSight(const AccessPolicy &policy, const std::optional<rules::Caller> &caller, const ListenTarget &target,
                 const StoredDocument &document, rules::RuleLookup &lookup);

std::unique_ptr<AccessPolicy> makeRulesPolicy();
// Everything allowed: for the store's conformance suite, which writes arbitrary paths.
std::unique_ptr<AccessPolicy> makeOpenPolicy();

} // namespace server::net
