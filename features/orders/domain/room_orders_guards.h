#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QString>

#include <optional>

namespace orders {

enum class RoomOrdersWriteGuardBlockReason { closedRemotely };

struct RoomOrdersWriteGuardResult {
    bool allowed = true;
    QString message{};
    std::optional<RoomOrdersWriteGuardBlockReason> reason{};
    std::optional<RoomTableState> remoteState{};
};

enum class RoomOrdersSensitiveAction { closeOrder, payment, reopen, cancelTakeawayOrder, finalReceipt, reportFinalization };

struct RoomOrdersSensitiveActionGuardResult {
    bool allowed = true;
    QString message{};
    friend bool operator==(const RoomOrdersSensitiveActionGuardResult &,
                           const RoomOrdersSensitiveActionGuardResult &) = default;
};

struct OrderNumberReservation {
    qint64 continuousNumber = 0;
    qint64 dailyNumber = 0;
    QString scope{};
    friend bool operator==(const OrderNumberReservation &, const OrderNumberReservation &) = default;
};

// The few changes still allowed once another device closed the session (payments,
// discounts, delivery checks, reopening, final receipt, report); compared trimmed.
bool isActionAllowedOnClosedTable(const QString &actionKey);

// Closed and not open: a session that only the accepted actions may still change.
bool isClosedRemotely(const RoomTableState &state);

// Folded into another session: its lines live there now, so nothing more is written to it
// (a device still showing it would otherwise add to a session nobody sees).
bool isMergedAway(const RoomTableState &state);

// Whether the guard refuses the action on the session as stored.
bool refusesStoredChange(const RoomTableState &stored, const QString &actionKey);

// The write-guard key each sensitive action is checked under.
QString writeGuardActionKey(RoomOrdersSensitiveAction action);

} // namespace orders
