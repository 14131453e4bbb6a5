/*
 * Decides which changes a stored session still accepts. refusesStoredChange joins the two state
 * tests with the action list: a merged session refuses every key, while a session that is closed
 * and not open refuses the keys outside the list. writeGuardActionKey gives the key text for a
 * sensitive action.
 */
#include "room_orders_guards.h"

#include <QSet>

namespace orders {

bool isActionAllowedOnClosedTable(const QString &actionKey)
{
    // Built once, on the first call. After trimming the match is exact, case included: " mark_paid
    // " passes, "Mark_Paid" does not.
    static const QSet<QString> accepted{
        QStringLiteral("reopen_closed_table"),    QStringLiteral("record_payment"),
        QStringLiteral("mark_paid"),              QStringLiteral("mark_unpaid"),
        QStringLiteral("apply_discount_amount"),  QStringLiteral("apply_discount_percent"),
        QStringLiteral("clear_discount"),         QStringLiteral("toggle_delivery_line"),
        QStringLiteral("toggle_delivery_all"),    QStringLiteral("confirm_delivery"),
        QStringLiteral("print_final_receipt"),    QStringLiteral("report_finalization"),
    };
    return accepted.contains(actionKey.trimmed());
}

bool isClosedRemotely(const RoomTableState &state)
{
    return state.isClosed && !state.isOpen;
}

bool isMergedAway(const RoomTableState &state)
{
    return !state.mergedIntoTableId.value_or(QString()).trimmed().isEmpty();
}

bool refusesStoredChange(const RoomTableState &stored, const QString &actionKey)
{
    return isMergedAway(stored) || (isClosedRemotely(stored) && !isActionAllowedOnClosedTable(actionKey));
}

QString writeGuardActionKey(RoomOrdersSensitiveAction action)
{
    switch (action) {
    case RoomOrdersSensitiveAction::closeOrder:
        // Neither this key nor cancel_takeaway_order is in the accepted set, so both are refused
        // on a closed session while the other four pass.
        return QStringLiteral("close_table");
    case RoomOrdersSensitiveAction::payment:
        return QStringLiteral("mark_paid");
    case RoomOrdersSensitiveAction::reopen:
        return QStringLiteral("reopen_closed_table");
    case RoomOrdersSensitiveAction::cancelTakeawayOrder:
        return QStringLiteral("cancel_takeaway_order");
    case RoomOrdersSensitiveAction::finalReceipt:
        return QStringLiteral("print_final_receipt");
    case RoomOrdersSensitiveAction::reportFinalization:
        return QStringLiteral("report_finalization");
    }
    // Reached only by a value outside the enumerators; the empty key is not in the accepted set.
    return {};
}

} // namespace orders
