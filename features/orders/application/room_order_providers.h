#pragma once

#include "room_order_controller.h"

#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace orders {

// The controller of the active restaurant; disposed and rebuilt with the store.
extern const state::Provider<std::shared_ptr<RoomOrderController>> roomOrderControllerProvider;
// The controller's current list; changes with every replacement.
extern const state::Provider<QList<RoomTableState>> roomTablesProvider;
// The first session of that list with the given id, or nothing.
extern const state::FamilyProvider<std::optional<RoomTableState>, QString> roomTableProvider;

} // namespace orders
