#pragma once

#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"
#include "features/catalog/domain/catalog_rules.h"
#include "features/orders/domain/line_enums.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace ordering {

enum class RoomOrderDisplayMode { normal, piece };

// One article as the picker shows it; the price is fixed when the entry is made.
struct CatalogSearchEntry {
    catalog::CatalogCategory category{};
    catalog::CatalogItem item{};
    double unitPrice = 0.0;

    QString displayNameForSelection(bool isPieceMode) const;
};

struct ShownCategories {
    QList<catalog::CatalogCategory> categories;
    bool pieceDisplayAvailable = false;
    // The mode after falling back to normal when piece display is not available.
    RoomOrderDisplayMode displayMode = RoomOrderDisplayMode::normal;
};

bool isSoldByThePiece(const catalog::CatalogCategory &category);
ShownCategories shownCatalogCategories(const QList<catalog::CatalogCategory> &all, const catalog::CatalogRules &rules,
                                       RoomOrderDisplayMode requested);
// The selected id, else the last chosen one, else the first shown; empty without categories.
QString resolveSelectedCategory(const QList<catalog::CatalogCategory> &shown, const std::optional<QString> &selected,
                                const std::optional<QString> &lastChosen);
// Articles shown on cards: active and not drafts without price, in the given order.
QList<catalog::CatalogItem> visibleCatalogItems(const QList<catalog::CatalogItem> &items);

double saleModePrice(const catalog::CatalogItem &item, orders::RoomOrderSaleMode saleMode);
double resolveUnitPrice(const catalog::CatalogCategory &category, const catalog::CatalogItem &item,
                        orders::RoomOrderSaleMode saleMode, RoomOrderDisplayMode displayMode);

QString catalogSearchKey(const QString &query, RoomOrderDisplayMode mode, const QList<catalog::CatalogCategory> &shown);
bool catalogSearchMatches(const catalog::CatalogCategory &category, const catalog::CatalogItem &item,
                          const QString &lowerQuery);
// Names starting with the query first, then by category name, then by article name.
void sortCatalogSearchResults(QList<CatalogSearchEntry> &entries, const QString &lowerQuery);

// -1 previous, +1 next, 0 nothing: at least 48 px sideways and more sideways than down.
int swipeDelta(QPointF start, QPointF end);
// The index to select after a swipe, clamped to both ends; -1 when nothing changes.
int adjacentCategoryIndex(const QList<catalog::CatalogCategory> &shown, const QString &selectedId, int delta);

// "12.50 EUR", " / piece" in piece display; the price mode's word without any price.
QString catalogEntryPriceText(const CatalogSearchEntry &entry, bool isPieceMode);
// Point size of the card's name by the length of the trimmed name.
int catalogEntryNameFontSize(const QString &name, bool compact);

} // namespace ordering
