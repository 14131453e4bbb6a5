#pragma once

#include "features/orders/domain/room_table_state.h"
#include "platform/docdb/value.h"

#include <QList>

namespace orders {

// Store timestamps become local ISO-8601 text at every depth of a document,
// because the session reader takes dates as text.
docdb::Value normalizeFirestoreValue(const docdb::Value &value);
docdb::Map normalizeFirestoreMap(const docdb::Map &map);

// The field where a session is stamped with the server's time of its last write. The session
// reader never reads it.
inline const QString kServerTimeField = QStringLiteral("updatedAtServer");

// normalizeFirestoreMap for the session reader: the server time field stays as stored, and so
// do the lines when they are known to be in the form this program writes (never a timestamp).
docdb::Map normalizeSessionMap(const docdb::Map &map, bool linesInOwnForm = false);

// Newest updatedAt first (none counts as 1970-01-01 00:00 local), then id ascending.
QList<RoomTableState> &sortTables(QList<RoomTableState> &tables);

} // namespace orders
