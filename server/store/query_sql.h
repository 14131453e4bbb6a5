#pragma once

#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/aggregate.h"
#include "platform/docdb/query.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <optional>

namespace server {

// The statement that narrows the rows of a query's collection in PostgreSQL, through the
// indexes where it can. Every row the exact matcher would answer passes it (it may let
// others through: the matcher still judges each), so that answers are the same as matching
// every document of the collection.
struct NarrowedQuery {
    // -> the latest change sequence, then path, revision and the top-level fields the query
    // reads ({"$map": {...}}, to decode with JsonValueCodec) of each document that exists
    // (NULL, in one row, when none).
    QByteArray sql;
    QList<docdb::PgParam> params;
};

// `fields`: the top-level fields the query's filters and orders read.
NarrowedQuery narrowedQuery(const QByteArray &quotedSchema, const docdb::Query &query, const QSet<QString> &fields);

// An aggregate counted and summed by PostgreSQL, for a query without order or limit whose filters,
// and the sums' own, it judges as the matcher does (equalities, ranges on numbers and text):
// -> count, the rows only the matcher can judge (tagged texts and doubles), then one sum per
// AggregateSum. The answer stands when that second column is 0. Nothing for any other query.
std::optional<NarrowedQuery> summedQuery(const QByteArray &quotedSchema, const docdb::Query &query,
                                         const QList<docdb::AggregateSum> &sums);

} // namespace server
