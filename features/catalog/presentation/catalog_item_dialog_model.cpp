/*
 * Holds the state of the article form and turns it into the values that are stored. The form
 * itself keeps the name, the category and the constituents, while four section objects keep
 * prices, VAT, printers and supplements, all reading the same inputs through a reference to the
 * form. Choosing a category passes it to the sections that depend on it before one changed()
 * redraws everything. Edits stay in these objects until result() collects them, each section
 * writing its own part and leaving out what a rule or an inheritance switch makes irrelevant.
 */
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

// A missing price becomes an empty field rather than a zero, so it stays missing when the text is
// parsed again.
QString priceText(const std::optional<double> &price)
{
    return price ? core::formatAmount(*price) : QString();
}

// The choices of a category combo box: id and name.
kit::MapRowsModel *newCategoryChoices(const QList<CatalogCategory> &categories, QObject *parent)
{
    QVariantList options;
    for (const auto &category : categories)
        options.append(QVariantMap{{QStringLiteral("id"), category.id}, {QStringLiteral("name"), category.name}});
    auto *rows = newChoices({"name"}, parent);
    showChoices(*rows, options, QStringLiteral("id"));
    return rows;
}

} // namespace

// The category choices are built from m_inputs, as the parameter has already been moved from. The
// sections are members declared after m_inputs, so their constructors can read inputs(), but they
// run before this body: the selected category is not set yet, and they start from
// inputs().category instead of selectedCategory().
CatalogItemDialogModel::CatalogItemDialogModel(CatalogItemDialogInputs inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_categoryOptions(newCategoryChoices(m_inputs.offeredCategories, this))
{
    if (const auto &item = m_inputs.initialItem) {
        m_name = item->name;
        m_selectedCategoryId = item->categoryId;
        m_constituents = item->constituents;
    } else {
        m_selectedCategoryId = m_inputs.category.id;
    }
    // What follows the category (the subtitles, the exclusion switch) is redrawn with it.
    connect(this, &CatalogItemDialogModel::changed, &m_price, &ItemPriceFields::changed);
    // The relay runs one way: a section's own changed() does not reach the form, so there is no
    // signal loop.
    connect(this, &CatalogItemDialogModel::changed, &m_vat, &ItemVatFields::changed);
    connect(this, &CatalogItemDialogModel::changed, &m_printers, &ItemPrinterFields::changed);
    connect(this, &CatalogItemDialogModel::changed, &m_supplements, &ItemSupplementFields::changed);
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
    // An id that is not among the offered categories, such as that of an edited article whose
    // category is not offered, resolves to the page's category.
    for (const auto &category : m_inputs.offeredCategories) {
        if (category.id == m_selectedCategoryId)
            return category;
    }
    return m_inputs.category;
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

void CatalogItemDialogModel::selectCategory(const QString &categoryId)
{
    // Picking the current category again must not reach the sections, where it would overwrite
    // nothing useful yet still redraw the form.
    if (categoryId.isEmpty() || categoryId == m_selectedCategoryId)
        return;
    // The search starts from the page's category, so an unknown id selects that one; next.id is
    // stored below instead of the id received.
    CatalogCategory next = m_inputs.category;
    for (const auto &category : m_inputs.offeredCategories) {
        if (category.id == categoryId) {
            next = category;
            break;
        }
    }
    m_selectedCategoryId = next.id;
    // The sections take the new category before changed() is emitted, because the signal makes
    // bindings read them again. Prices do not depend on the category, so that section is not told.
    m_vat.categoryChosen(next);
    m_printers.categoryChosen(next);
    m_supplements.categoryChosen(next);
    emit changed();
}

CatalogItemConstitutionDialogModel *CatalogItemDialogModel::createConstitutionDialog()
{
    // The dialog gets the current constituents to start from and no parent. With JavaScript
    // ownership the QML engine may collect it once nothing in QML refers to it, so no pointer to
    // it is kept here.
    auto *dialog = new CatalogItemConstitutionDialogModel(m_inputs.supplementGroups, m_constituents);
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    return dialog;
}

void CatalogItemDialogModel::applyConstitution(CatalogItemConstitutionDialogModel *dialog)
{
    if (!dialog)
        return;
    // Replaces the whole list instead of merging, so constituents deselected in the dialog
    // disappear here too. The form changes only through this call; a dialog that is dropped leaves
    // it as it was.
    m_constituents = dialog->result();
    emit changed();
}

CatalogItemDialogResult CatalogItemDialogModel::result() const
{
    CatalogItemFormValues values;
    values.name = m_name.trimmed();
    m_price.fill(values);
    m_vat.fill(values);
    m_printers.fill(values);
    // Resolved once, so that the supplement rules and the returned id refer to the same category,
    // even when the selected id had to fall back.
    const auto category = selectedCategory();
    m_supplements.fill(values, category);
    // With the rule off, constituents of an edited article stay in the form but are not put into
    // the values.
    if (m_inputs.rules.articleConstitutionEnabled)
        values.constituents = m_constituents;
    return {category.id, values};
}

ItemPriceFields::ItemPriceFields(CatalogItemDialogModel &form)
    : QObject(&form), m_form(form), m_modeOptions(newChoices({"value", "label"}, this))
{
    QVariantList options;
    for (const auto mode : CatalogPriceMode::values) {
        options.append(QVariantMap{{QStringLiteral("value"), static_cast<int>(mode)},
                                   {QStringLiteral("label"), presentation::priceModeLabel(mode)}});
    }
    showChoices(*m_modeOptions, options, QStringLiteral("value"));
    if (const auto &item = form.inputs().initialItem) {
        m_mode = item->priceMode;
        m_onSiteText = priceText(item->priceOnSite);
        m_takeawayText = priceText(item->priceTakeaway);
    }
}

void ItemPriceFields::setMode(int mode)
{
    // Only numbers matching a known mode are accepted; any other number leaves the mode alone.
    // Choosing the current mode emits nothing.
    for (const auto value : CatalogPriceMode::values) {
        if (static_cast<int>(value) == mode && value != m_mode) {
            m_mode = value;
            emit changed();
        }
    }
}

QString ItemPriceFields::onSiteLabel() const
{
    return m_form.inputs().rules.samePriceOnSiteAndTakeaway ? QStringLiteral("Prix") : QStringLiteral("Prix sur place");
}

bool ItemPriceFields::showTakeaway() const
{
    return shown() && !m_form.inputs().rules.samePriceOnSiteAndTakeaway;
}

QString ItemPriceFields::note() const
{
    const auto &rules = m_form.inputs().rules;
    // The shared-price note comes first, so it hides the note on the required price when both
    // rules are on.
    if (rules.samePriceOnSiteAndTakeaway)
        return QStringLiteral("Le prix emporte reprendra automatiquement le prix saisi.");
    if (rules.priceRequiredToSaveItem)
        return QStringLiteral("Le prix est obligatoire pour enregistrer cet article.");
    return QStringLiteral("Sans prix saisi, le produit sera enregistre comme brouillon archive.");
}

void ItemPriceFields::fill(CatalogItemFormValues &values) const
{
    values.priceMode = m_mode;
    // Outside the fixed mode both prices are left unset, but the typed texts remain, so going back
    // to the fixed mode brings them back.
    if (!shown())
        return;
    values.priceOnSite = core::parseDecimalInput(m_onSiteText);
    // Under the shared-price rule the takeaway field is hidden and its text may be stale. With 4
    // typed on site and an old 5 for takeaway, both prices become 4.
    values.priceTakeaway = core::parseDecimalInput(
        m_form.inputs().rules.samePriceOnSiteAndTakeaway ? m_onSiteText : m_takeawayText);
}

ItemVatFields::ItemVatFields(CatalogItemDialogModel &form)
    : QObject(&form), m_form(form), m_options(newVatChoices(this))
{
    if (const auto &item = form.inputs().initialItem) {
        m_inherits = item->inheritsCategoryVat;
        m_onSite = item->vatOnSite;
        m_takeaway = item->vatTakeaway;
    } else {
        // A new article starts with the page category's rates, so switching inheritance off shows
        // these rates instead of zeros.
        m_onSite = form.inputs().category.vatOnSite;
        m_takeaway = form.inputs().category.vatTakeaway;
    }
}

QString ItemVatFields::subtitle() const
{
    // Shows the rates of the selected category, not those held by this section, which may be the
    // article's own.
    const auto category = m_form.selectedCategory();
    return QStringLiteral("Sur place : ") + presentation::vatOptionLabel(category.vatOnSite)
        + QStringLiteral(" - Emporter : ") + presentation::vatOptionLabel(category.vatTakeaway);
}

QString ItemVatFields::onSiteLabel() const
{
    return m_form.inputs().rules.sameVatOnSiteAndTakeaway ? QStringLiteral("TVA produit")
                                                          : QStringLiteral("TVA sur place produit");
}

bool ItemVatFields::showTakeaway() const
{
    return !m_inherits && !m_form.inputs().rules.sameVatOnSiteAndTakeaway;
}

void ItemVatFields::categoryChosen(const CatalogCategory &category)
{
    // Rates chosen for the article itself survive a change of category. No signal is needed here,
    // since selectCategory() emits the form's changed() afterwards.
    if (!m_inherits)
        return;
    m_onSite = category.vatOnSite;
    m_takeaway = category.vatTakeaway;
}

void ItemVatFields::fill(CatalogItemFormValues &values) const
{
    values.inheritsCategoryVat = m_inherits;
    // An inheriting article hands over only the flag; its rates stay unset in the values.
    if (m_inherits)
        return;
    values.vatOnSite = m_onSite;
    // With one rate for both uses, the hidden takeaway rate is ignored: 10 on site and 5.5 left in
    // takeaway give 10 for both.
    values.vatTakeaway = m_form.inputs().rules.sameVatOnSiteAndTakeaway ? m_onSite : m_takeaway;
}

ItemPrinterFields::ItemPrinterFields(CatalogItemDialogModel &form)
    : QObject(&form), m_form(form), m_options(newChoices({"key", "label", "checked"}, this))
{
    if (const auto &item = form.inputs().initialItem) {
        m_inherits = item->inheritsCategoryPrinters;
        m_roles = item->printerRoles;
    } else {
        m_roles = form.inputs().category.printerRoles;
    }
    // Each role is kept once, so that unticking it does not leave a second copy selected.
    m_roles.removeDuplicates();
    showOptions();
}

QString ItemPrinterFields::subtitle() const
{
    const auto roles = m_form.selectedCategory().printerRoles;
    return roles.isEmpty() ? QStringLiteral("Aucune imprimante sur la categorie") : roles.join(QStringLiteral(" - "));
}

void ItemPrinterFields::showOptions()
{
    // The ticks are part of the rows, so this has to run after each change of m_roles or the list
    // shows the old selection.
    showChoices(*m_options, printerRoleOptions(m_form.inputs().availableRoles, m_roles), QStringLiteral("key"));
}

void ItemPrinterFields::setRoleSelected(const QString &key, bool selected)
{
    // A call that changes nothing stops here, without rebuilding the rows or emitting a signal.
    if (!setKeySelected(m_roles, key, selected))
        return;
    showOptions();
    emit changed();
}

void ItemPrinterFields::categoryChosen(const CatalogCategory &category)
{
    if (!m_inherits)
        return;
    m_roles = category.printerRoles;
    showOptions();
}

void ItemPrinterFields::fill(CatalogItemFormValues &values) const
{
    values.inheritsCategoryPrinters = m_inherits;
    if (m_inherits)
        return;
    values.printerRoles = m_roles;
    // Sorts the copy in the values, so the result does not depend on the order of ticking: ticking
    // b then a gives a, b. m_roles keeps its order.
    std::sort(values.printerRoles.begin(), values.printerRoles.end());
}

ItemSupplementFields::ItemSupplementFields(CatalogItemDialogModel &form)
    : QObject(&form), m_form(form), m_categoryOptions(newCategoryChoices(form.inputs().supplementCategories, this))
{
    if (const auto &item = form.inputs().initialItem) {
        m_excludeFromDivision = item->excludeFromSupplementsDivision;
        m_requiresMandatory = item->requiresMandatorySupplement;
        m_mandatoryCategoryId = item->requiredSupplementCategoryId;
    }
}

bool ItemSupplementFields::showExcludeSwitch() const
{
    return m_form.selectedCategory().isDivisibleInSupplements;
}

bool ItemSupplementFields::mandatoryEnabled() const
{
    return m_form.inputs().rules.mandatorySupplementsEnabled;
}

void ItemSupplementFields::setMandatoryCategoryId(const QString &id)
{
    // The empty id coming from QML stands for no category and is stored as nullopt, which keeps
    // the comparison below from seeing a difference between the two.
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (m_mandatoryCategoryId == next)
        return;
    m_mandatoryCategoryId = next;
    emit changed();
}

void ItemSupplementFields::categoryChosen(const CatalogCategory &category)
{
    // The switch is hidden for such a category, so its setting is dropped; returning to a
    // divisible category starts with it off.
    if (!category.isDivisibleInSupplements)
        m_excludeFromDivision = false;
}

void ItemSupplementFields::fill(CatalogItemFormValues &values, const CatalogCategory &category) const
{
    // The category is checked again because an edited article may load the flag under a category
    // that is not divisible, without categoryChosen() ever running.
    values.excludeFromSupplementsDivision = category.isDivisibleInSupplements && m_excludeFromDivision;
    values.requiresMandatorySupplement = mandatoryEnabled() && m_requiresMandatory;
    // The category id goes along only with an active requirement. It may still be unset here, as
    // the form does not check its values.
    if (values.requiresMandatorySupplement)
        values.requiredSupplementCategoryId = m_mandatoryCategoryId;
}

} // namespace catalog
