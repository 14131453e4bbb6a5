// DocumentDatabase::aggregate: the count and sums of a query's answer, judged on the few
// fields PostgreSQL sends for the narrowed rows; no document is read whole.

#include "document_database.h"
#include "query_sql.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/postgres/json_value_codec.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/query_matcher.h"

namespace server {

docdb::AggregateAnswer DocumentDatabase::aggregate(const docdb::Query &query, const QStringList &sumFields)
{
    docdb::checkSumFields(sumFields);
    const docdb::QueryMatcher matcher(query);
    QSet<QString> fields = matcher.topLevelFields();
    for (const QString &field : sumFields)
        fields.insert(field);
    docdb::PgConnection::checkIdentifier(m_schema);
    const NarrowedQuery narrowed = narrowedQuery('"' + m_schema.toUtf8() + '"', query, fields);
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
    return docdb::aggregateOf(matching, sumFields);
}

} // namespace server
