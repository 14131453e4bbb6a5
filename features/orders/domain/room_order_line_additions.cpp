/*
 * Adds articles to an order's lines, either from catalog picks or by raising the quantity of an
 * existing line. Catalog picks grow a matching pending line when there is one and otherwise become
 * a new line at the end. Raising a quantity depends on the line's type and on whether it was
 * already sent, since a sent product line keeps its quantity and the extra articles are recorded
 * apart. The input list is left untouched; callers must use the returned one.
 */
#include "room_order_line_additions.h"

#include "features/orders/domain/room_order_line_corrections.h"
#include "features/orders/domain/room_order_line_rules.h"

namespace orders {

namespace {

// An absent prefix stays absent, while a blank one becomes a present but empty text.
std::optional<QString> trimmedPrefix(const std::optional<QString> &prefix)
{
    return prefix ? std::optional<QString>(prefix->trimmed()) : std::nullopt;
}

} // namespace

// Names, VAT rates, printer roles and constituents are copied from the catalog item, but the price
// comes from the request. The quantity is taken unchecked; addCatalogItems filters out zero and
// negative ones first.
RoomOrderLine RoomOrderLineAdditions::newLine(const RoomCatalogItemAdditionRequest &request)
{
    RoomOrderLine line;
    line.id = newRoomOrderLineId();
    line.itemId = request.item.id;
    line.categoryId = request.item.categoryId;
    line.name = request.item.name;
    line.quantity = request.quantity;
    line.unitPrice = request.unitPrice;
    line.printerRoles = request.item.printerRoles;
    line.sendStatus = RoomLineSendStatus::pending;
    line.vatOnSite = request.item.vatOnSite;
    line.vatTakeaway = request.item.vatTakeaway;
    line.constituents = request.item.constituents;
    if (request.supplement)
        line.selectedSupplements = {*request.supplement};
    line.isPieceMode = request.isPieceMode;
    line.categoryName = request.category.name;
    line.categoryPrefix = trimmedPrefix(request.category.categoryPrefix);
    // Outside piece mode the prefix is dropped even when the category has one.
    line.pieceSalePrefix = request.isPieceMode ? trimmedPrefix(request.category.pieceSalePrefix) : std::nullopt;
    line.saleMode = request.saleMode;
    line.course = RoomLineCourse::suite;
    line.lineType = RoomOrderLineType::product;
    return line;
}

// Supplements match by item and category, not by price or label. Without a requested supplement
// the line must have none; with one, it must hold exactly that one.
bool RoomOrderLineAdditions::sameSupplement(const QList<RoomSelectedSupplement> &supplements,
                                            const std::optional<RoomSelectedSupplement> &supplement)
{
    if (!supplement)
        return supplements.isEmpty();
    return supplements.size() == 1 && supplements.first().itemId == supplement->itemId
        && supplements.first().categoryId == supplement->categoryId;
}

bool RoomOrderLineAdditions::mergesInto(const RoomOrderLine &line, const RoomCatalogItemAdditionRequest &request)
{
    // The price is compared too: an article at a typed price must not grow a line at another one.
    return line.lineType == RoomOrderLineType::product && line.itemId == request.item.id
        && line.sendStatus == RoomLineSendStatus::pending && line.isPieceMode == request.isPieceMode
        && line.saleMode == request.saleMode && !line.hasCustomizations()
        && sameSupplement(line.selectedSupplements, request.supplement)
        && (!line.note || line.note->trimmed().isEmpty()) && line.unitPrice == request.unitPrice;
}

RoomOrderLineAdditions::Lines
RoomOrderLineAdditions::addCatalogItems(const Lines &lines, const QList<RoomCatalogItemAdditionRequest> &requests)
{
    Lines result = lines;
    for (const RoomCatalogItemAdditionRequest &request : requests) {
        if (request.quantity <= 0)
            continue;
        // The search covers lines appended earlier in this loop, so two equal requests of 2 and 3
        // with no matching line give one line of 5. The first match wins.
        const auto target = std::find_if(result.begin(), result.end(),
                                         [&request](const RoomOrderLine &line) { return mergesInto(line, request); });
        if (target != result.end())
            target->quantity += request.quantity;
        else
            result.append(newLine(request));
    }
    return result;
}

RoomOrderLineAdditions::Lines RoomOrderLineAdditions::addQuantityToLine(const Lines &lines, const QString &lineId,
                                                                        qint64 quantity)
{
    if (quantity < 1)
        return lines;
    Lines result;
    // Room for one line more than the input, as a sent product may gain a separate line.
    result.reserve(lines.size() + 1);
    for (const RoomOrderLine &line : lines) {
        const bool pending = line.sendStatus == RoomLineSendStatus::pending;
        if (line.id != lineId) {
            result.append(line);
        } else if (line.lineType == RoomOrderLineType::product && pending) {
            // Nothing was sent yet, so the line grows in place and keeps its id.
            result.append(line.copyWith({.quantity = line.quantity + quantity}));
        } else if (line.lineType == RoomOrderLineType::product) {
            // The sent line goes in first, unchanged, because the call below works on the list
            // built so far.
            result.append(line);
            RoomOrderLineCorrections::addPendingArticles(result, line, quantity);
        } else if (line.lineType == RoomOrderLineType::productCancellation && pending) {
            // Never cancel beyond what is still sent and not cancelled by other lines.
            const qint64 cap = remainingSentProductQuantityForLine(line, lines) + line.quantity;
            // The line's own quantity is added back since it already counts as cancelled. With 3
            // remaining and 2 on this line the cap is 5, so asking for 4 more (6) exceeds it.
            result.append(line.copyWith({.quantity = boundedLineQuantity(line.quantity + quantity, cap)}));
        } else {
            // Sent cancellations and both supplement correction types keep their quantity.
            result.append(line);
        }
    }
    return result;
}

} // namespace orders
