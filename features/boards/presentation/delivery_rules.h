#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QDate>
#include <QString>

// What the delivery board computes from the takeaway orders it follows.
namespace boards {

enum class DeliveryFilter { active, delivered, all };
enum class DeliveryDateFilter { today, allDates };

// Below this available width the list stands alone and the detail opens in a sheet.
inline constexpr double kDeliverySplitWidth = 760;

bool matchesFilter(const orders::RoomTableState &order, DeliveryFilter filter);
// Today: the delivery time, else the opening, else the last change, on the given local
// day; an order with none of them is always listed.
bool matchesDateFilter(const orders::RoomTableState &order, DeliveryDateFilter filter, const QDate &today);

struct DeliveryCounts {
    int toFollow = 0;
    int delivered = 0;
};
// Over the orders of the date filter alone.
DeliveryCounts deliveryCounts(const QList<orders::RoomTableState> &orders, DeliveryDateFilter filter,
                              const QDate &today);
// "2 a suivre • 1 livrees".
QString deliveryCountLine(const DeliveryCounts &counts);

// Name, phone and "Livraison HH:mm" joined by " • ", or "Suivi livraison commande emporter".
QString deliverySubtitle(const orders::RoomTableState &order);
// "A livrer", "Partielle", "Livree".
QString deliveryPillText(orders::RoomDeliveryStatus status);
// Nothing more than 0.0001 left to pay.
bool isSettledForDelivery(const orders::RoomTableState &order);
// Every line ticked, closed and settled: the detail offers the confirmation.
bool offersDeliveryConfirmation(const orders::RoomTableState &order);

} // namespace boards
