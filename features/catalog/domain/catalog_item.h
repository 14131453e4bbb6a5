#pragma once

#include "catalog_item_constituent.h"
#include "catalog_price_mode.h"
#include "catalog_vat_option.h"

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace catalog {

// An article: restaurants/{restaurantId}/catalog_categories/{categoryId}/items/{id}.
// Inherited VAT rates and printer roles are stored copies, resolved when saved.
struct CatalogItem {
    QString id; // the document id, not stored inside the document; kept on a move
    QString categoryId;
    QString name;
    CatalogPriceMode priceMode;
    std::optional<double> priceOnSite;
    std::optional<double> priceTakeaway;
    double vatOnSite = CatalogVatOption::defaultRate;
    double vatTakeaway = CatalogVatOption::defaultRate;
    QStringList printerRoles;
    bool inheritsCategoryVat = true;
    bool inheritsCategoryPrinters = true;
    bool isDraftWithoutPrice = false;
    bool excludeFromSupplementsDivision = false;
    bool requiresMandatorySupplement = false;
    std::optional<QString> requiredSupplementCategoryId;
    QList<CatalogItemConstituent> constituents;
    int displayOrder = 0;
    bool hasCustomOrder = false;
    bool active = true;
    bool isDeleted = false;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;

    // Fields left empty keep their value; a clear flag wins over a value given
    // for the same field. deletedAt and deletedBy can only be cleared.
    struct Changes {
        std::optional<QString> id{};
        std::optional<QString> categoryId{};
        std::optional<QString> name{};
        std::optional<CatalogPriceMode> priceMode{};
        std::optional<double> priceOnSite{};
        std::optional<double> priceTakeaway{};
        std::optional<double> vatOnSite{};
        std::optional<double> vatTakeaway{};
        std::optional<QStringList> printerRoles{};
        std::optional<bool> inheritsCategoryVat{};
        std::optional<bool> inheritsCategoryPrinters{};
        std::optional<bool> isDraftWithoutPrice{};
        std::optional<bool> excludeFromSupplementsDivision{};
        std::optional<bool> requiresMandatorySupplement{};
        std::optional<QString> requiredSupplementCategoryId{};
        std::optional<QList<CatalogItemConstituent>> constituents{};
        std::optional<int> displayOrder{};
        std::optional<bool> hasCustomOrder{};
        std::optional<bool> active{};
        std::optional<bool> isDeleted{};
        std::optional<QDateTime> createdAt{};
        std::optional<QDateTime> updatedAt{};
        bool clearPriceOnSite = false;
        bool clearPriceTakeaway = false;
        bool clearRequiredSupplementCategoryId = false;
        bool clearDeletedAt = false;
        bool clearDeletedBy = false;
    };

    // Throws CatalogReadError when a numeric or list key holds another type.
    static CatalogItem fromMap(const QString &id, const docdb::Map &map);
    // Every key of the document, absent values as null.
    docdb::Map toMap() const;
    CatalogItem copyWith(const Changes &changes) const;

    friend bool operator==(const CatalogItem &, const CatalogItem &) = default;
};

} // namespace catalog
