#pragma once

#include "features/orders/domain/room_table_state.h"
#include "platform/state/provider.h"

#include <QList>

namespace shell {

// True when an open dine-in session has a line waiting for a production print.
bool anyOpenRoomTableHasPendingLines(const QList<orders::RoomTableState> &tables);

// The one boolean the tab bar watches, so it changes only when the answer flips.
extern const state::Provider<bool> hasPendingRoomLinesProvider;

} // namespace shell
