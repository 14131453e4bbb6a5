#include "point_of_sale_settings_page_model.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"

namespace general_settings {

namespace {

SettingsTile tile(const char *name, const char *glyph, const char *title, const char *subtitle, const QString &page)
{
    return {QLatin1String(name), QString::fromUtf8(glyph), QLatin1String(title), QLatin1String(subtitle), true, page};
}

} // namespace

std::vector<SettingsTile> pointOfSaleTiles()
{
    return {
        tile("catalog", "\u2630", "Catalogue",
             "Produits, categories, constituants, supplements et organisation du catalogue.",
             settingsPageUrl("Catalog", "CatalogSettingsPage")),
        tile("manualNotes", "\u270E", "Dico Notes manuelles",
             "Ajoutez, modifiez ou supprimez les remarques rapides proposees pendant la prise de commande.",
             settingsPageUrl("GeneralSettings", "ManualNotesDictionaryPage")),
        tile("tickets", "\u2709", "Tickets",
             "Consultation, encaissement, reimpression, historique et actions sur les tickets.",
             settingsPageUrl("Workspace", "OrdersPage")),
        tile("paymentMethods", "\u20AC", "Modes de paiement",
             "Modes de paiement, remises et tiroir caisse (TCP/IP Kick Drawer).", QString()),
        tile("customers", "\u263A", "Clients", "Comptes clients, tickets sur compte, encaissements et releves.",
             settingsPageUrl("Customers", "CustomerAccountsPage")),
        tile("quotes", "\u2637", "Devis", "Devis crees depuis les commandes, export PDF et reprise en commande.",
             settingsPageUrl("Customers", "QuotesPage")),
        tile("rules", "\u2696", "Regles", "Section dediee aux regles metier et parametres du point de vente.", QString()),
        tile("reports", "\u2211", "Rapports",
             "Section dediee aux syntheses, impressions et rapports du point de vente.",
             settingsPageUrl("GeneralSettings", "PointOfSaleReportsPage")),
    };
}

PointOfSaleSettingsPageModel::~PointOfSaleSettingsPageModel() = default;

void PointOfSaleSettingsPageModel::scopeAttached()
{
    m_right = std::make_unique<state::ProviderWatcher>(*container(), auth::canManageCatalogProvider);
    connect(m_right.get(), &state::ProviderWatcher::changed, this, &PointOfSaleSettingsPageModel::changed);
    emit changed();
}

bool PointOfSaleSettingsPageModel::canManageCatalog() const
{
    auto *providers = container();
    return providers && providers->read(auth::canManageCatalogProvider);
}

QVariantList PointOfSaleSettingsPageModel::tiles() const
{
    return tilesToVariant(pointOfSaleTiles());
}

void PointOfSaleSettingsPageModel::open(const QString &name, const QVariantMap &extraProperties) const
{
    if (!canManageCatalog())
        return;
    for (const SettingsTile &row : pointOfSaleTiles()) {
        if (row.name != name || row.page.isEmpty())
            continue;
        QVariantMap properties = extraProperties;
        properties.insert(QStringLiteral("scope"), QVariant::fromValue(scope()));
        // The tickets workspace opens as a screen of its own, with its title bar.
        if (row.name == QLatin1String("tickets"))
            properties.insert(QStringLiteral("showAppBar"), true);
        kit::pushSettingsPage(row.page, properties);
    }
}

} // namespace general_settings
