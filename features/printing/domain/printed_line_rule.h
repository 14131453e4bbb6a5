#pragma once

#include "features/catalog/domain/printer_role.h"
#include "features/orders/domain/room_order_line.h"

#include <QStringList>

namespace printing {

using catalog::PrinterRole;

// Whether a printed job of the role confirms this order line: one of its source lines,
// routed to the role and still waiting for that printer.
bool shouldMarkLineAsSentForPrintedJob(const orders::RoomOrderLine &line, PrinterRole role,
                                       const QStringList &sourceLineIds);
// The line as sent after the job's print; unchanged when it does not qualify.
orders::RoomOrderLine markLineAsSentForPrintedJob(const orders::RoomOrderLine &line, PrinterRole role,
                                                  const QStringList &sourceLineIds);

} // namespace printing
