#pragma once

#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"
#include "features/catalog/domain/catalog_rules.h"
#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QString>

#include <optional>

namespace ordering {

// "categoryId::itemId::price", the price with two decimals, 0 when included in the base price.
QString supplementKey(const orders::RoomSelectedSupplement &supplement);

struct SupplementCount {
    QString key;
    int count = 0;
    orders::RoomSelectedSupplement supplement;
};
// By key, in order of first appearance.
QList<SupplementCount> supplementCounts(const QList<orders::RoomSelectedSupplement> &supplements);
bool sameSupplements(const QList<orders::RoomSelectedSupplement> &a, const QList<orders::RoomSelectedSupplement> &b);

double resolveSupplementUnitPrice(const catalog::CatalogCategory &category, const catalog::CatalogItem &item,
                                  const std::optional<catalog::CatalogRules> &rules, orders::RoomOrderSaleMode saleMode);
// Active supplement or divisible categories, and their active priced articles not excluded.
bool offersSupplements(const catalog::CatalogCategory &category);
bool isOfferedSupplement(const catalog::CatalogItem &item);
orders::RoomSelectedSupplement supplementOption(const catalog::CatalogCategory &category, const catalog::CatalogItem &item,
                                        double unitPrice);

// The copies that replace a pending line: the articles left with their old supplements,
// then those given the new ones. Ids are drawn when they are added.
QList<orders::RoomOrderLine> replacedPendingLines(const orders::RoomOrderLine &line, const QList<orders::RoomSelectedSupplement> &result,
                                          qint64 applyQuantity);
// The correction lines of a sent line: one adding, one removing supplements, as needed.
QList<orders::RoomOrderLine> supplementAdjustmentLines(const orders::RoomOrderLine &line, const QList<orders::RoomSelectedSupplement> &result,
                                               qint64 applyQuantity);

} // namespace ordering
