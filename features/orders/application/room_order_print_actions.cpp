/*
 * Marks order lines as sent once they were printed, and stamps the moment a session's suite was
 * claimed. The public line actions only choose a print kind and an action key, normalize the ids
 * and pass them to markPrinted, which decides whether a write is needed and sends the change
 * through the controller.
 */
#include "room_order_print_actions.h"

#include "core/time/clock.h"

namespace orders {

RoomOrderPrintActions::RoomOrderPrintActions(std::shared_ptr<RoomOrderController> controller)
    : m_core(std::move(controller))
{
}

// Static, with all parameters taken by value: the running coroutine owns what it needs and does
// not depend on the actions object staying alive.
QCoro::Task<void> RoomOrderPrintActions::markPrinted(RoomOrderActionsCore core, QString tableId,
                                                     QString actionKey, QSet<QString> lineIds, ProductionPrint print)
{
    // An empty set ends here, before any lookup.
    if (lineIds.isEmpty())
        co_return;
    auto lookup = core.findTable(tableId);
    const std::optional<RoomTableState> local = co_await lookup;
    // Tries the transition on the local lines and compares the result with them; equal lists mean
    // there is nothing to move, which spares a transaction. This depends on lines comparing by
    // content.
    if (!local || markLinesPrinted(local->lines, print, lineIds) == local->lines)
        co_return;
    RoomOrderActionsCore::Change change = [lineIds, print](const RoomTableState &state) {
        return state.copyWith({.lines = markLinesPrinted(state.lines, print, lineIds)});
    };
    auto write = core.controller().mutateTable(tableId, actionKey, std::move(change));
    co_await write;
}

QCoro::Task<void> RoomOrderPrintActions::markPendingBarAsSent(QString tableId, QStringList lineIds)
{
    auto mark = markPrinted(m_core, tableId, QStringLiteral("mark_pending_bar_as_sent"),
                            normalizedLineIds(lineIds), ProductionPrint::bar);
    co_await mark;
}

QCoro::Task<void> RoomOrderPrintActions::markPendingKitchenAsSent(QString tableId, QStringList lineIds)
{
    auto mark = markPrinted(m_core, tableId, QStringLiteral("mark_pending_kitchen_as_sent"),
                            normalizedLineIds(lineIds), ProductionPrint::kitchen);
    co_await mark;
}

QCoro::Task<void> RoomOrderPrintActions::markPendingAllAsSent(QString tableId, QStringList lineIds)
{
    auto mark = markPrinted(m_core, tableId, QStringLiteral("mark_pending_all_as_sent"),
                            normalizedLineIds(lineIds), ProductionPrint::both);
    co_await mark;
}

QCoro::Task<void> RoomOrderPrintActions::markPendingLineIdsForRoleAsSent(QString tableId, QStringList lineIds,
                                                                         catalog::PrinterRole role)
{
    // A role without a production print yields nothing, and no write follows.
    const std::optional<ProductionPrint> print = productionPrintOfRole(role);
    if (!print)
        co_return;
    // The role's storage value is part of the key, so each role gets its own action key.
    const QString actionKey = QStringLiteral("mark_pending_line_ids_") + role.storageValue() + QStringLiteral("_as_sent");
    auto mark = markPrinted(m_core, tableId, actionKey, normalizedLineIds(lineIds), *print);
    co_await mark;
}

QCoro::Task<void> RoomOrderPrintActions::markSuiteClaimed(QString tableId)
{
    const RoomOrderActionsCore core = m_core;
    auto lookup = core.findTable(tableId);
    const std::optional<RoomTableState> local = co_await lookup;
    // A missing session ends quietly, just like a suite already claimed on the local copy.
    if (!local || local->suiteClaimedAt)
        co_return;
    const std::shared_ptr<const core::Clock> clock = core.clock();
    RoomOrderActionsCore::Change change = [clock](const RoomTableState &state) {
        // The clock is read when the change runs, so a retried transaction stamps the time of its
        // last run.
        return state.copyWith({.suiteClaimedAt = clock->now()});
    };
    auto write = core.controller().mutateTable(tableId, QStringLiteral("mark_suite_claimed"), std::move(change));
    co_await write;
}

} // namespace orders
