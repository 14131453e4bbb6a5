/*
 * Decides whether a printed job confirms an order line and moves the line's send status forward,
 * with the marking step relying on the deciding one.
 */
#include "printed_line_rule.h"

namespace printing {

using orders::RoomLineSendStatus;

bool shouldMarkLineAsSentForPrintedJob(const orders::RoomOrderLine &line, PrinterRole role,
                                       const QStringList &sourceLineIds)
{
    // Only the line's own id is trimmed here, so the source ids must arrive trimmed.
    if (!sourceLineIds.contains(line.id.trimmed()) || !line.routesToPrinterRole(role.storageValue()))
        return false;
    switch (role) {
    case PrinterRole::cuisine:
        // The bar may have printed first, so sentBar still waits for the kitchen.
        return line.sendStatus == RoomLineSendStatus::pending || line.sendStatus == RoomLineSendStatus::sentBar;
    case PrinterRole::bar:
        return line.sendStatus == RoomLineSendStatus::pending;
    default:
        return false;
    }
}

orders::RoomOrderLine markLineAsSentForPrintedJob(const orders::RoomOrderLine &line, PrinterRole role,
                                                  const QStringList &sourceLineIds)
{
    if (!shouldMarkLineAsSentForPrintedJob(line, role, sourceLineIds))
        return line;
    // A line routed to both becomes sentBar after the bar's print and sentAll after the kitchen's.
    const bool kitchenStillWaits =
        role == PrinterRole::bar && line.routesToPrinterRole(PrinterRole(PrinterRole::cuisine).storageValue());
    return line.copyWith({.sendStatus = kitchenStillWaits ? RoomLineSendStatus::sentBar : RoomLineSendStatus::sentAll});
}

} // namespace printing
