#pragma once

#include "platform/docdb/postgres/pg_connection.h"

#include <algorithm>
#include <chrono>

namespace testsupport {

// Thousands of rows written straight into PostgreSQL (a year of sessions, of print jobs ...).
// One statement of tens of thousands of rows, with the table's indexes, can take longer than a
// connection's usual answer time on a small machine busy with other tests, and the test fails
// before it begins: statements of a few thousand rows, each given minutes to answer. The
// connection's own answer time is back once the rows are written.
class BulkRows {
public:
    static constexpr int rowsPerStatement = 2000;
    static constexpr std::chrono::milliseconds responseTimeout = std::chrono::minutes(3);

    explicit BulkRows(docdb::PgConnection &connection) : m_connection(connection), m_usual(connection.responseTimeout())
    {
        m_connection.setResponseTimeout(responseTimeout);
        m_connection.connect();
    }
    ~BulkRows() { m_connection.setResponseTimeout(m_usual); }
    BulkRows(const BulkRows &) = delete;
    BulkRows &operator=(const BulkRows &) = delete;

    // Runs `sql` once for each run of at most rowsPerStatement numbers from `first` to `last`;
    // the statement reads the run's first and last numbers as $1 and $2, `params` as $3 on.
    void insert(int first, int last, const char *sql, const QList<docdb::PgParam> &params = {})
    {
        for (int from = first; from <= last; from += rowsPerStatement) {
            QList<docdb::PgParam> bound{QByteArray::number(from),
                                        QByteArray::number(std::min(last, from + rowsPerStatement - 1))};
            bound.append(params);
            m_connection.exec(sql, bound);
        }
    }
    // Any other statement over the rows written (ANALYZE, a count), on the same longer time.
    docdb::PgResult exec(const char *sql, const QList<docdb::PgParam> &params = {})
    {
        return m_connection.exec(sql, params);
    }

private:
    docdb::PgConnection &m_connection;
    std::chrono::milliseconds m_usual;
};

} // namespace testsupport
