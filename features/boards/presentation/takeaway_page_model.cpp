/*
 * Feeds the takeaway board: it turns each open order into a tile, sums the orders up in chips, and
 * creates new orders. The base class supplies the sessions and uses the overrides here for what it
 * displays. Creation runs as a coroutine guarded by the creating flag, which is raised before the
 * start and lowered at the end. The flow selects the new order first and then opens its page.
 */
#include "takeaway_page_model.h"

#include "board_providers.h"

#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/orders/domain/room_table_state_labels.h"
#include "platform/state/provider_container.h"

#include <QDebug>

namespace boards {

namespace {

// Converts to local time because the value is only formatted for display. Without a planned time
// the result is nullopt, which leaves out both the tooltip text and the chip.
std::optional<QDateTime> earliestSchedule(const OrderSyncUiStatus &status)
{
    if (!status.nextScheduledAt)
        return std::nullopt;
    return status.nextScheduledAt->toLocalDateTime();
}

} // namespace

const state::Provider<QList<RoomTableState>> &TakeawayPageModel::sessionsProvider() const
{
    return orders::openTakeawayOrdersProvider;
}

// The fields of cellFor's tiles.
TakeawayPageModel::TakeawayPageModel(QObject *parent)
    : SessionBoardModel(*this, {"number", "tracking", "name", "pending", "selected", "badge", "badgeCount",
                         "scheduleTooltip"},
                        parent)
{
}

// The keys have to match the constructor's field list, with "id" in addition. A tile shows the
// trimmed customer name, or the opening label if there is none. The tooltip is an empty string
// when nothing is scheduled.
QVariantMap TakeawayPageModel::cellFor(const RoomTableState &session, const OrderSyncUiStatus &status,
                                       const std::optional<QString> &suffix, bool selected) const
{
    const StatusBadge badge = takeawayStatusBadge(status);
    const auto schedule = earliestSchedule(status);
    return {{QStringLiteral("id"), session.id},
            {QStringLiteral("number"), boardNumberText(session)},
            {QStringLiteral("tracking"), trackingText(session)},
            {QStringLiteral("name"), orders::hasCustomerName(session) ? session.customerName->trimmed()
                                                                      : orders::openedAtLabelWithSuffix(session, suffix)},
            {QStringLiteral("pending"), session.hasPendingLines()},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("badge"), badgeName(badge.kind)},
            {QStringLiteral("badgeCount"), badge.count},
            {QStringLiteral("scheduleTooltip"),
             schedule ? QStringLiteral("Production programmee ") + formatTakeawayShortDateTime(*schedule) : QString()}};
}

// Counts and sums in a single pass. Three orders totalling 10, 12.5 and 0, one of them with
// pending lines, give the count 3, pending 1 and the amount 22.5.
QVariantList TakeawayPageModel::summaryChipsFor(const QList<RoomTableState> &sessions) const
{
    int pending = 0;
    double total = 0;
    for (const RoomTableState &session : sessions) {
        // Counts orders, not lines: an order with five pending lines adds 1.
        pending += session.hasPendingLines() ? 1 : 0;
        total += session.total();
    }
    const QString count = QString::number(sessions.size());
    const QString amount = amountText(total) + QStringLiteral(" EUR");
    return {chip(QStringLiteral("bag"), count, count + QStringLiteral(" commandes a emporter ouvertes")),
            chip(QStringLiteral("send"), QString::number(pending),
                 QString::number(pending) + QStringLiteral(" commandes avec articles a envoyer")),
            chip(QStringLiteral("payments"), amount, QStringLiteral("Total emporte ") + amount)};
}

QVariantList TakeawayPageModel::previewChipsFor(const OrderSyncUiStatus &status) const
{
    QVariantList chips;
    // Needs both a scheduled ticket and a time to show, whereas the tile's tooltip asks for the
    // time alone.
    if (const auto schedule = earliestSchedule(status); status.scheduledCount > 0 && schedule)
        chips.append(chip(QStringLiteral("clock"), QStringLiteral("Production ") + formatTakeawayShortDateTime(*schedule),
                          {}, QStringLiteral("blue")));
    // The pending and failed chips are independent of the schedule, so one order can show three
    // chips at once.
    if (status.pendingCount > 0)
        chips.append(chip(QStringLiteral("printer"), dueTicketsLabel(status.pendingCount), {}, QStringLiteral("orange")));
    if (status.failedCount > 0)
        chips.append(chip(QStringLiteral("printFailed"), failureCountLabel(status.failedCount), {}, QStringLiteral("red")));
    return chips;
}

// A second tap during a creation is ignored, so it can't create a second order.
void TakeawayPageModel::openNewTakeawayOrder()
{
    auto *providers = container();
    if (creating() || !providers)
        return;
    // Raised before the call because the coroutine starts running at once. If it finished without
    // suspending, raising the flag afterwards would leave it up for good.
    setCreating(true);
    runOpenNewOrder(QPointer<TakeawayPageModel>(this), providers->read(orders::roomOrderControllerProvider));
}

// Static and with parameters by value, as the flow may outlive the model. The shared pointer holds
// the controller until the end.
QCoro::Task<void> TakeawayPageModel::runOpenNewOrder(QPointer<TakeawayPageModel> self,
                                                     std::shared_ptr<orders::RoomOrderController> controller)
{
    try {
        auto adding = controller->addTakeawayOrder();
        const orders::RoomSessionCreationResult created = co_await adding;
        // The order exists by now even if the board has gone; only the selection and the page
        // opening depend on the model.
        if (self) {
            self->select(created.state.id);
            openRoomOrderPage(self->scope(), created.state.id);
        }
    } catch (const orders::RoomOrderCreationBlocked &blocked) {
        if (self)
            self->showMessage(blocked.message());
    } catch (const std::exception &error) {
        // Nothing waits for this flow: the error is logged and the tile works again.
        qWarning() << "Opening a new takeaway order failed:" << error.what();
    }
    // Also runs after a handled exception, so a failed creation doesn't block the next one.
    if (self)
        self->setCreating(false);
}

} // namespace boards
