#pragma once

#include "order_kinds.h"
#include "order_print_state.h"

#include "features/orders/domain/room_table_state.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ordering {

// What one line card shows and which of its gestures work.
struct LineCardView {
    QString title;
    QString subtitle;
    QStringList details;
    QString note;
    QString chip;
    OrderKinds::LineTone tone = OrderKinds::LineTone::Plain;
    bool entreePill = false;
    bool canSwipeLeft = false;
    bool canSwipeRight = false;
    bool canDoubleTap = false;
    bool quantityLocked = true;
    bool plusLocked = true;
};

QString lineProductionStatusLabel(const orders::RoomOrderLine &line, bool printing,
                                  const std::optional<printing::Instant> &scheduledAt);
LineCardView lineCardView(const orders::RoomOrderLine &line, const orders::RoomTableState &session, const LinePrintQueueState &queue);

// The stored lines a grouped card stands for: same content, same pending or sent side.
QList<orders::RoomOrderLine> groupMembers(const orders::RoomTableState &session, const orders::RoomOrderLine &shown);

// How a card's shown quantity becomes another: pending units added as "+" adds them,
// or the group's lines lowered, pending lines first, then sent units cancelled.
struct QuantityChangePlan {
    int increments = 0;
    // Pending lines and their new quantity; 0 removes the line.
    QList<QPair<QString, qint64>> pendingChanges;
    qint64 sentToCancel = 0;
};
QuantityChangePlan planQuantityChange(const QList<orders::RoomOrderLine> &members, qint64 shownQuantity, qint64 wanted);

} // namespace ordering
