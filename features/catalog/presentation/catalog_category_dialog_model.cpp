/*
 * Holds the editable values of the category form and builds the choice lists that forms show. The
 * constructor copies the initial category, or the defaults for a new one, into members that QML
 * edits directly; result() turns them into trimmed and parsed values. The selected roles live in a
 * list of keys, and the printer rows are only a view of it, so they must be rebuilt after each
 * change to the selection.
 */
#include "catalog_category_dialog_model.h"

#include "catalog_printer_settings.h"

#include "features/catalog/domain/catalog_vat_option.h"

#include <algorithm>

namespace catalog {

kit::MapRowsModel *newChoices(const QByteArrayList &fields, QObject *parent)
{
    return new kit::MapRowsModel(fields, parent);
}

// Copies the field named by key into "id" as text: with key "label", a row labelled X gets the id
// X. A row that lacks the field gets an empty id.
void showChoices(kit::MapRowsModel &rows, const QVariantList &choices, const QString &key)
{
    QVariantList keyed;
    keyed.reserve(choices.size());
    for (const QVariant &choice : choices) {
        QVariantMap row = choice.toMap();
        row.insert(QStringLiteral("id"), row.value(key).toString());
        keyed.append(row);
    }
    rows.setRows(keyed);
}

kit::MapRowsModel *newVatChoices(QObject *parent)
{
    QVariantList options;
    for (const auto &option : CatalogVatOption::options)
        options.append(QVariantMap{{QStringLiteral("value"), option.value}, {QStringLiteral("label"), option.label}});
    auto *rows = newChoices({"value", "label"}, parent);
    showChoices(*rows, options, QStringLiteral("label"));
    return rows;
}

// Only available roles get a row. A selected key whose role is not available is not shown, yet it
// stays in the selection and in the result.
QVariantList printerRoleOptions(const QList<PrinterRole> &roles, const QStringList &selected)
{
    QVariantList options;
    for (const auto role : roles) {
        const QString key = role.storageValue();
        options.append(QVariantMap{{QStringLiteral("key"), key},
                                   {QStringLiteral("label"), defaultPrinterLabel(role)},
                                   {QStringLiteral("checked"), selected.contains(key)}});
    }
    return options;
}

bool setKeySelected(QStringList &selection, const QString &key, bool selected)
{
    // Returning early when the state already matches also keeps keys unique, since append runs
    // only for an absent key.
    if (selected == selection.contains(key))
        return false;
    if (selected)
        selection.append(key);
    else
        selection.removeAll(key);
    return true;
}

CatalogCategoryDialogModel::CatalogCategoryDialogModel(QList<PrinterRole> availableRoles,
                                                       std::optional<CatalogCategory> initialCategory, QObject *parent)
    : QObject(parent), m_availableRoles(std::move(availableRoles)), m_initial(std::move(initialCategory)),
      m_vatOptions(newVatChoices(this)), m_printerOptions(newChoices({"key", "label", "checked"}, this))
{
    // For a new category this is a default object, but most fields below test m_initial, so that
    // the form's own defaults apply: quantity 1, the default VAT rate, no roles and every option
    // off.
    const CatalogCategory start = m_initial.value_or(CatalogCategory{});
    m_name = m_initial ? start.name : QString();
    m_categoryPrefix = start.categoryPrefix.value_or(QString());
    m_divisibilityText = QString::number(m_initial ? start.divisibilityQuantity : 1);
    m_pieceSalePrefix = start.pieceSalePrefix.value_or(QString());
    m_vatOnSite = m_initial ? start.vatOnSite : CatalogVatOption::defaultRate;
    m_vatTakeaway = m_initial ? start.vatTakeaway : CatalogVatOption::defaultRate;
    m_selectedPrinterRoles = m_initial ? start.printerRoles : QStringList();
    // Stored roles could repeat; from here on each key is held once, as setKeySelected expects.
    m_selectedPrinterRoles.removeDuplicates();
    m_allowsNoPrinter = m_initial && start.allowsNoPrinter;
    m_isSupplementCategory = m_initial && start.isSupplementCategory;
    m_isDivisibleInSupplements = m_initial && start.isDivisibleInSupplements;
    m_pieceSaleEnabled = m_initial && start.pieceSaleEnabled;
    showChoices(*m_printerOptions, printerRoleOptions(m_availableRoles, m_selectedPrinterRoles), QStringLiteral("key"));
}

QString CatalogCategoryDialogModel::title() const
{
    return editing() ? QStringLiteral("Modifier la catégorie") : QStringLiteral("Ajouter une catégorie");
}

QString CatalogCategoryDialogModel::confirmText() const
{
    return editing() ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter");
}

void CatalogCategoryDialogModel::setRoleSelected(const QString &key, bool selected)
{
    if (!setKeySelected(m_selectedPrinterRoles, key, selected))
        return;
    // The rows are rebuilt before changed is emitted, so listeners find the new check marks.
    showChoices(*m_printerOptions, printerRoleOptions(m_availableRoles, m_selectedPrinterRoles), QStringLiteral("key"));
    emit changed();
}

CatalogCategoryDialogResult CatalogCategoryDialogModel::result() const
{
    QStringList roles;
    // Allowing no printer empties the roles in the result only. The selection itself is kept, so
    // turning the option off again brings it back.
    if (!m_allowsNoPrinter) {
        roles = m_selectedPrinterRoles;
        // Sorted so that the result does not depend on the order in which roles were ticked.
        std::sort(roles.begin(), roles.end());
    }
    bool whole = false;
    // " 3 " gives 3, while an empty text or "2,5" fails to parse and becomes 1 below. Zero and
    // negative numbers do parse and are passed on as they are.
    const int quantity = m_divisibilityText.trimmed().toInt(&whole);
    return {
        .name = m_name.trimmed(),
        .vatOnSite = m_vatOnSite,
        .vatTakeaway = m_vatTakeaway,
        .printerRoles = roles,
        .allowsNoPrinter = m_allowsNoPrinter,
        .isSupplementCategory = m_isSupplementCategory,
        .isDivisibleInSupplements = m_isDivisibleInSupplements,
        .pieceSaleEnabled = m_pieceSaleEnabled,
        .divisibilityQuantity = whole ? quantity : 1,
        .categoryPrefix = m_categoryPrefix.trimmed(),
        .pieceSalePrefix = m_pieceSalePrefix.trimmed(),
    };
}

} // namespace catalog
