/*
 * Moves lines through their send statuses as bar and kitchen prints happen, and selects the lines
 * a print or a suite claim concerns. statusAfterProductionPrint holds the transitions; both the
 * selection for one role and the marking after a print ask it, so the two agree on which lines a
 * print covers. Suite claims build on the result, since they look at lines already printed in the
 * kitchen.
 */
#include "room_order_send_status.h"

namespace orders {

namespace {

const QString kBar = QStringLiteral("bar");
const QString kKitchen = QStringLiteral("cuisine");

bool printedInKitchen(const RoomOrderLine &line)
{
    return line.sendStatus == RoomLineSendStatus::sentAll || line.sendStatus == RoomLineSendStatus::sentKitchen;
}

// The role check is needed besides the status: a line for the bar alone also reaches sentAll once
// printed there.
bool isSentKitchenProduct(const RoomOrderLine &line, RoomLineCourse course)
{
    return line.lineType == RoomOrderLineType::product && line.course == course
        && line.routesToPrinterRole(kKitchen) && printedInKitchen(line);
}

template <typename Keep>
QList<RoomOrderLine> linesWhere(const QList<RoomOrderLine> &lines, Keep keep)
{
    QList<RoomOrderLine> kept;
    for (const RoomOrderLine &line : lines) {
        if (keep(line))
            kept.append(line);
    }
    return kept;
}

} // namespace

// No value means that the print does not change the line. A pending line for both roles goes to
// sentBar on a bar print, then to sentAll on a kitchen print.
std::optional<RoomLineSendStatus> statusAfterProductionPrint(const RoomOrderLine &line, ProductionPrint print)
{
    const bool pending = line.sendStatus == RoomLineSendStatus::pending;
    const bool toBar = line.routesToPrinterRole(kBar);
    const bool toKitchen = line.routesToPrinterRole(kKitchen);
    switch (print) {
    case ProductionPrint::bar:
        if (pending && toBar)
            return toKitchen ? RoomLineSendStatus::sentBar : RoomLineSendStatus::sentAll;
        return std::nullopt;
    case ProductionPrint::kitchen:
        // A line at sentBar is accepted as well, since its kitchen print is still to come.
        if (toKitchen && (pending || line.sendStatus == RoomLineSendStatus::sentBar))
            return RoomLineSendStatus::sentAll;
        return std::nullopt;
    case ProductionPrint::both:
        if (pending && (toBar || toKitchen))
            return RoomLineSendStatus::sentAll;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ProductionPrint> productionPrintOfRole(catalog::PrinterRole role)
{
    switch (role) {
    case catalog::PrinterRole::bar: return ProductionPrint::bar;
    case catalog::PrinterRole::cuisine: return ProductionPrint::kitchen;
    case catalog::PrinterRole::caisse: return std::nullopt;
    }
    return std::nullopt;
}

// Ids are matched exactly, so they must already be trimmed. Marking the same print twice changes
// nothing the second time, as the new status no longer qualifies for it.
QList<RoomOrderLine> markLinesPrinted(const QList<RoomOrderLine> &lines, ProductionPrint print,
                                      const QSet<QString> &lineIds)
{
    QList<RoomOrderLine> result;
    result.reserve(lines.size());
    for (const RoomOrderLine &line : lines) {
        const auto status = lineIds.contains(line.id) ? statusAfterProductionPrint(line, print) : std::nullopt;
        result.append(status ? line.copyWith({.sendStatus = *status}) : line);
    }
    return result;
}

// Blank ids are dropped, and ids equal after trimming become one.
QSet<QString> normalizedLineIds(const QStringList &lineIds)
{
    QSet<QString> ids;
    for (const QString &id : lineIds) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty())
            ids.insert(trimmed);
    }
    return ids;
}

// For the kitchen this includes lines at sentBar, not just those with pending status. A role
// without a production print gives an empty list.
QList<RoomOrderLine> pendingLinesForRole(const RoomTableState &state, catalog::PrinterRole role)
{
    const auto print = productionPrintOfRole(role);
    if (!print)
        return {};
    return linesWhere(state.lines, [print](const RoomOrderLine &line) {
        return statusAfterProductionPrint(line, *print).has_value();
    });
}

QList<RoomOrderLine> pendingLinesForAll(const RoomTableState &state)
{
    return linesWhere(state.lines, [](const RoomOrderLine &line) { return line.hasPendingProductionPrint(); });
}

bool isPendingWithoutProductionPrint(const RoomOrderLine &line)
{
    return line.sendStatus == RoomLineSendStatus::pending && !line.requiresProductionPrint();
}

bool isSuiteClaimTriggerEntreeLine(const RoomOrderLine &line)
{
    return isSentKitchenProduct(line, RoomLineCourse::entree);
}

bool isClaimableSuiteLine(const RoomOrderLine &line)
{
    return isSentKitchenProduct(line, RoomLineCourse::suite);
}

bool hasSuiteClaimTriggerEntree(const RoomTableState &state)
{
    return std::any_of(state.lines.cbegin(), state.lines.cend(), isSuiteClaimTriggerEntreeLine);
}

// Needs a session with no suite claim yet and at least one entree printed in the kitchen;
// otherwise the list is empty, even if suite lines were printed.
QList<RoomOrderLine> claimableSuiteLines(const RoomTableState &state)
{
    if (state.suiteClaimedAt || !hasSuiteClaimTriggerEntree(state))
        return {};
    return linesWhere(state.lines, isClaimableSuiteLine);
}

// Counts articles, not lines: claimable lines of 2 and 3 give 5. The count drops to 0 once the
// suite is claimed.
qint64 claimableSuitePlateCount(const RoomTableState &state)
{
    qint64 plates = 0;
    for (const RoomOrderLine &line : claimableSuiteLines(state))
        plates += line.quantity;
    return plates;
}

} // namespace orders
