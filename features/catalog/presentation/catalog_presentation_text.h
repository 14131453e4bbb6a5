#pragma once

#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"
#include "features/catalog/domain/catalog_status_filter.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Texts and list rules shared by the catalog administration pages.
namespace catalog::presentation {

// Label of the offered VAT option; "10 %" for any other rate.
QString vatOptionLabel(double rate);
// As the category card writes a rate: the option's label, else "7.0 %".
QString categoryTileVatLabel(double rate);
// "Prix aléatoire", "Prix nul", or "Salle : 12.50 € • Emporter : — €".
QString itemPriceLabel(const CatalogItem &item);
QString priceModeLabel(CatalogPriceMode mode);
// Each key replaced by its label (unknown keys unchanged), joined by separator.
QString printerRolesText(const QStringList &roles, const QMap<QString, QString> &labels, const QString &separator);

// What the category and article cards show.
QVariantMap categoryTileRow(const CatalogCategory &category, const QMap<QString, QString> &labels);
QVariantMap itemTileRow(const CatalogItem &item, const QMap<QString, QString> &labels);

// The search query: trimmed, lower case.
QString searchQuery(const QString &text);
// Status and text tests of the article list; printer keys are searched too.
QList<CatalogItem> filterItems(const QList<CatalogItem> &items, const QString &query, CatalogStatusFilter filter);

// Order after dragging the entry at from to position to (counted before removal);
// nothing when a position is out of range or the entry does not move.
template <typename T>
std::optional<QList<T>> movedList(QList<T> list, int from, int to)
{
    if (from < 0 || from >= list.size() || to < 0 || to > list.size())
        return std::nullopt;
    const int target = from < to ? to - 1 : to;
    if (target == from)
        return std::nullopt;
    list.move(from, target);
    return list;
}

} // namespace catalog::presentation
