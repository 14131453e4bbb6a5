#pragma once

#include "order_kinds.h"

#include "features/orders/domain/room_table_state.h"

#include <QList>
#include <QString>

namespace ordering {

struct ActionBarButton {
    QString label;
    OrderKinds::SessionAction action = OrderKinds::SessionAction::EndOfOrder;
    QString icon;
    bool enabled = true;
    bool filled = false;
};

// Eight buttons for a takeaway, four for a dine-in table; the last is the end of the order.
QList<ActionBarButton> actionBarButtons(const orders::RoomTableState &session, bool hasOpenDineInTables);

// Arrows frame the strip below 760 px (takeaway) or 560 px (dine-in), or while it can scroll.
bool actionBarShowsArrows(double availableWidth, bool takeaway, bool canScrollLeft, bool canScrollRight);
bool actionBarCanScrollLeft(double offset);
bool actionBarCanScrollRight(double offset, double maxExtent);

} // namespace ordering
