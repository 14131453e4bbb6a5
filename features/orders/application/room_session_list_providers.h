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
// The first rows of recentClosedRoomTablesProvider's list, exactly, read long before the whole
// list (fewer, or none, when the last day holds fewer): shown while the whole list loads.
extern const state::StreamProvider<QList<RoomTableState>> recentClosedRoomTablesHeadProvider;
inline constexpr int kRecentClosedHeadCount = 40;

} // namespace orders
