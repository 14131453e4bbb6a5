/*
 * Wraps prepared SQLite statements: parameters are bound by index, step() moves through the rows,
 * and columns are read while a row is current. Failures of prepare and step become CloudErrors
 * through throwSqliteError. A statement is reset when its rows run out or a step fails, so the
 * same object can be bound and run again.
 */
#include "sqlite_statement.h"

#include "platform/docdb/cloud_error.h"

namespace docdb {

void throwSqliteError(sqlite3 *db, int rc, const char *what)
{
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff gives 5, SQLITE_BUSY.
    const int primary = rc & 0xff;
    const QString detail = QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                                        QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_CANTOPEN)
        throw CloudError::store(codes::unavailable, detail);
    throw CloudError::store(codes::internal, detail);
}

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql, const char *what) : m_db(db), m_what(what)
{
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(db, rc, "prepare");
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is destroyed when this method
    // returns.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement &SqliteStatement::bindBlob(int index, const QByteArray &bytes)
{
    // Only a null array becomes NULL; an empty but non-null one is stored as a blob of length
    // zero.
    if (bytes.isNull())
        sqlite3_bind_null(m_stmt, index);
    else
        sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE)
        throwSqliteError(m_db, rc, m_what);
    return false;
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
}

QString SqliteStatement::text(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView SqliteStatement::blob(int column) const
{
    const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArrayView(p, sqlite3_column_bytes(m_stmt, column));
}

qint64 SqliteStatement::scalar()
{
    if (!step())
        return 0;
    // Read before the reset, after which the row's columns are no longer available.
    const qint64 value = int64(0);
    reset();
    return value;
}

} // namespace docdb
