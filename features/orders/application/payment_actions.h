#pragma once

#include "room_order_actions_core.h"

#include "features/orders/domain/room_payment_line_allocation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace orders {

// Payments of a session: recorded entries, charges to a customer account, and
// the paid flag set or cleared by hand. Every operation answers a French message;
// expected refusals write nothing.
class PaymentActions {
public:
    explicit PaymentActions(std::shared_ptr<RoomOrderController> controller);

    // Never closes the session; it becomes paid once nothing remains.
    QCoro::Task<QString> recordPayment(QString tableId, QList<RoomPaymentLineAllocation> lineAllocations,
                                       QString methodKey, QString methodLabel, double amount, double changeDue,
                                       std::optional<double> receivedAmount, double tipAmount);
    // The entry and the account's debit in one transaction; an empty payment id draws one.
    QCoro::Task<QString> recordCustomerAccountPayment(QString tableId, QString customerId, QString customerName,
                                                      QList<RoomPaymentLineAllocation> lineAllocations,
                                                      QString paymentId, double amount);
    QCoro::Task<QString> markPaid(QString tableId, QString methodKey, QString methodLabel);
    QCoro::Task<QString> markUnpaid(QString tableId);

private:
    RoomOrderActionsCore m_core;
};

} // namespace orders
