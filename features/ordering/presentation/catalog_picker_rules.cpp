/*
 * Decides, without keeping any state, what the article picker offers: categories, prices, search
 * matches and their order, swipes and card texts. shownCatalogCategories settles the display mode
 * along with the list, and both then feed the search key and the unit price. Parameters called
 * lowerQuery must already be in lower case, because only the names are lowered here.
 */
#include "catalog_picker_rules.h"

#include "core/format/french_format.h"
#include "features/orders/domain/room_order_line_display.h"

#include <algorithm>
#include <cmath>

namespace ordering {

QString CatalogSearchEntry::displayNameForSelection(bool isPieceMode) const
{
    return orders::buildOrderItemDisplayName({.categoryPrefix = category.categoryPrefix,
                                      .isPieceMode = isPieceMode,
                                      .name = item.name,
                                      .pieceSalePrefix = category.pieceSalePrefix});
}

bool isSoldByThePiece(const catalog::CatalogCategory &category)
{
    return category.isDivisibleInSupplements && category.pieceSaleEnabled;
}

ShownCategories shownCatalogCategories(const QList<catalog::CatalogCategory> &all, const catalog::CatalogRules &rules,
                                       RoomOrderDisplayMode requested)
{
    ShownCategories shown;
    QList<catalog::CatalogCategory> kept;
    for (const auto &category : all)
        if (category.active && !category.isSupplementCategory)
            kept.append(category);
    // Tested on the kept categories only, so an inactive or supplement category cannot make piece
    // display available on its own.
    shown.pieceDisplayAvailable =
        rules.pieceSaleOrderingEnabled && std::any_of(kept.begin(), kept.end(), isSoldByThePiece);
    shown.displayMode = shown.pieceDisplayAvailable ? requested : RoomOrderDisplayMode::normal;
    if (shown.displayMode == RoomOrderDisplayMode::piece) {
        for (const auto &category : kept)
            if (isSoldByThePiece(category))
                shown.categories.append(category);
    } else {
        shown.categories = kept;
    }
    return shown;
}

QString resolveSelectedCategory(const QList<catalog::CatalogCategory> &shown, const std::optional<QString> &selected,
                                const std::optional<QString> &lastChosen)
{
    // An id counts only while its category is shown; one remembered from a category that the
    // current mode leaves out is passed over.
    const auto isShown = [&](const std::optional<QString> &id) {
        return id && std::any_of(shown.begin(), shown.end(), [&](const auto &c) { return c.id == *id; });
    };
    if (isShown(selected))
        return *selected;
    if (isShown(lastChosen))
        return *lastChosen;
    return shown.isEmpty() ? QString() : shown.first().id;
}

QList<catalog::CatalogItem> visibleCatalogItems(const QList<catalog::CatalogItem> &items)
{
    QList<catalog::CatalogItem> visible;
    for (const auto &item : items)
        if (item.active && !item.isDraftWithoutPrice)
            visible.append(item);
    return visible;
}

double saleModePrice(const catalog::CatalogItem &item, orders::RoomOrderSaleMode saleMode)
{
    // A price that is set to zero still wins over the other sale mode's price; 0.0 is the fallback
    // only when neither is set. With 9.00 on site and no takeaway price, takeaway gives 9.00.
    const auto &first = saleMode == orders::RoomOrderSaleMode::takeaway ? item.priceTakeaway : item.priceOnSite;
    const auto &second = saleMode == orders::RoomOrderSaleMode::takeaway ? item.priceOnSite : item.priceTakeaway;
    return first.value_or(second.value_or(0.0));
}

double resolveUnitPrice(const catalog::CatalogCategory &category, const catalog::CatalogItem &item,
                        orders::RoomOrderSaleMode saleMode, RoomOrderDisplayMode displayMode)
{
    const double price = saleModePrice(item, saleMode);
    // A price of 12.00 with a divisibility quantity of 8 gives 1.50 a piece. A quantity of zero or
    // less leaves the price whole, which also avoids dividing by zero.
    if (displayMode == RoomOrderDisplayMode::piece && category.isDivisibleInSupplements &&
        category.divisibilityQuantity > 0)
        return price / category.divisibilityQuantity;
    return price;
}

QString catalogSearchKey(const QString &query, RoomOrderDisplayMode mode, const QList<catalog::CatalogCategory> &shown)
{
    // Holds what makes two searches differ, for example "catalog|piz|normal|a|b". Lowering the
    // query lets "Piz" and "piz" share a key, while another mode, category or category order gives
    // a new one.
    QStringList parts{QStringLiteral("catalog"), query.toLower(),
                      mode == RoomOrderDisplayMode::piece ? QStringLiteral("piece") : QStringLiteral("normal")};
    for (const auto &category : shown)
        parts.append(category.id);
    return parts.join(QLatin1Char('|'));
}

bool catalogSearchMatches(const catalog::CatalogCategory &category, const catalog::CatalogItem &item,
                          const QString &lowerQuery)
{
    if (!item.active || item.isDraftWithoutPrice)
        return false;
    if (item.name.toLower().contains(lowerQuery))
        return true;
    // Lets a query span the prefix and the name: "xl mar" finds "Margherita" in a category whose
    // prefix is "XL". Without a prefix the text merely begins with a space.
    const QString prefixed = category.categoryPrefix.value_or(QString()) + QLatin1Char(' ') + item.name;
    return prefixed.toLower().contains(lowerQuery);
}

void sortCatalogSearchResults(QList<CatalogSearchEntry> &entries, const QString &lowerQuery)
{
    // The sort is stable, so entries equal on all three criteria keep the order in which their
    // categories were read.
    std::stable_sort(entries.begin(), entries.end(), [&](const CatalogSearchEntry &a, const CatalogSearchEntry &b) {
        const bool aStarts = a.item.name.toLower().startsWith(lowerQuery);
        const bool bStarts = b.item.name.toLower().startsWith(lowerQuery);
        if (aStarts != bStarts)
            return aStarts;
        const int byCategory = QString::compare(a.category.name.toLower(), b.category.name.toLower());
        if (byCategory != 0)
            return byCategory < 0;
        return QString::compare(a.item.name.toLower(), b.item.name.toLower()) < 0;
    });
}

int swipeDelta(QPointF start, QPointF end)
{
    const QPointF d = end - start;
    // A move from x 200 to x 120 with 10 px of vertical drift gives -80 sideways, hence +1, the
    // next category. An exact diagonal counts as no swipe.
    if (std::abs(d.x()) < 48.0 || std::abs(d.x()) <= std::abs(d.y()))
        return 0;
    return d.x() >= 0 ? -1 : 1;
}

int adjacentCategoryIndex(const QList<catalog::CatalogCategory> &shown, const QString &selectedId, int delta)
{
    if (shown.isEmpty() || delta == 0)
        return -1;
    // An id that is not in the list is treated as the first category.
    int current = 0;
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i].id == selectedId)
            current = i;
    // On the first of four categories, -1 clamps back to 0 and gives -1 for no change, while +1
    // gives 1.
    const int target = std::clamp(current + delta, 0, int(shown.size()) - 1);
    return target == current ? -1 : target;
}

QString catalogEntryPriceText(const CatalogSearchEntry &entry, bool isPieceMode)
{
    // The price mode's word appears only when both prices are missing. An article with either
    // price shows the entry's own unitPrice, already divided for piece display where that applies.
    if (!entry.item.priceOnSite && !entry.item.priceTakeaway) {
        switch (entry.item.priceMode) {
        case catalog::CatalogPriceMode::random:
            return QStringLiteral("Prix a saisir");
        case catalog::CatalogPriceMode::zero:
            return QStringLiteral("Prix nul");
        case catalog::CatalogPriceMode::fixed:
            break;
        }
        return QStringLiteral("Prix fixe");
    }
    QString text = core::formatFixed(entry.unitPrice, 2) + QStringLiteral(" EUR");
    if (isPieceMode)
        text += QStringLiteral(" / piece");
    return text;
}

int catalogEntryNameFontSize(const QString &name, bool compact)
{
    // The limits are exclusive: a compact name of 30 characters gets 13, one of 31 gets 12.
    const auto length = name.trimmed().size();
    if (compact)
        return length > 30 ? 12 : length > 22 ? 13 : 14;
    return length > 38 ? 13 : length > 28 ? 14 : 15;
}

} // namespace ordering
