#pragma once

#include "room_order_actions_core.h"

#include "features/orders/domain/room_catalog_item_addition_request.h"
#include "features/orders/domain/room_order_line.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace orders {

// The controller's line actions: additions and corrections of lines on a session. Each is one
// change of the session read inside the store's transaction; a session closed in
// the store refuses them silently and its stored copy replaces the local one.
// Store errors fail the returned task.
class RoomOrderCatalogActions {
public:
    explicit RoomOrderCatalogActions(std::shared_ptr<RoomOrderController> controller);

    // Requests of quantity 0 or less are dropped; with none left nothing is read or written.
    // The write guard's message when it refused the addition; empty once written.
    QCoro::Task<QString> addCatalogItemsBatch(QString tableId, QList<RoomCatalogItemAdditionRequest> requests);
    // Appends the line as given under a fresh id.
    QCoro::Task<void> addManualLine(RoomOrderLine line, QString tableId);
    QCoro::Task<void> incrementLine(QString tableId, QString lineId);

    QCoro::Task<void> removeLine(QString tableId, QString lineId);
    QCoro::Task<void> decrementLine(QString tableId, QString lineId);
    // The quantity cancelled by the run that counted; 0 when nothing was left or the change was refused.
    QCoro::Task<qint64> cancelSentLine(qint64 quantity, RoomOrderLine line, QString tableId);
    QCoro::Task<void> setLineQuantity(QString lineId, qint64 quantity, QString tableId);
    QCoro::Task<void> setLineCourse(QString tableId, QString lineId, RoomLineCourse course);
    QCoro::Task<void> setLineNote(QString tableId, QString lineId, QString note,
                                  std::optional<qint64> applyQuantity = std::nullopt);
    // Writes nothing without adjustments or with a quantity of 0 or less.
    QCoro::Task<void> adjustIngredientsOnLine(QList<RoomIngredientAdjustment> adjustments, QString lineId,
                                              QString tableId, qint64 applyQuantity);

private:
    QCoro::Task<void> addQuantityToLine(QString tableId, QString lineId, qint64 quantity);

    RoomOrderActionsCore m_core;
};

} // namespace orders
