/*
 * Turns catalog values into the French texts and the row maps that the tiles show, and holds the
 * search shared by item lists. The functions keep no state: the tile rows are put together from
 * the smaller label functions, with printer names looked up in a map given by the caller. A search
 * text goes through searchQuery() before it reaches filterItems().
 */
#include "catalog_presentation_text.h"

#include "core/format/french_format.h"
#include "features/catalog/domain/catalog_vat_option.h"

namespace catalog::presentation {

QString vatOptionLabel(double rate)
{
    return CatalogVatOption::fromValue(rate).label;
}

QString categoryTileVatLabel(double rate)
{
    // Only an exact match takes an option's label. Any other rate is written out with one decimal,
    // so the tile still shows the real number.
    for (const auto &option : CatalogVatOption::options) {
        if (option.value == rate)
            return option.label;
    }
    return core::formatFixed(rate, 1) + QStringLiteral(" %");
}

QString priceModeLabel(CatalogPriceMode mode)
{
    switch (mode) {
    case CatalogPriceMode::fixed: return QStringLiteral("Prix fixe");
    case CatalogPriceMode::zero: return QStringLiteral("Prix nul");
    case CatalogPriceMode::random: return QStringLiteral("Prix aléatoire");
    }
    // Reached only by a value outside the listed modes. Without a default case, the compiler can
    // warn when a new mode is not handled.
    return {};
}

QString itemPriceLabel(const CatalogItem &item)
{
    // Amounts are shown for a fixed price only; the other modes show their name instead.
    if (item.priceMode != CatalogPriceMode::fixed)
        return priceModeLabel(item.priceMode);
    const auto price = [](const std::optional<double> &value) {
        // A missing amount shows a dash, which keeps it apart from a price of zero.
        return value ? core::formatAmount(*value) : QStringLiteral("—");
    };
    return QStringLiteral("Salle : ") + price(item.priceOnSite) + QStringLiteral(" € • Emporter : ")
        + price(item.priceTakeaway) + QStringLiteral(" €");
}

QString printerRolesText(const QStringList &roles, const QMap<QString, QString> &labels, const QString &separator)
{
    QStringList texts;
    // A role without a label appears under its own key instead of vanishing from the text.
    for (const auto &role : roles)
        texts << labels.value(role, role);
    return texts.join(separator);
}

QVariantMap categoryTileRow(const CatalogCategory &category, const QMap<QString, QString> &labels)
{
    return {
        {QStringLiteral("id"), category.id},
        {QStringLiteral("name"), category.name},
        {QStringLiteral("active"), category.active},
        {QStringLiteral("vatText"), QStringLiteral("Salle : ") + categoryTileVatLabel(category.vatOnSite)
                                        + QStringLiteral(" • Emporter : ") + categoryTileVatLabel(category.vatTakeaway)},
        {QStringLiteral("printersText"),
         QStringLiteral("Imprimantes : ") + printerRolesText(category.printerRoles, labels, QStringLiteral(" • "))},
        {QStringLiteral("toggleLabel"), category.active ? QStringLiteral("Archiver") : QStringLiteral("Réactiver")},
    };
}

QVariantMap itemTileRow(const CatalogItem &item, const QMap<QString, QString> &labels)
{
    // The rates come from the item even when it inherits them; inheritance only changes the chip
    // below.
    const QString vatText = QStringLiteral("Salle ") + vatOptionLabel(item.vatOnSite) + QStringLiteral(" • Emporter ")
        + vatOptionLabel(item.vatTakeaway);
    const QString printers = item.printerRoles.isEmpty()
        ? QStringLiteral("Aucune imprimante")
        : printerRolesText(item.printerRoles, labels, QStringLiteral(" • "));
    // The first two chips are present on every tile, in one of two wordings; the last two appear
    // only when their flag is set.
    QStringList chips;
    chips << (item.inheritsCategoryVat ? QStringLiteral("TVA héritée") : QStringLiteral("TVA personnalisée"));
    chips << (item.inheritsCategoryPrinters ? QStringLiteral("Imprimantes héritées")
                                            : QStringLiteral("Imprimantes personnalisées"));
    if (item.excludeFromSupplementsDivision)
        chips << QStringLiteral("Non divisible en suppléments");
    if (item.requiresMandatorySupplement)
        chips << QStringLiteral("Supplément obligatoire");
    return {
        {QStringLiteral("id"), item.id},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("active"), item.active},
        {QStringLiteral("draft"), item.isDraftWithoutPrice},
        {QStringLiteral("priceText"), itemPriceLabel(item)},
        {QStringLiteral("detailText"), QStringLiteral("TVA : ") + vatText + QStringLiteral(" • Imprimantes : ") + printers},
        {QStringLiteral("chips"), chips},
        {QStringLiteral("toggleLabel"), item.active ? QStringLiteral("Archiver") : QStringLiteral("Réactiver")},
    };
}

QString searchQuery(const QString &text)
{
    // Blanks around the text are ignored, so a text of blanks only counts as no search: "  Bar "
    // gives "bar".
    return text.trimmed().toLower();
}

QList<CatalogItem> filterItems(const QList<CatalogItem> &items, const QString &query, CatalogStatusFilter filter)
{
    QList<CatalogItem> visible;
    for (const auto &item : items) {
        if (!catalogStatusFilterAccepts(filter, item.active))
            continue;
        // Only the item's side is lowered here, so the query must already be lower case or it may
        // match nothing. An item passes when its name or its joined roles contain the query; roles
        // are matched by key, not by label. An empty query lets every item of the right status
        // through, in the original order.
        if (!query.isEmpty() && !item.name.toLower().contains(query)
            && !item.printerRoles.join(QLatin1Char(' ')).toLower().contains(query))
            continue;
        visible.append(item);
    }
    return visible;
}

} // namespace catalog::presentation
