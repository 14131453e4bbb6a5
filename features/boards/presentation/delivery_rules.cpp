/*
 * Pure decisions and texts about the delivery of takeaway orders. The board model uses the filters
 * and the counts, the detail model the subtitle, the pill text and the payment and confirmation
 * tests. The current day is passed in rather than read from a clock, so the same input gives the
 * same answer.
 */
#include "delivery_rules.h"

#include "features/orders/domain/money.h"

#include <QStringList>

namespace boards {

using orders::RoomDeliveryStatus;
using orders::RoomTableState;

bool matchesFilter(const RoomTableState &order, DeliveryFilter filter)
{
    const bool delivered = order.deliveryStatus() == RoomDeliveryStatus::delivered;
    switch (filter) {
    case DeliveryFilter::all: return true;
    case DeliveryFilter::delivered: return delivered;
    // A partly delivered order still counts as active.
    case DeliveryFilter::active: return !delivered;
    }
    return true;
}

bool matchesDateFilter(const RoomTableState &order, DeliveryDateFilter filter, const QDate &today)
{
    if (filter == DeliveryDateFilter::allDates)
        return true;
    // The first date present decides alone: an order opened today for delivery tomorrow is not
    // listed under today.
    const std::optional<QDateTime> reference = order.deliveryAt ? order.deliveryAt
                                               : order.openedAt ? order.openedAt
                                                                : order.updatedAt;
    if (!reference)
        return true;
    // Converted before the day is taken: 23:30 UTC on the 3rd is already the 4th at UTC+1.
    return reference->toLocalTime().date() == today;
}

DeliveryCounts deliveryCounts(const QList<RoomTableState> &orders, DeliveryDateFilter filter, const QDate &today)
{
    DeliveryCounts counts;
    for (const RoomTableState &order : orders) {
        if (!matchesDateFilter(order, filter, today))
            continue;
        if (order.deliveryStatus() == RoomDeliveryStatus::delivered)
            ++counts.delivered;
        else
            ++counts.toFollow;
    }
    return counts;
}

QString deliveryCountLine(const DeliveryCounts &counts)
{
    return QString::number(counts.toFollow) + QStringLiteral(" a suivre • ") + QString::number(counts.delivered) +
           QStringLiteral(" livrees");
}

// Name and phone are trimmed first, so that a blank one adds no stray separator.
QString deliverySubtitle(const RoomTableState &order)
{
    QStringList parts;
    const QString name = order.customerName.value_or(QString()).trimmed();
    if (!name.isEmpty())
        parts.append(name);
    const QString phone = order.customerPhone.value_or(QString()).trimmed();
    if (!phone.isEmpty())
        parts.append(phone);
    if (const auto time = order.deliveryTimeLabel())
        parts.append(QStringLiteral("Livraison ") + *time);
    if (parts.isEmpty())
        return QStringLiteral("Suivi livraison commande emporter");
    return parts.join(QStringLiteral(" • "));
}

QString deliveryPillText(RoomDeliveryStatus status)
{
    switch (status) {
    case RoomDeliveryStatus::waiting: return QStringLiteral("A livrer");
    case RoomDeliveryStatus::partiallyDelivered: return QStringLiteral("Partielle");
    case RoomDeliveryStatus::delivered: return QStringLiteral("Livree");
    }
    return {};
}

bool isSettledForDelivery(const RoomTableState &order)
{
    // One-sided: an overpaid order, with a negative rest, is settled, and so is a rest of 0.00005
    // left by floating-point sums, while 0.01 is not.
    return order.remainingTotal() <= orders::kMoneyTolerance;
}

bool offersDeliveryConfirmation(const RoomTableState &order)
{
    // DeliveryDetailModel::blocked works out which of these three conditions is missing; a fourth
    // one added here needs its own answer there.
    return order.isFullyDelivered() && order.isClosed && isSettledForDelivery(order);
}

} // namespace boards
