/*
 * Plain values passed from the two catalog forms to the controller; nothing here checks or
 * converts them. The initialisers give a field that a form leaves untouched a defined value.
 */
#pragma once

#include "features/catalog/domain/catalog_item_constituent.h"
#include "features/catalog/domain/catalog_price_mode.h"
#include "features/catalog/domain/catalog_vat_option.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace catalog {

// What the category form hands to the controller.
struct CatalogCategoryFormValues {
    QString name;
    double vatOnSite = CatalogVatOption::defaultRate;
    double vatTakeaway = CatalogVatOption::defaultRate;
    QStringList printerRoles{};
    bool allowsNoPrinter = false;
    bool isSupplementCategory = false;
    bool isDivisibleInSupplements = false;
    bool pieceSaleEnabled = false;
    // One by default, not zero, so an untouched form describes an undivided category.
    int divisibilityQuantity = 1;
    QString categoryPrefix{};
    QString pieceSalePrefix{};
};

// What the article form hands to the controller.
struct CatalogItemFormValues {
    QString name;
    CatalogPriceMode priceMode = CatalogPriceMode::fixed;
    // Empty means that no price was given, which stays distinct from a price of 0.
    std::optional<double> priceOnSite{};
    std::optional<double> priceTakeaway{};
    std::optional<double> vatOnSite{};
    std::optional<double> vatTakeaway{};
    // Both inherit flags start on, in step with the article's own rates and printer list, which
    // start empty.
    bool inheritsCategoryVat = true;
    bool inheritsCategoryPrinters = true;
    QStringList printerRoles{};
    bool excludeFromSupplementsDivision = false;
    bool requiresMandatorySupplement = false;
    std::optional<QString> requiredSupplementCategoryId{};
    QList<CatalogItemConstituent> constituents{};
};

} // namespace catalog
