/*
 * Answers a count or sum over a query in a fixed order: decode the arguments, check the collection
 * path, ask the policy, and only then let the database compute. A refused caller therefore costs
 * no aggregate.
 */
#include "aggregate_request.h"

#include "document_operations.h"
#include "rule_document_cache.h"

#include "server/store/document_database.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/wire/wire_codec.h"

namespace server::net {

QByteArray aggregateRequest(DocumentDatabase &database, const AccessPolicy &policy,
                            const std::optional<rules::Caller> &caller, const QCborMap &arguments)
{
    const docdb::wire::AggregateRequest request = docdb::wire::decodeAggregateRequest(arguments);
    // Called for its check of the path alone; the segments are not used.
    docdb::paths::collectionSegments(request.query.collectionPath);
    DatabaseRuleLookup lookup(database, nullptr);
    if (!policy.allowsAggregate(caller, request.query, lookup))
        refuse();
    return QCborValue(docdb::wire::encodeAggregate(database.aggregate(request.query, request.sums))).toCbor();
}

} // namespace server::net
