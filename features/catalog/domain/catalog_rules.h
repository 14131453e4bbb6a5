#pragma once

#include "platform/docdb/value.h"

#include <QDateTime>

#include <optional>

namespace catalog {

// Restaurant-wide switches of the catalog: restaurants/{restaurantId}/settings/catalog_rules.
struct CatalogRules {
    bool samePriceOnSiteAndTakeaway = false;
    bool sameVatOnSiteAndTakeaway = false;
    bool priceRequiredToSaveItem = false;
    bool minimumSupplementPriceEnabled = false;
    double minimumSupplementPrice = 2.0; // euros, kept while the rule is off
    bool forceCategoryVatInheritance = false;
    bool forceCategoryPrinterInheritance = false;
    bool articleConstitutionEnabled = true;
    bool printConstituentsOnProductionTickets = false;
    bool mandatorySupplementsEnabled = true;
    bool pieceSaleOrderingEnabled = true;
    bool autoClosePaidOrdersToCashRegister = true;

    struct Changes {
        std::optional<bool> samePriceOnSiteAndTakeaway{};
        std::optional<bool> sameVatOnSiteAndTakeaway{};
        std::optional<bool> priceRequiredToSaveItem{};
        std::optional<bool> minimumSupplementPriceEnabled{};
        std::optional<double> minimumSupplementPrice{};
        std::optional<bool> forceCategoryVatInheritance{};
        std::optional<bool> forceCategoryPrinterInheritance{};
        std::optional<bool> articleConstitutionEnabled{};
        std::optional<bool> printConstituentsOnProductionTickets{};
        std::optional<bool> mandatorySupplementsEnabled{};
        std::optional<bool> pieceSaleOrderingEnabled{};
        std::optional<bool> autoClosePaidOrdersToCashRegister{};
    };

    static const CatalogRules defaults;

    // A missing document (nullopt) or an empty map gives the defaults. Throws
    // CatalogReadError when minimumSupplementPrice holds something else than a number.
    static CatalogRules fromMap(const std::optional<docdb::Map> &map);
    // The grouped document, stamped with the given local time.
    docdb::Map toMap(const QDateTime &updatedAt = QDateTime::currentDateTime()) const;
    CatalogRules copyWith(const Changes &changes) const;

    friend bool operator==(const CatalogRules &, const CatalogRules &) = default;
};

inline const CatalogRules CatalogRules::defaults{};

} // namespace catalog
