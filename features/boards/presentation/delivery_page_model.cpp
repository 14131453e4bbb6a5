/*
 * Keeps the delivery list in step with the followed takeaway orders. Attaching the scope, a change
 * of those orders, a new filter or a new selection all end in rebuild, which filters, settles the
 * selection, counts, fills the row model and then signals the board. The width takes a separate
 * path: it only decides whether list and detail stand side by side, so it signals the layout and
 * rebuilds nothing.
 */
#include "delivery_page_model.h"

#include "board_rules.h"
#include "session_board_model.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/orders/domain/money.h"
#include "features/orders/domain/room_table_state_labels.h"
#include "platform/state/provider_container.h"

namespace boards {

using orders::RoomDeliveryStatus;
using orders::RoomTableState;

QString deliveryStatusName(RoomDeliveryStatus status)
{
    switch (status) {
    case RoomDeliveryStatus::waiting: return QStringLiteral("waiting");
    case RoomDeliveryStatus::partiallyDelivered: return QStringLiteral("partial");
    case RoomDeliveryStatus::delivered: return QStringLiteral("delivered");
    }
    return {};
}

void DeliveryPageModel::scopeAttached()
{
    m_subscription = container()->listen(orders::deliveryTakeawayOrdersProvider, [this](const auto &) { rebuild(); });
    rebuild();
}

// The int is cast straight to DeliveryFilter, so StatusFilter and DeliveryFilter must keep the
// same order: 1 is Delivered in one and delivered in the other. A number outside 0 to 2 is
// ignored.
void DeliveryPageModel::setStatusFilter(int filter)
{
    if (filter < Active || filter > All || filter == int(m_statusFilter))
        return;
    m_statusFilter = DeliveryFilter(filter);
    rebuild();
}

void DeliveryPageModel::setDateFilter(int filter)
{
    if (filter < Today || filter > AllDates || filter == int(m_dateFilter))
        return;
    m_dateFilter = DeliveryDateFilter(filter);
    rebuild();
}

void DeliveryPageModel::setAvailableWidth(qreal width)
{
    // qFuzzyCompare has a relative tolerance, which is of no use against 0, the starting width;
    // adding 1 to both sides avoids that.
    if (qFuzzyCompare(width + 1, m_availableWidth + 1))
        return;
    m_availableWidth = width;
    emit layoutChanged();
}

void DeliveryPageModel::select(const QString &id)
{
    if (m_selectedId != id) {
        m_selectedId = id;
        rebuild();
    }
    // Kept outside the test above, so that pressing the already selected order on a narrow window
    // asks for the sheet again.
    if (!wide())
        emit detailSheetRequested(id);
}

void DeliveryPageModel::rebuild()
{
    auto *providers = container();
    if (!providers)
        return;
    const QDate today = providers->read(core::clockProvider)->now().date();
    const QList<RoomTableState> followed = providers->read(orders::deliveryTakeawayOrdersProvider);
    m_filtered.clear();
    for (const RoomTableState &order : followed) {
        if (matchesDateFilter(order, m_dateFilter, today) && matchesFilter(order, m_statusFilter))
            m_filtered.append(order);
    }
    // Must come before the entries are built, as they read m_selectedId for their selected field.
    m_selectedId = followSelection(m_filtered, m_selectedId);
    // Counts the followed orders, not the filtered ones: with two to follow and one delivered
    // today, the line stays "2 a suivre • 1 livrees" whichever status filter is set.
    m_countLine = deliveryCountLine(deliveryCounts(followed, m_dateFilter, today));
    QList<QVariantMap> entries;
    entries.reserve(m_filtered.size());
    for (const RoomTableState &order : m_filtered)
        entries.append(entryFor(order));
    m_orders.setRows(entries);
    emit boardChanged();
}

QVariantMap DeliveryPageModel::entryFor(const RoomTableState &order) const
{
    // Same tolerance as isSettledForDelivery, so that list and detail agree on what is paid.
    const bool owes = order.remainingTotal() > orders::kMoneyTolerance;
    return {{QStringLiteral("id"), order.id},
            {QStringLiteral("title"), orders::sessionTitleWithDate(order)},
            {QStringLiteral("countText"), QString::number(order.deliveredLineCount()) + QStringLiteral("/") +
                                              QString::number(order.deliveryTotalLineCount()) +
                                              QStringLiteral(" articles")},
            {QStringLiteral("status"), deliveryStatusName(order.deliveryStatus())},
            {QStringLiteral("selected"), order.id == m_selectedId},
            {QStringLiteral("chips"),
             QVariantList{chip({}, order.isClosed ? QStringLiteral("Cloturee") : QStringLiteral("Ouverte"), {},
                               order.isClosed ? QStringLiteral("green") : QStringLiteral("amber")),
                          chip({}, owes ? QStringLiteral("Reste ") + amountText(order.remainingTotal()) : QStringLiteral("Payee"),
                               {}, owes ? QStringLiteral("red") : QStringLiteral("green"))}}};
}

} // namespace boards
