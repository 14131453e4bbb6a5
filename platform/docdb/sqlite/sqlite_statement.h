#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

namespace docdb {

// Throws the CloudError that stands for an SQLite failure.
[[noreturn]] void throwSqliteError(sqlite3 *db, int rc, const char *what);

// One prepared statement, reset after each use.
class SqliteStatement {
public:
    SqliteStatement() = default;
    // `what` names the statement in its errors.
    SqliteStatement(sqlite3 *db, const char *sql, const char *what = "step");
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bind(int index, const QString &text);
    SqliteStatement &bindBlob(int index, const QByteArray &bytes); // a null array binds NULL

    bool step(); // true while a row is available; resets itself when done
    void run();  // steps to the end
    qint64 scalar(); // the first column of the first row (0 without a row), then reset
    void reset();

    qint64 int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    QString text(int column) const;
    // Borrowed view of a blob, valid until the next step or reset.
    QByteArrayView blob(int column) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    const char *m_what = "step";
};

} // namespace docdb
