#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QString>

#include <optional>

// Labels and predicates of a session that the boards, tickets and messages show.
namespace orders {

// As displayLabel, with the duplicate-number suffix right after the number ("Table 4B").
QString kitchenLabel(const RoomTableState &state, const std::optional<QString> &suffix = std::nullopt);
// A takeaway's trimmed customer name when there is one, else displayLabel.
QString sessionTitle(const RoomTableState &state);
QString sessionTitleWithDate(const RoomTableState &state);
// displayLabel, then " - HH:mm" of the opening time when known.
QString openedAtLabel(const RoomTableState &state);
QString openedAtLabelWithSuffix(const RoomTableState &state, const std::optional<QString> &suffix = std::nullopt);
QString titleWithNote(const RoomTableState &state);
QString titleWithNoteAndSuffix(const RoomTableState &state, const std::optional<QString> &suffix = std::nullopt);

bool hasCustomerName(const RoomTableState &state);
bool hasCustomerPhone(const RoomTableState &state);
// No line and not closed.
bool canDelete(const RoomTableState &state);

} // namespace orders
