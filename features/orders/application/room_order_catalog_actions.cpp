/*
 * Turns each line action into a function from one session state to the next and hands it to the
 * controller, which runs it on the stored session and shows the result. The line arithmetic itself
 * sits in the additions and corrections helpers. A change can run more than once for one action,
 * so each one works from the state it is given and captures its arguments by value.
 */
#include "room_order_catalog_actions.h"

#include "features/orders/domain/room_orders_guards.h"
#include "features/orders/domain/room_order_line_additions.h"
#include "features/orders/domain/room_order_line_corrections.h"
#include "features/orders/domain/room_order_line_rules.h"

namespace orders {

namespace {

using Additions = RoomOrderLineAdditions;
using Corrections = RoomOrderLineCorrections;
using LinesChange = std::function<QList<RoomOrderLine>(const QList<RoomOrderLine> &)>;

// Lifts a change of the line list to a change of the whole session. Only the lines are replaced,
// so a correction made through it leaves the open and closed flags as they were.
RoomOrderActionsCore::Change onLines(LinesChange change)
{
    return [change = std::move(change)](const RoomTableState &state) {
        return state.copyWith({.lines = change(state.lines)});
    };
}

} // namespace

RoomOrderCatalogActions::RoomOrderCatalogActions(std::shared_ptr<RoomOrderController> controller)
    : m_core(std::move(controller))
{
}

QCoro::Task<QString> RoomOrderCatalogActions::addCatalogItemsBatch(QString tableId,
                                                                   QList<RoomCatalogItemAdditionRequest> requests)
{
    // Filtering comes first because the count of kept requests picks the action key: quantities 0,
    // 2 and -1 leave one request, which is recorded as add_catalog_item and not as a batch.
    QList<RoomCatalogItemAdditionRequest> kept;
    for (const RoomCatalogItemAdditionRequest &request : std::as_const(requests)) {
        if (request.quantity > 0)
            kept.append(request);
    }
    // An empty answer therefore means either that the addition was written or that there was
    // nothing to add.
    if (kept.isEmpty())
        co_return QString();
    const QString action =
        kept.size() == 1 ? QStringLiteral("add_catalog_item") : QStringLiteral("add_catalog_items_batch");
    RoomOrderActionsCore::Change change = [kept](const RoomTableState &state) {
        // An addition also marks the session open, which the corrections below do not. The lines
        // are built from the state passed in, so a rerun adds the requests once to the fresh lines
        // and not on top of an earlier attempt.
        return state.copyWith({.lines = Additions::addCatalogItems(state.lines, kept), .isOpen = true, .isClosed = false});
    };
    auto write = m_core.controller().mutateTableReporting(tableId, action, std::move(change));
    const RoomTableWriteResult result = co_await write;
    // Uses the reporting variant of the write because the plain one drops the refusal message.
    co_return result.written ? QString() : result.message;
}

QCoro::Task<void> RoomOrderCatalogActions::addManualLine(RoomOrderLine line, QString tableId)
{
    RoomOrderActionsCore::Change change = [line](const RoomTableState &state) {
        QList<RoomOrderLine> lines = state.lines;
        // The caller's id is replaced, so adding the same line twice gives two separate lines. The
        // id is drawn inside the change, so a rerun draws another and the caller cannot know it
        // beforehand.
        lines.append(line.copyWith({.id = newRoomOrderLineId()}));
        return state.copyWith({.lines = lines, .isOpen = true, .isClosed = false});
    };
    auto write = m_core.controller().mutateTable(tableId, QStringLiteral("add_manual_line"), std::move(change));
    co_await write;
}

QCoro::Task<void> RoomOrderCatalogActions::incrementLine(QString tableId, QString lineId)
{
    // Goes through the general addition with a quantity of 1, so the action is recorded as
    // add_quantity_to_line.
    auto add = addQuantityToLine(std::move(tableId), std::move(lineId), 1);
    co_await add;
}

QCoro::Task<void> RoomOrderCatalogActions::addQuantityToLine(QString tableId, QString lineId, qint64 quantity)
{
    auto write = m_core.controller().mutateTable(
        tableId, QStringLiteral("add_quantity_to_line"), onLines([lineId, quantity](const auto &lines) {
            return Additions::addQuantityToLine(lines, lineId, quantity);
        }));
    co_await write;
}

QCoro::Task<void> RoomOrderCatalogActions::removeLine(QString tableId, QString lineId)
{
    auto write = m_core.controller().mutateTable(
        tableId, QStringLiteral("remove_line"), onLines([lineId](const auto &lines) {
            return Corrections::removeLine(lines, lineId);
        }));
    co_await write;
}

QCoro::Task<void> RoomOrderCatalogActions::decrementLine(QString tableId, QString lineId)
{
    auto write = m_core.controller().mutateTable(
        tableId, QStringLiteral("decrement_line"), onLines([lineId](const auto &lines) {
            return Corrections::decrementLine(lines, lineId);
        }));
    co_await write;
}

// The count travels through shared memory because the change is moved into the controller's write
// while this coroutine still has to read the result afterwards. If a first run reports 3 cancelled
// and a rerun on newer lines reports 1, the answer is 1.
QCoro::Task<qint64> RoomOrderCatalogActions::cancelSentLine(qint64 quantity, RoomOrderLine line, QString tableId)
{
    // Each run of the change overwrites the count, so the run that was written is the one kept.
    const auto lastRun = std::make_shared<qint64>(0);
    RoomOrderActionsCore::Change change = [lastRun, quantity, line](const RoomTableState &state) {
        const Corrections::Cancellation cancellation = Corrections::cancelSentLine(state.lines, quantity, line);
        *lastRun = cancellation.cancelled;
        return state.copyWith({.lines = cancellation.lines});
    };
    auto write = m_core.controller().mutateTable(tableId, QStringLiteral("cancel_sent_line"), std::move(change));
    const RoomTableState stored = co_await write;
    // A session found closed by the last attempt was left unwritten, whatever earlier runs counted.
    co_return isClosedRemotely(stored) ? 0 : *lastRun;
}

// The table id comes last here, while removeLine takes it first. Both ids are QString, so swapped
// arguments would still compile.
QCoro::Task<void> RoomOrderCatalogActions::setLineQuantity(QString lineId, qint64 quantity, QString tableId)
{
    auto write = m_core.controller().mutateTable(
        tableId, QStringLiteral("set_line_quantity"), onLines([lineId, quantity](const auto &lines) {
            return Corrections::setLineQuantity(lines, lineId, quantity);
        }));
    co_await write;
}

QCoro::Task<void> RoomOrderCatalogActions::setLineCourse(QString tableId, QString lineId, RoomLineCourse course)
{
    auto write = m_core.controller().mutateTable(
        tableId, QStringLiteral("set_line_course"), onLines([lineId, course](const auto &lines) {
            // Only the course of the line is replaced; its other fields come from the stored line,
            // not from a copy held by the screen.
            return Corrections::updateLine(lines, lineId,
                                           [course](const RoomOrderLine &line) { return line.copyWith({.course = course}); });
        }));
    co_await write;
}

QCoro::Task<void> RoomOrderCatalogActions::setLineNote(QString tableId, QString lineId, QString note,
                                                       std::optional<qint64> applyQuantity)
{
    auto write = m_core.controller().mutateTable(
        tableId, QStringLiteral("set_line_note"), onLines([lineId, note, applyQuantity](const auto &lines) {
            // An absent quantity is passed on as absent, not turned into 0, so the helper can tell
            // the two apart.
            return Corrections::setLineNote(lines, lineId, note, applyQuantity);
        }));
    co_await write;
}

QCoro::Task<void> RoomOrderCatalogActions::adjustIngredientsOnLine(QList<RoomIngredientAdjustment> adjustments,
                                                                   QString lineId, QString tableId,
                                                                   qint64 applyQuantity)
{
    // Checked before the controller is called, so an empty adjustment neither opens a transaction
    // nor refreshes the local list.
    if (adjustments.isEmpty() || applyQuantity <= 0)
        co_return;
    auto write = m_core.controller().mutateTable(
        tableId, QStringLiteral("adjust_ingredient_on_line"),
        onLines([adjustments, lineId, applyQuantity](const auto &lines) {
            return Corrections::adjustIngredientsOnLine(lines, lineId, adjustments, applyQuantity);
        }));
    co_await write;
}

} // namespace orders
