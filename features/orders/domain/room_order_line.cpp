/*
 * Stores, copies and prices one line of an order, and tells whether it has to be printed for the
 * bar or the kitchen. toMap and fromMap are a pair sharing the same keys, with enums passing
 * through their storage values, so a field added to one must be added to the other or it is lost
 * on reload. Prices are computed on demand from the unit price, the supplements, the quantity and
 * the line type; no total is stored. The printing checks build on one another, from a single role
 * up to the pending state.
 */
#include "room_order_line.h"

#include "core/format/copy_fields.h"
#include "features/orders/domain/stored_fields.h"

namespace orders {

using core::copying::assignIfGiven;

namespace {

docdb::Array supplementArray(const QList<RoomSelectedSupplement> &supplements)
{
    docdb::Array array;
    for (const auto &s : supplements)
        array.append(s.toMap());
    return array;
}

QList<RoomSelectedSupplement> readSupplements(const docdb::Map &map, const QString &key)
{
    QList<RoomSelectedSupplement> supplements;
    for (const auto &entry : stored::mapEntries(map, key))
        supplements.append(RoomSelectedSupplement::fromMap(entry));
    return supplements;
}

} // namespace

// Nested values go through their own toMap. Optional texts are written under their key whether set
// or not, so the map has the same set of keys for every line.
docdb::Map RoomOrderLine::toMap() const
{
    docdb::Array constituentArray;
    for (const auto &c : constituents)
        constituentArray.append(c.toMap());
    docdb::Array adjustmentArray;
    for (const auto &a : ingredientAdjustments)
        adjustmentArray.append(a.toMap());

    docdb::Map map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("itemId"), itemId);
    map.insert(QStringLiteral("categoryId"), categoryId);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("quantity"), quantity);
    map.insert(QStringLiteral("unitPrice"), unitPrice);
    map.insert(QStringLiteral("printerRoles"), stored::textArray(printerRoles));
    map.insert(QStringLiteral("sendStatus"), storageValue(sendStatus));
    map.insert(QStringLiteral("vatOnSite"), vatOnSite);
    map.insert(QStringLiteral("vatTakeaway"), vatTakeaway);
    map.insert(QStringLiteral("constituents"), constituentArray);
    map.insert(QStringLiteral("selectedSupplements"), supplementArray(selectedSupplements));
    map.insert(QStringLiteral("removedConstituents"), supplementArray(removedConstituents));
    map.insert(QStringLiteral("ingredientAdjustments"), adjustmentArray);
    map.insert(QStringLiteral("isPieceMode"), isPieceMode);
    map.insert(QStringLiteral("categoryName"), stored::textValue(categoryName));
    map.insert(QStringLiteral("categoryPrefix"), stored::textValue(categoryPrefix));
    map.insert(QStringLiteral("pieceSalePrefix"), stored::textValue(pieceSalePrefix));
    map.insert(QStringLiteral("saleMode"), storageValue(saleMode));
    map.insert(QStringLiteral("course"), storageValue(course));
    map.insert(QStringLiteral("lineType"), storageValue(lineType));
    map.insert(QStringLiteral("note"), stored::textValue(note));
    return map;
}

RoomOrderLine RoomOrderLine::fromMap(const docdb::Map &map)
{
    RoomOrderLine line;
    line.id = stored::text(map, QStringLiteral("id"));
    line.itemId = stored::text(map, QStringLiteral("itemId"));
    line.categoryId = stored::text(map, QStringLiteral("categoryId"));
    line.name = stored::text(map, QStringLiteral("name"));
    // The fallbacks given here and for the price and VAT rates match the struct's initial values:
    // quantity 1, price 0 and 10 for both rates. Change them together.
    line.quantity = stored::integer(map, QStringLiteral("quantity"), 1);
    line.unitPrice = stored::number(map, QStringLiteral("unitPrice"), 0.0);
    line.printerRoles = stored::texts(map, QStringLiteral("printerRoles"));
    line.sendStatus = roomLineSendStatusFromStorageValue(stored::optionalText(map, QStringLiteral("sendStatus")));
    line.vatOnSite = stored::number(map, QStringLiteral("vatOnSite"), 10.0);
    line.vatTakeaway = stored::number(map, QStringLiteral("vatTakeaway"), 10.0);
    for (const auto &entry : stored::mapEntries(map, QStringLiteral("constituents")))
        line.constituents.append(catalog::CatalogItemConstituent::fromMap(entry));
    line.selectedSupplements = readSupplements(map, QStringLiteral("selectedSupplements"));
    line.removedConstituents = readSupplements(map, QStringLiteral("removedConstituents"));
    for (const auto &entry : stored::mapEntries(map, QStringLiteral("ingredientAdjustments")))
        line.ingredientAdjustments.append(RoomIngredientAdjustment::fromMap(entry));
    // Older lines kept removed ingredients only; they read as adjustments without replacement.
    if (line.ingredientAdjustments.isEmpty()) {
        // removedConstituents stays filled, so toMap then writes both lists. The rebuild runs
        // whenever the adjustments are empty: code that clears them must clear removedConstituents
        // too, or the next read brings them back.
        for (const auto &removed : line.removedConstituents)
            line.ingredientAdjustments.append(RoomIngredientAdjustment{removed, std::nullopt});
    }
    line.isPieceMode = stored::isTrue(map, QStringLiteral("isPieceMode"));
    line.categoryName = stored::optionalText(map, QStringLiteral("categoryName"));
    line.categoryPrefix = stored::optionalText(map, QStringLiteral("categoryPrefix"));
    line.pieceSalePrefix = stored::optionalText(map, QStringLiteral("pieceSalePrefix"));
    line.saleMode = roomOrderSaleModeFromStorageValue(stored::optionalText(map, QStringLiteral("saleMode")));
    line.course = roomLineCourseFromStorageValue(stored::optionalText(map, QStringLiteral("course")));
    line.lineType = roomOrderLineTypeFromStorageValue(stored::optionalText(map, QStringLiteral("lineType")));
    line.note = stored::optionalText(map, QStringLiteral("note"));
    return line;
}

// Fields without an entry in Changes, such as the article, the VAT rates or the sale mode, carry
// over as they are. The id does too unless one is given, so a copy meant as a separate line needs
// a new id.
RoomOrderLine RoomOrderLine::copyWith(const Changes &changes) const
{
    RoomOrderLine copy = *this;
    assignIfGiven(copy.id, changes.id);
    assignIfGiven(copy.quantity, changes.quantity);
    assignIfGiven(copy.unitPrice, changes.unitPrice);
    assignIfGiven(copy.sendStatus, changes.sendStatus);
    assignIfGiven(copy.selectedSupplements, changes.selectedSupplements);
    assignIfGiven(copy.removedConstituents, changes.removedConstituents);
    assignIfGiven(copy.ingredientAdjustments, changes.ingredientAdjustments);
    assignIfGiven(copy.course, changes.course);
    assignIfGiven(copy.lineType, changes.lineType);
    // An absent note in Changes means "leave it", so removing a note needs the separate clearNote
    // flag.
    core::copying::assignOrClear(copy.note, changes.note, changes.clearNote);
    return copy;
}

// The sum is for one article, before the quantity is applied. The included flag wins over the
// price: supplements at 1.50 and 2.00, the second included, add up to 1.50.
double RoomOrderLine::supplementsTotal() const
{
    double sum = 0.0;
    for (const auto &s : selectedSupplements)
        sum += s.includedInBasePrice ? 0.0 : s.unitPrice;
    return sum;
}

// Supplements are charged per article, so the quantity multiplies them as well. With a unit price
// of 12.00, paid supplements of 1.50 and quantity 2, a product gives 27.00 and its cancellation
// -27.00. The two supplement types leave the article's price out and give 3.00 and -3.00.
// Quantities are therefore kept positive on corrections; a negative one would flip the sign back.
double RoomOrderLine::total() const
{
    const double supplements = supplementsTotal();
    const double q = double(quantity);
    // Without a default branch, compilers can warn when a new line type is not handled here.
    switch (lineType) {
    case RoomOrderLineType::product: return (unitPrice + supplements) * q;
    case RoomOrderLineType::productCancellation: return -((unitPrice + supplements) * q);
    case RoomOrderLineType::supplementAddition: return supplements * q;
    case RoomOrderLineType::supplementRemoval: return -(supplements * q);
    }
    return 0.0;
}

bool RoomOrderLine::routesToPrinterRole(const QString &role) const
{
    return printerRoles.contains(role);
}

// A line routed to "caisse" alone, or to no role, needs no production print. orderCanBecomeQuote
// relies on this to ignore the send status of such lines.
bool RoomOrderLine::requiresProductionPrint() const
{
    return routesToPrinterRole(QStringLiteral("bar")) || routesToPrinterRole(QStringLiteral("cuisine"));
}

// Pending alone is not enough: a line that goes to neither production printer stays false whatever
// its status.
bool RoomOrderLine::hasPendingProductionPrint() const
{
    return sendStatus == RoomLineSendStatus::pending && requiresProductionPrint();
}

} // namespace orders
