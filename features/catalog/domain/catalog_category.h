#pragma once

#include "catalog_vat_option.h"

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace catalog {

// A category of the catalog: restaurants/{restaurantId}/catalog_categories/{id}.
struct CatalogCategory {
    QString id; // the document id, not stored inside the document
    QString name;
    double vatOnSite = CatalogVatOption::defaultRate;
    double vatTakeaway = CatalogVatOption::defaultRate;
    QStringList printerRoles;
    bool allowsNoPrinter = false;
    bool isSupplementCategory = false;
    bool isDivisibleInSupplements = false;
    bool pieceSaleEnabled = false;
    int divisibilityQuantity = 1;
    int displayOrder = 0;
    bool hasCustomOrder = false;
    bool active = true;
    bool isDeleted = false;
    std::optional<QString> categoryPrefix;
    std::optional<QString> pieceSalePrefix;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;

    // Fields left empty keep their value. Prefixes are cleared by passing "";
    // deletedAt and deletedBy can only be cleared.
    struct Changes {
        std::optional<QString> id{};
        std::optional<QString> name{};
        std::optional<double> vatOnSite{};
        std::optional<double> vatTakeaway{};
        std::optional<QStringList> printerRoles{};
        std::optional<bool> allowsNoPrinter{};
        std::optional<bool> isSupplementCategory{};
        std::optional<bool> isDivisibleInSupplements{};
        std::optional<bool> pieceSaleEnabled{};
        std::optional<int> divisibilityQuantity{};
        std::optional<int> displayOrder{};
        std::optional<bool> hasCustomOrder{};
        std::optional<bool> active{};
        std::optional<bool> isDeleted{};
        std::optional<QString> categoryPrefix{};
        std::optional<QString> pieceSalePrefix{};
        std::optional<QDateTime> createdAt{};
        std::optional<QDateTime> updatedAt{};
        bool clearDeletedAt = false;
        bool clearDeletedBy = false;
    };

    // Throws CatalogReadError when a numeric or list key holds another type.
    static CatalogCategory fromMap(const QString &id, const docdb::Map &map);
    // Every key of the document, absent values as null.
    docdb::Map toMap() const;
    CatalogCategory copyWith(const Changes &changes) const;

    friend bool operator==(const CatalogCategory &, const CatalogCategory &) = default;
};

} // namespace catalog
