#pragma once

#include "server/store/stored_document.h"

#include "platform/docdb/query.h"

#include <QString>

#include <optional>

namespace server::rules {

// The signed-in account a request is evaluated for.
struct Caller {
    QString uid;
    QString email;
    bool emailVerified = false;
};

// Documents the rules consult (a member record, a restaurant ...), read when needed: the
// documents as stored, before the commit being checked (a rule never sees the other writes of
// the same commit, so a write cannot vouch for another). CachedRuleLookup keeps them for the
// span of one request.
class RuleLookup {
public:
    virtual ~RuleLookup() = default;
    // nullopt: the document does not exist.
    virtual std::optional<docdb::Map> document(const QString &path) = 0;
};

// Who may read, create, update and delete each document: one reviewed table from path
// patterns to conditions. Anything the table does not name is refused. `caller` is nullopt
// for a connection nobody is signed in on.
class AccessRules {
public:
    // A document read by its path: get, document listener.
    bool allowsRead(const std::optional<Caller> &caller, const StoredDocument &document, RuleLookup &lookup) const;
    // Whether the query may run at all; its answers still pass allowsQueryDocument one by one.
    bool allowsQuery(const std::optional<Caller> &caller, const docdb::Query &query, RuleLookup &lookup) const;
    // A document of a query's answer, or a change pushed to a query listener (which receives
    // every change of the collection, matching or not): stricter than allowsRead where a
    // document may be read by its path but not listed. An invitation is read by whoever
    // holds its code, but listed and pushed only to its restaurant's administrators.
    bool allowsQueryDocument(const std::optional<Caller> &caller, const docdb::Query &query,
                             const StoredDocument &document, RuleLookup &lookup) const;
    // A count or sum over a query's answer: it says something of every document it covers, so
    // only where listing each of them depends on nothing but the caller (the same condition
    // lists the collection and each document), and the query may run.
    bool allowsAggregate(const std::optional<Caller> &caller, const docdb::Query &query, RuleLookup &lookup) const;
    // A creation, update or deletion, told apart by before/after.
    bool allowsWrite(const std::optional<Caller> &caller, const PlannedWrite &write, RuleLookup &lookup) const;
    // Whether a change of this document can change what some caller may read (a member
    // record): listeners of the callers concerned are checked again when it changes.
    bool affectsAccess(const QString &path) const;
};

} // namespace server::rules
