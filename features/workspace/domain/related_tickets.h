#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QList>

namespace workspace {

// Up to 6 other sessions of the same customer (phone or name, trimmed, any case), newest first.
QList<orders::RoomTableState> findRelatedTickets(const QList<orders::RoomTableState> &sessions,
                                                 const orders::RoomTableState &session);

} // namespace workspace
