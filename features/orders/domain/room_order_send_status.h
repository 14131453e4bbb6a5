#pragma once

#include "features/catalog/domain/printer_role.h"
#include "features/orders/domain/room_table_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Which lines are still to print per production printer, how a print moves their
// status (only ever forward), and the claim of the main course.
namespace orders {

// Where a production ticket was printed.
enum class ProductionPrint { bar, kitchen, both };

// The status a line takes once printed there, or nothing when that print does not concern it.
std::optional<RoomLineSendStatus> statusAfterProductionPrint(const RoomOrderLine &line, ProductionPrint print);
// The print a role's ticket stands for; nothing for the cash register.
std::optional<ProductionPrint> productionPrintOfRole(catalog::PrinterRole role);
// The lines whose id is among `lineIds` moved by the print; every other line kept.
QList<RoomOrderLine> markLinesPrinted(const QList<RoomOrderLine> &lines, ProductionPrint print,
                                      const QSet<QString> &lineIds);
// Trimmed, blank ones left out.
QSet<QString> normalizedLineIds(const QStringList &lineIds);

// Still to print for the role, in session order; none for the cash register.
QList<RoomOrderLine> pendingLinesForRole(const RoomTableState &state, catalog::PrinterRole role);
// Pending lines routed to bar or kitchen, in session order.
QList<RoomOrderLine> pendingLinesForAll(const RoomTableState &state);
// Pending and routed to neither bar nor kitchen: never leaves pending.
bool isPendingWithoutProductionPrint(const RoomOrderLine &line);

// A starter already printed in the kitchen.
bool isSuiteClaimTriggerEntreeLine(const RoomOrderLine &line);
// A main course already printed in the kitchen.
bool isClaimableSuiteLine(const RoomOrderLine &line);
bool hasSuiteClaimTriggerEntree(const RoomTableState &state);
// Empty once claimed, or while no starter went to the kitchen.
QList<RoomOrderLine> claimableSuiteLines(const RoomTableState &state);
qint64 claimableSuitePlateCount(const RoomTableState &state);

} // namespace orders
