#pragma once

#include "features/orders/domain/room_table_duplicates.h"

#include "platform/state/provider.h"

#include <QHash>
#include <QList>
#include <QString>

namespace orders {

// Recomputed from roomTablesProvider and the restaurant profile (its defaults while it loads).
extern const state::Provider<QHash<QString, QString>> roomTableDisplaySuffixesProvider;
extern const state::Provider<QList<RoomTableDuplicateConflict>> roomTableDuplicateConflictsProvider;

} // namespace orders
