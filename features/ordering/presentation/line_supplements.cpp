/*
 * Prices and builds supplements, compares lists of them, and turns an edited list into new order
 * lines. Lists are compared as counts per supplementKey(), so order does not matter but repeats
 * do. An edit takes one of two forms: replacedPendingLines() rewrites the line as one or two
 * copies, while supplementAdjustmentLines() leaves the line alone and expresses the difference as
 * separate correction lines. In both, the result list stands for the optional supplements only.
 * Nothing is stored here; callers receive fresh values.
 */
#include "line_supplements.h"

#include "catalog_picker_rules.h"

#include "core/format/french_format.h"

namespace ordering {

QString supplementKey(const orders::RoomSelectedSupplement &supplement)
{
    // An included supplement counts as free whatever its unit price, so it shares a key with the
    // same article priced at 0.
    const double price = supplement.includedInBasePrice ? 0.0 : supplement.unitPrice;
    return supplement.categoryId + QStringLiteral("::") + supplement.itemId + QStringLiteral("::") +
           core::formatFixed(price, 2);
}

QList<SupplementCount> supplementCounts(const QList<orders::RoomSelectedSupplement> &supplements)
{
    QList<SupplementCount> counts;
    for (const auto &supplement : supplements) {
        const QString key = supplementKey(supplement);
        // The linear search keeps the order of first appearance, and the first supplement seen
        // with a key stands for all later ones.
        auto found = std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.key == key; });
        if (found == counts.end())
            counts.append({key, 1, supplement});
        else
            ++found->count;
    }
    return counts;
}

bool sameSupplements(const QList<orders::RoomSelectedSupplement> &a, const QList<orders::RoomSelectedSupplement> &b)
{
    // With equal sizes, checking the keys of one side is enough, since an extra key in b would
    // force a lower count elsewhere. For A, A, B against A, B, B the sizes agree but A counts 2
    // against 1, so the lists differ.
    if (a.size() != b.size())
        return false;
    const auto countsB = supplementCounts(b);
    for (const auto &count : supplementCounts(a)) {
        const auto found = std::find_if(countsB.begin(), countsB.end(), [&](const auto &c) { return c.key == count.key; });
        if (found == countsB.end() || found->count != count.count)
            return false;
    }
    return true;
}

double resolveSupplementUnitPrice(const catalog::CatalogCategory &category, const catalog::CatalogItem &item,
                                  const std::optional<catalog::CatalogRules> &rules, orders::RoomOrderSaleMode saleMode)
{
    double price = saleModePrice(item, saleMode);
    // A divisible article is sold here by the part: a price of 8.00 with a divisibility of 4 gives
    // 2.00. The check for a positive quantity also prevents a division by zero.
    if (category.isDivisibleInSupplements && category.divisibilityQuantity > 0)
        price /= category.divisibilityQuantity;
    // Must come before the minimum price, otherwise free supplements would be raised to it.
    if (item.priceMode == catalog::CatalogPriceMode::zero || price <= 0)
        return 0.0;
    // The minimum applies to the divided price: 2.00 with a minimum of 2.50 becomes 2.50.
    if (rules && rules->minimumSupplementPriceEnabled && price < rules->minimumSupplementPrice)
        return rules->minimumSupplementPrice;
    return price;
}

bool offersSupplements(const catalog::CatalogCategory &category)
{
    return category.active && (category.isSupplementCategory || category.isDivisibleInSupplements);
}

bool isOfferedSupplement(const catalog::CatalogItem &item)
{
    return item.active && !item.isDraftWithoutPrice && !item.excludeFromSupplementsDivision;
}

orders::RoomSelectedSupplement supplementOption(const catalog::CatalogCategory &category, const catalog::CatalogItem &item,
                                        double unitPrice)
{
    std::optional<QString> prefix;
    if (category.categoryPrefix)
        prefix = category.categoryPrefix->trimmed();
    // The article's own category id wins, and the given category only fills in when it is empty.
    // The id matters because it is part of supplementKey().
    return {.categoryId = item.categoryId.isEmpty() ? category.id : item.categoryId,
            .itemId = item.id,
            .name = item.name,
            .unitPrice = unitPrice,
            .categoryPrefix = prefix,
            .includedInBasePrice = false};
}

QList<orders::RoomOrderLine> replacedPendingLines(const orders::RoomOrderLine &line, const QList<orders::RoomSelectedSupplement> &result,
                                          qint64 applyQuantity)
{
    // Mandatory supplements are carried into each copy, since the edited list does not contain
    // them.
    const auto mandatory = line.mandatorySupplements();
    QList<orders::RoomOrderLine> copies;
    // Splits only when some units keep their old supplements: applying to 2 of 5 gives a copy of 3
    // with the old ones, then a copy of 2 with the new ones.
    if (applyQuantity < line.quantity && line.quantity > 1)
        copies.append(line.copyWith({.quantity = line.quantity - applyQuantity,
                                     .sendStatus = orders::RoomLineSendStatus::pending,
                                     .selectedSupplements = mandatory + line.optionalSupplements()}));
    // Without a split the full line quantity is used, so an applyQuantity above it cannot increase
    // the order.
    const qint64 quantity = copies.isEmpty() ? line.quantity : applyQuantity;
    copies.append(line.copyWith({.quantity = quantity, .selectedSupplements = mandatory + result}));
    return copies;
}

QList<orders::RoomOrderLine> supplementAdjustmentLines(const orders::RoomOrderLine &line, const QList<orders::RoomSelectedSupplement> &result,
                                               qint64 applyQuantity)
{
    const auto oldCounts = supplementCounts(line.optionalSupplements());
    const auto newCounts = supplementCounts(result);
    const auto countIn = [](const QList<SupplementCount> &counts, const QString &key) {
        const auto found = std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.key == key; });
        return found == counts.end() ? 0 : found->count;
    };
    QList<orders::RoomSelectedSupplement> added, removed;
    // Old keys come first, then those found only in the new list, so each key is visited once and
    // none is missed.
    QList<SupplementCount> keys = oldCounts;
    for (const auto &count : newCounts)
        if (countIn(oldCounts, count.key) == 0)
            keys.append(count);
    // Going from A, A, B to A, C removes one A and one B and adds one C. For a given key at most
    // one of the two inner loops runs.
    for (const auto &entry : keys) {
        const int before = countIn(oldCounts, entry.key);
        const int after = countIn(newCounts, entry.key);
        // The search result can be dereferenced because the loop only runs when after is above
        // before, which means the key exists in newCounts.
        for (int i = before; i < after; ++i)
            added.append(std::find_if(newCounts.begin(), newCounts.end(), [&](const auto &c) { return c.key == entry.key; })->supplement);
        for (int i = after; i < before; ++i)
            removed.append(entry.supplement);
    }
    QList<orders::RoomOrderLine> corrections;
    // The article's unit price is set to zero so that a correction does not carry the article's
    // price a second time; only the changed supplements are listed.
    const auto correction = [&](const QList<orders::RoomSelectedSupplement> &supplements, orders::RoomOrderLineType type) {
        return line.copyWith({.quantity = applyQuantity,
                              .unitPrice = 0.0,
                              .sendStatus = orders::RoomLineSendStatus::pending,
                              .selectedSupplements = supplements,
                              .lineType = type});
    };
    if (!added.isEmpty())
        corrections.append(correction(added, orders::RoomOrderLineType::supplementAddition));
    if (!removed.isEmpty())
        corrections.append(correction(removed, orders::RoomOrderLineType::supplementRemoval));
    // Empty when both lists hold the same supplements in the same numbers, even in a different
    // order.
    return corrections;
}

} // namespace ordering
