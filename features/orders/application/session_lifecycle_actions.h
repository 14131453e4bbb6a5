#pragma once

#include "room_order_actions_core.h"
#include "room_order_creation.h"

// StateError, which callers of the duplicates catch.
#include "features/orders/domain/store_errors.h"
#include "features/orders/domain/quote_document.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>

namespace orders {

// Changes of a session as a whole: close, reopen, duplicate, cancel, attach a
// takeaway to a table, set it aside as a quote, and its customer and delivery
// time. Each is a change of the stored session; a refusal of the write guard
// answers the guard's message, never the success text.
class SessionLifecycleActions {
public:
    explicit SessionLifecycleActions(std::shared_ptr<RoomOrderController> controller);

    QCoro::Task<QString> closeTable(QString tableId);
    QCoro::Task<QString> reopenClosedTable(QString tableId);
    // Throws StateError("ticket_not_found"); passes on RoomOrderCreationBlocked.
    QCoro::Task<RoomSessionCreationResult> duplicateClosedTicketAsNewSession(QString tableId);
    // Passes on RoomOrderCreationBlocked.
    QCoro::Task<RoomSessionCreationResult> duplicateQuoteAsNewSession(QuoteDocument quote, OrderSessionKind kind);
    QCoro::Task<void> markConvertedToQuote(QString quoteId, QString tableId);
    QCoro::Task<QString> deleteEmptyTable(QString tableId);
    QCoro::Task<QString> cancelTakeawayOrder(QString tableId);
    // Both sessions in one transaction: written together or not at all.
    QCoro::Task<QString> attachTakeawayToRoomTable(QString roomTableId, QString takeawayId);
    QCoro::Task<RoomTableState> setCustomerName(QString tableId, QString name);
    QCoro::Task<RoomTableState> setCustomerPhone(QString tableId, QString phone);
    QCoro::Task<RoomTableState> setDeliveryAt(QString tableId, QDateTime deliveryAt);

private:
    // A new session of the kind, then filled by `fill` from the session as stored.
    QCoro::Task<RoomSessionCreationResult> duplicateAs(OrderSessionKind kind, QString action,
                                                       std::function<RoomTableState(const RoomTableState &)> fill);

    RoomOrderActionsCore m_core;
};

} // namespace orders
