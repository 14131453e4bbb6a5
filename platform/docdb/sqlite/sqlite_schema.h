#pragma once

#include <QtGlobal>

#include <sqlite3.h>

namespace docdb::sqliteSchema {

// Creates the tables of a new file, or brings those of an earlier version up to date,
// inside the caller's write transaction; nothing stored is lost. Throws CloudError.
void prepare(sqlite3 *db);

// Small helpers for schema work; each throws CloudError.
void exec(sqlite3 *db, const char *sql);
qint64 scalar(sqlite3 *db, const char *sql);
bool hasColumn(sqlite3 *db, const char *table, const char *column);

} // namespace docdb::sqliteSchema
