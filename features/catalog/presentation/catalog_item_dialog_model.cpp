#include "catalog_item_dialog_model.h"

#include "catalog_category_dialog_model.h"
#include "catalog_item_constitution_dialog_model.h"
#include "catalog_printer_settings.h"
#include "catalog_presentation_text.h"

#include "core/format/french_format.h"

#include <QQmlEngine>

#include <algorithm>

namespace catalog {

namespace {

QString priceText(const std::optional<double> &price)
{
    return price ? core::formatAmount(*price) : QString();
}

} // namespace

CatalogItemDialogModel::CatalogItemDialogModel(CatalogItemDialogInputs inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
    const auto &category = m_inputs.category;
    if (const auto &item = m_inputs.initialItem) {
        m_name = item->name;
        m_priceOnSiteText = priceText(item->priceOnSite);
        m_priceTakeawayText = priceText(item->priceTakeaway);
        m_selectedCategoryId = item->categoryId;
        m_priceMode = item->priceMode;
        m_inheritsCategoryVat = item->inheritsCategoryVat;
        m_selectedVatOnSite = item->vatOnSite;
        m_selectedVatTakeaway = item->vatTakeaway;
        m_inheritsCategoryPrinters = item->inheritsCategoryPrinters;
        m_selectedPrinterRoles = item->printerRoles;
        m_excludeFromSupplementsDivision = item->excludeFromSupplementsDivision;
        m_requiresMandatorySupplement = item->requiresMandatorySupplement;
        m_mandatorySupplementCategoryId = item->requiredSupplementCategoryId;
        m_constituents = item->constituents;
    } else {
        m_selectedCategoryId = category.id;
        m_priceMode = CatalogPriceMode::fixed;
        m_inheritsCategoryVat = true;
        m_selectedVatOnSite = category.vatOnSite;
        m_selectedVatTakeaway = category.vatTakeaway;
        m_inheritsCategoryPrinters = true;
        m_selectedPrinterRoles = category.printerRoles;
        m_excludeFromSupplementsDivision = false;
        m_requiresMandatorySupplement = false;
    }
    m_selectedPrinterRoles.removeDuplicates();
}

QString CatalogItemDialogModel::title() const
{
    return m_inputs.initialItem ? QStringLiteral("Modifier l'article") : QStringLiteral("Ajouter un article");
}

QString CatalogItemDialogModel::confirmText() const
{
    return m_inputs.initialItem ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter");
}

CatalogCategory CatalogItemDialogModel::selectedCategory() const
{
    for (const auto &category : m_inputs.offeredCategories) {
        if (category.id == m_selectedCategoryId)
            return category;
    }
    return m_inputs.category;
}

QVariantList CatalogItemDialogModel::categoryOptions() const
{
    QVariantList options;
    for (const auto &category : m_inputs.offeredCategories)
        options.append(QVariantMap{{QStringLiteral("id"), category.id}, {QStringLiteral("name"), category.name}});
    return options;
}

QString CatalogItemDialogModel::constitutionButtonText() const
{
    if (m_constituents.isEmpty())
        return QStringLiteral("Constitution");
    return QStringLiteral("Constitution (%1)").arg(m_constituents.size());
}

QStringList CatalogItemDialogModel::constituentNames() const
{
    QStringList names;
    for (const auto &constituent : m_constituents)
        names << constituent.name;
    return names;
}

QVariantList CatalogItemDialogModel::priceModeOptions() const
{
    QVariantList options;
    for (const auto mode : CatalogPriceMode::values) {
        options.append(QVariantMap{{QStringLiteral("value"), static_cast<int>(mode)},
                                   {QStringLiteral("label"), presentation::priceModeLabel(mode)}});
    }
    return options;
}

void CatalogItemDialogModel::setPriceMode(int mode)
{
    for (const auto value : CatalogPriceMode::values) {
        if (static_cast<int>(value) == mode && value != m_priceMode) {
            m_priceMode = value;
            emit changed();
        }
    }
}

QString CatalogItemDialogModel::priceOnSiteLabel() const
{
    return m_inputs.rules.samePriceOnSiteAndTakeaway ? QStringLiteral("Prix") : QStringLiteral("Prix sur place");
}

QString CatalogItemDialogModel::priceNote() const
{
    if (m_inputs.rules.samePriceOnSiteAndTakeaway)
        return QStringLiteral("Le prix emporte reprendra automatiquement le prix saisi.");
    if (m_inputs.rules.priceRequiredToSaveItem)
        return QStringLiteral("Le prix est obligatoire pour enregistrer cet article.");
    return QStringLiteral("Sans prix saisi, le produit sera enregistre comme brouillon archive.");
}

QString CatalogItemDialogModel::vatSubtitle() const
{
    const auto category = selectedCategory();
    return QStringLiteral("Sur place : ") + presentation::vatOptionLabel(category.vatOnSite)
        + QStringLiteral(" - Emporter : ") + presentation::vatOptionLabel(category.vatTakeaway);
}

QVariantList CatalogItemDialogModel::vatOptions() const
{
    return vatOptionList();
}

QString CatalogItemDialogModel::vatOnSiteLabel() const
{
    return m_inputs.rules.sameVatOnSiteAndTakeaway ? QStringLiteral("TVA produit")
                                                   : QStringLiteral("TVA sur place produit");
}

QString CatalogItemDialogModel::printerSubtitle() const
{
    const auto roles = selectedCategory().printerRoles;
    return roles.isEmpty() ? QStringLiteral("Aucune imprimante sur la categorie") : roles.join(QStringLiteral(" - "));
}

QVariantList CatalogItemDialogModel::printerOptions() const
{
    return printerRoleOptions(m_inputs.availableRoles, m_selectedPrinterRoles);
}

QVariantList CatalogItemDialogModel::supplementCategoryOptions() const
{
    QVariantList options;
    for (const auto &category : m_inputs.supplementCategories)
        options.append(QVariantMap{{QStringLiteral("id"), category.id}, {QStringLiteral("name"), category.name}});
    return options;
}

void CatalogItemDialogModel::setMandatorySupplementCategoryId(const QString &id)
{
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (m_mandatorySupplementCategoryId == next)
        return;
    m_mandatorySupplementCategoryId = next;
    emit changed();
}

void CatalogItemDialogModel::selectCategory(const QString &categoryId)
{
    if (categoryId.isEmpty() || categoryId == m_selectedCategoryId)
        return;
    CatalogCategory next = m_inputs.category;
    for (const auto &category : m_inputs.offeredCategories) {
        if (category.id == categoryId) {
            next = category;
            break;
        }
    }
    m_selectedCategoryId = next.id;
    if (m_inheritsCategoryVat) {
        m_selectedVatOnSite = next.vatOnSite;
        m_selectedVatTakeaway = next.vatTakeaway;
    }
    if (m_inheritsCategoryPrinters)
        m_selectedPrinterRoles = next.printerRoles;
    if (!next.isDivisibleInSupplements)
        m_excludeFromSupplementsDivision = false;
    emit changed();
}

void CatalogItemDialogModel::setRoleSelected(const QString &key, bool selected)
{
    if (setKeySelected(m_selectedPrinterRoles, key, selected))
        emit changed();
}

CatalogItemConstitutionDialogModel *CatalogItemDialogModel::createConstitutionDialog()
{
    auto *dialog = new CatalogItemConstitutionDialogModel(m_inputs.supplementGroups, m_constituents);
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    return dialog;
}

void CatalogItemDialogModel::applyConstitution(CatalogItemConstitutionDialogModel *dialog)
{
    if (!dialog)
        return;
    m_constituents = dialog->result();
    emit changed();
}

CatalogItemDialogResult CatalogItemDialogModel::result() const
{
    const auto &rules = m_inputs.rules;
    const bool fixed = m_priceMode == CatalogPriceMode::fixed;
    CatalogItemFormValues values;
    values.name = m_name.trimmed();
    values.priceMode = m_priceMode;
    if (fixed) {
        values.priceOnSite = core::parseDecimalInput(m_priceOnSiteText);
        values.priceTakeaway = core::parseDecimalInput(
            rules.samePriceOnSiteAndTakeaway ? m_priceOnSiteText : m_priceTakeawayText);
    }
    values.inheritsCategoryVat = m_inheritsCategoryVat;
    if (!m_inheritsCategoryVat) {
        values.vatOnSite = m_selectedVatOnSite;
        values.vatTakeaway = rules.sameVatOnSiteAndTakeaway ? m_selectedVatOnSite : m_selectedVatTakeaway;
    }
    values.inheritsCategoryPrinters = m_inheritsCategoryPrinters;
    if (!m_inheritsCategoryPrinters) {
        values.printerRoles = m_selectedPrinterRoles;
        std::sort(values.printerRoles.begin(), values.printerRoles.end());
    }
    const auto category = selectedCategory();
    values.excludeFromSupplementsDivision = category.isDivisibleInSupplements && m_excludeFromSupplementsDivision;
    values.requiresMandatorySupplement = rules.mandatorySupplementsEnabled && m_requiresMandatorySupplement;
    if (values.requiresMandatorySupplement)
        values.requiredSupplementCategoryId = m_mandatorySupplementCategoryId;
    if (rules.articleConstitutionEnabled)
        values.constituents = m_constituents;
    return {category.id, values};
}

} // namespace catalog
