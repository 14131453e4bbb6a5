#include "sqlite_schema.h"

#include "sqlite_field_index.h"
#include "sqlite_statement.h"

namespace docdb::sqliteSchema {

namespace {

constexpr const char *documentsColumns =
    "(path TEXT PRIMARY KEY, collection TEXT NOT NULL, doc_id TEXT NOT NULL,"
    " revision INTEGER NOT NULL, data BLOB, index_keys BLOB, indexed_revision INTEGER)";

// Files of the first version keep their documents in a WITHOUT ROWID table: rows of a few
// kilobytes there spill into overflow pages and fill the interior pages too, so every
// look-up walks down a deep tree. They are copied once into an ordinary table, whose
// statements stay the same for every version.
void moveDocumentsToRowTable(sqlite3 *db)
{
    const bool withoutRowid = scalar(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                                         " AND name = 'documents' AND sql LIKE '%WITHOUT ROWID%'");
    if (!withoutRowid)
        return;
    const bool indexed = hasColumn(db, "documents", "index_keys") && hasColumn(db, "documents", "indexed_revision");
    exec(db, (QByteArray("CREATE TABLE documents_rows ") + documentsColumns).constData());
    exec(db, indexed ? "INSERT INTO documents_rows SELECT path, collection, doc_id, revision, data, index_keys,"
                       " indexed_revision FROM documents"
                     : "INSERT INTO documents_rows(path, collection, doc_id, revision, data)"
                       " SELECT path, collection, doc_id, revision, data FROM documents");
    exec(db, "DROP TABLE documents");
    exec(db, "ALTER TABLE documents_rows RENAME TO documents");
}

} // namespace

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throwSqliteError(db, rc, sql);
}

qint64 scalar(sqlite3 *db, const char *sql)
{
    return SqliteStatement(db, sql).scalar();
}

bool hasColumn(sqlite3 *db, const char *table, const char *column)
{
    return sqlite3_table_column_metadata(db, nullptr, table, column, nullptr, nullptr, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

void prepare(sqlite3 *db)
{
    exec(db, (QByteArray("CREATE TABLE IF NOT EXISTS documents ") + documentsColumns).constData());
    moveDocumentsToRowTable(db);
    exec(db, "CREATE INDEX IF NOT EXISTS documents_by_collection ON documents(collection, doc_id)");
    // AUTOINCREMENT: a sequence number is never reused, even after pruning.
    exec(db, "CREATE TABLE IF NOT EXISTS changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL)");
    SqliteFieldIndex::prepare(db);
}

} // namespace docdb::sqliteSchema
