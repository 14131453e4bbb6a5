#pragma once

#include "features/orders/domain/room_table_state.h"

#include "platform/state/provider.h"

#include <QList>

namespace orders {

// Derived from roomTablesProvider and recomputed with it.
extern const state::Provider<QList<RoomTableState>> openRoomTablesProvider;
extern const state::Provider<QList<RoomTableState>> openTakeawayOrdersProvider;
extern const state::Provider<QList<RoomTableState>> deliveryTakeawayOrdersProvider;
// The sessions closed in the last 30 days that hold something, newest change first.
extern const state::StreamProvider<QList<RoomTableState>> recentClosedRoomTablesProvider;

} // namespace orders
