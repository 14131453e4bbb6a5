// DocumentDatabase::aggregate: the count and sums of a query's answer. PostgreSQL adds them up
// where it judges every filter as the matcher does; otherwise the matcher judges the few fields
// PostgreSQL sends for the narrowed rows. No document is read whole.

#include "document_database.h"
#include "query_sql.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/postgres/json_value_codec.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/query_matcher.h"

namespace server {

docdb::AggregateAnswer DocumentDatabase::aggregate(const docdb::Query &query, const QList<docdb::AggregateSum> &sums)
{
    const docdb::AggregateSums judge(query.collectionPath, sums);
    const docdb::QueryMatcher matcher(query);
    docdb::PgConnection::checkIdentifier(m_schema);
    const QByteArray schema = '"' + m_schema.toUtf8() + '"';
    if (const auto summed = summedQuery(schema, query, sums)) {
        const docdb::PgResult result = m_pg.exec(summed->sql.constData(), summed->params);
        if (result.text(0, 1).toLongLong() == 0) {
            ++m_queryWork.aggregatesSummed;
            docdb::AggregateAnswer answer;
            answer.count = result.text(0, 0).toLongLong();
            for (int i = 0; i < sums.size(); ++i)
                answer.sums.insert(sums[i].name, result.text(0, 2 + i).toDouble());
            return answer;
        }
    }
    const QSet<QString> fields = matcher.topLevelFields() + judge.topLevelFields();
    const NarrowedQuery narrowed = narrowedQuery(schema, query, fields);
    const docdb::PgResult result = m_pg.exec(narrowed.sql.constData(), narrowed.params);
    QList<docdb::DocumentSnapshot> matching;
    for (int i = 0; i < result.rows(); ++i) {
        if (result.isNull(i, 1))
            continue;
        ++m_queryWork.rowsNarrowed;
        docdb::Map read;
        if (!fields.isEmpty()) {
            try {
                read = docdb::JsonValueCodec::decode(result.bytes(i, 3));
            } catch (const docdb::CloudError &) {
                continue; // a damaged document drops out of answers, as it does of queries
            }
        }
        if (matcher.matches(read))
            matching.append(docdb::DocumentSnapshot{result.text(i, 1), true, std::move(read), {}});
    }
    matcher.orderAndLimit(matching);
    return docdb::aggregateOf(matching, judge);
}

} // namespace server
