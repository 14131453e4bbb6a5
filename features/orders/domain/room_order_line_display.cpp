/*
 * Builds the names, groups and net quantities shown for order lines, without changing the stored
 * lines. Names are layered: the prefix and name come first, then the choices included in the
 * price, then the wording for cancellations and supplement corrections. Repeated entries are
 * counted under a text key, with a hash from key to list position so that groups stay in order of
 * first appearance. Sent products are netted against cancellations in one pass by product identity
 * key, and the list of visible lines is built on top of that pass.
 */
#include "room_order_line_display.h"

#include "features/orders/domain/room_order_line_keys.h"
#include "features/orders/domain/stored_fields.h"

#include <QHash>
#include <QStringList>

namespace orders {

namespace {

const QString kDisplayKeySeparator = QStringLiteral("::");

// The price is passed in because an included supplement may be keyed at 0 instead of its own
// price. Equal supplements with different prices at two decimals form separate groups.
QString supplementGroupKey(const RoomSelectedSupplement &s, double price)
{
    return s.categoryId + kDisplayKeySeparator + s.itemId + kDisplayKeySeparator + s.displayNameWithPrefix() + kDisplayKeySeparator + stored::fixed(price, 2);
}

// Groups in order of first appearance; the first supplement of a group names and prices it.
QList<RoomGroupedSupplementDisplay> groupSupplements(const QList<RoomSelectedSupplement> &supplements,
                                                     bool includedCountsZero)
{
    QList<RoomGroupedSupplementDisplay> groups;
    QList<double> prices;
    // Holds positions, not pointers, since appending to the list may move its elements.
    QHash<QString, qsizetype> indexByKey;
    for (const auto &s : supplements) {
        const double price = includedCountsZero && s.includedInBasePrice ? 0.0 : s.unitPrice;
        const QString key = supplementGroupKey(s, price);
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.cend()) {
            indexByKey.insert(key, groups.size());
            groups.append({s.displayNameWithPrefix(), 1, 0.0});
            prices.append(price);
        } else {
            ++groups[*found].count;
        }
    }
    // Totals wait until the counts are final: three supplements at 0.50 give a count of 3 and a
    // total of 1.50.
    for (qsizetype i = 0; i < groups.size(); ++i)
        groups[i].totalPrice = prices[i] * groups[i].count;
    return groups;
}

QString groupedSupplementText(const QList<RoomGroupedSupplementDisplay> &groups)
{
    QStringList parts;
    // The count shows only from 2 up: two A and one B give "2 x A - B". The label is filled in
    // last, so a percent marker inside it is not taken for a place to fill.
    for (const auto &g : groups)
        parts.append(g.count >= 2 ? QStringLiteral("%1 x %2").arg(g.count).arg(g.label) : g.label);
    return parts.join(QStringLiteral(" - "));
}

// Without groups the title stands alone, with no trailing separator.
QString correctionName(const QString &title, const QList<RoomGroupedSupplementDisplay> &groups)
{
    const QString text = groupedSupplementText(groups);
    return groups.isEmpty() ? title : title + QStringLiteral(" - ") + text;
}

} // namespace

QString buildOrderItemDisplayName(const OrderItemNameParts &parts)
{
    const QString categoryPrefix = parts.categoryPrefix ? parts.categoryPrefix->trimmed() : QString();
    const QString pieceSalePrefix = parts.pieceSalePrefix ? parts.pieceSalePrefix->trimmed() : QString();
    QStringList words;
    // At most one prefix is used. Piece mode with a blank piece-sale prefix falls back to the
    // category prefix, and a blank prefix adds no leading space.
    if (parts.isPieceMode && !pieceSalePrefix.isEmpty())
        words.append(pieceSalePrefix);
    else if (!categoryPrefix.isEmpty())
        words.append(categoryPrefix);
    words.append(parts.name);
    return words.join(QLatin1Char(' '));
}

// Together with mandatorySupplements this splits the selected supplements by includedInBasePrice:
// each one lands in exactly one of the two lists, in stored order.
QList<RoomSelectedSupplement> RoomOrderLine::optionalSupplements() const
{
    QList<RoomSelectedSupplement> result;
    for (const auto &s : selectedSupplements) {
        if (!s.includedInBasePrice)
            result.append(s);
    }
    return result;
}

QList<RoomSelectedSupplement> RoomOrderLine::mandatorySupplements() const
{
    QList<RoomSelectedSupplement> result;
    for (const auto &s : selectedSupplements) {
        if (s.includedInBasePrice)
            result.append(s);
    }
    return result;
}

QList<RoomGroupedSupplementDisplay> RoomOrderLine::groupedOptionalSupplements() const
{
    return groupSupplements(optionalSupplements(), true);
}

// A removed constituent keeps its own price here, even when it is marked as included in the base
// price.
QList<RoomGroupedSupplementDisplay> RoomOrderLine::groupedRemovedConstituents() const
{
    return groupSupplements(removedConstituents, false);
}

QList<RoomGroupedIngredientAdjustmentDisplay> RoomOrderLine::groupedIngredientAdjustments() const
{
    QList<RoomGroupedIngredientAdjustmentDisplay> groups;
    QHash<QString, qsizetype> indexByKey;
    for (const auto &a : ingredientAdjustments) {
        const auto &r = a.replacement;
        // The key covers both the removed and the replacing ingredient, so the same removal with
        // two different replacements gives two groups. Prices are not in the key and do not
        // separate groups.
        QString key = a.removed.categoryId + kDisplayKeySeparator + a.removed.itemId + kDisplayKeySeparator + a.removed.displayNameWithPrefix() + kDisplayKeySeparator;
        if (r)
            key += r->categoryId + kDisplayKeySeparator + r->itemId + kDisplayKeySeparator + r->displayNameWithPrefix();
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.cend()) {
            indexByKey.insert(key, groups.size());
            groups.append({a.removed.displayNameWithPrefix(),
                           r ? std::optional<QString>(r->displayNameWithPrefix()) : std::nullopt, 1});
        } else {
            ++groups[*found].count;
        }
    }
    return groups;
}

QString RoomOrderLine::displayName() const
{
    return buildOrderItemDisplayName(
        {.categoryPrefix = categoryPrefix, .isPieceMode = isPieceMode, .name = name, .pieceSalePrefix = pieceSalePrefix});
}

// Choices included in the price belong to the product's name: with choices A and B the name is
// followed by "A / B". Choices with a blank name are skipped, so they leave no stray separator.
QString RoomOrderLine::productDisplayName() const
{
    QStringList choices;
    for (const auto &s : mandatorySupplements()) {
        const QString choice = s.displayNameWithoutPrefix();
        if (!choice.trimmed().isEmpty())
            choices.append(choice);
    }
    if (choices.isEmpty())
        return displayName();
    return displayName() + QLatin1Char(' ') + choices.join(QStringLiteral(" / "));
}

// Supplement corrections are named by their optional supplements and do not mention the product:
// two of supplement A added give "Ajout supplement - 2 x A".
QString RoomOrderLine::mergedDisplayName() const
{
    switch (lineType) {
    case RoomOrderLineType::productCancellation:
        return QStringLiteral("Annulation article - ") + productDisplayName();
    case RoomOrderLineType::supplementAddition:
        return correctionName(QStringLiteral("Ajout supplement"), groupedOptionalSupplements());
    case RoomOrderLineType::supplementRemoval:
        return correctionName(QStringLiteral("Annulation supplement"), groupedOptionalSupplements());
    case RoomOrderLineType::product:
        break;
    }
    return productDisplayName();
}

QString RoomOrderLine::resolvedCategoryName() const
{
    const QString trimmed = categoryName ? categoryName->trimmed() : QString();
    // A missing or blank name falls back to the category id.
    return trimmed.isEmpty() ? categoryId : trimmed;
}

QList<RoomOrderLine> groupRoomOrderLinesForDisplay(const QList<RoomOrderLine> &lines)
{
    QList<RoomOrderLine> groups;
    QHash<QString, qsizetype> indexByKey;
    for (const auto &line : lines) {
        const QString key = roomOrderLineGroupingKey(line);
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.cend()) {
            indexByKey.insert(key, groups.size());
            // The first line lends the group its id and send status. The key covers neither, so
            // one group can hold both pending and sent lines.
            groups.append(line);
        } else {
            groups[*found].quantity += line.quantity;
        }
    }
    return groups;
}

// Works in two passes. Cancellations are totalled per product first, so it does not matter whether
// one is stored before or after the line it cancels; the product lines then use up those totals in
// list order.
void forEachVisibleSentProductLine(const QList<RoomOrderLine> &lines, bool includePending,
                                   const std::function<void(const RoomOrderLine &line, qint64 cancelled)> &visit)
{
    QHash<QString, qint64> openCancelled;
    for (const auto &line : lines) {
        if (line.lineType == RoomOrderLineType::productCancellation)
            openCancelled[roomOrderLineProductIdentityKey(line)] += line.quantity;
    }

    for (const auto &line : lines) {
        if (line.lineType != RoomOrderLineType::product)
            continue;
        // A pending line skipped here uses up no cancellation, which leaves the total for the sent
        // lines.
        if (!includePending && line.sendStatus == RoomLineSendStatus::pending)
            continue;
        // Nothing left to cancel: the line's key need not be built.
        if (openCancelled.isEmpty()) {
            visit(line, 0);
            continue;
        }
        const QString key = roomOrderLineProductIdentityKey(line);
        const qint64 cancelled = openCancelled.value(key, 0);
        if (cancelled == 0) {
            visit(line, 0);
            continue;
        }
        // With 3 cancelled and lines of 2 then 4, the first line uses up 2 and is not visited; the
        // 1 left over goes to the second, visited with 1 cancelled.
        const qint64 left = cancelled - line.quantity;
        // Removing a used-up entry, instead of keeping it at 0, lets the empty check above spare
        // the remaining lines their key.
        if (left < 1)
            openCancelled.remove(key);
        else
            openCancelled[key] = left;
        // A line cancelled in full is not visited, so the visitor always gets a quantity above the
        // cancelled one.
        if (line.quantity > cancelled)
            visit(line, cancelled);
    }
}

QList<RoomOrderLine> buildVisibleSentProductLines(const QList<RoomOrderLine> &lines, bool includePending)
{
    QList<RoomOrderLine> visible;
    // The visitor runs within this call, so it may hold `visible` by reference.
    forEachVisibleSentProductLine(lines, includePending, [&visible](const RoomOrderLine &line, qint64 cancelled) {
        visible.append(cancelled == 0 ? line : line.copyWith({.quantity = line.quantity - cancelled}));
    });
    return visible;
}

} // namespace orders
