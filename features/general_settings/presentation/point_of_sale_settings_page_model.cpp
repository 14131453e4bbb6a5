/*
 * Holds the fixed tile tables of the point-of-sale settings and their rule hubs, and opens the
 * page behind a chosen tile. The models pass a table to showTiles for display and build the same
 * table again when a tile is opened, because the rows shown carry no page or properties. The tile
 * name ties the two together, so it must be unique within its table. Opening from the
 * point-of-sale list also depends on the catalog right, read from the container once a scope is
 * attached.
 */
#include "point_of_sale_settings_page_model.h"

#include "core/widgets/kit/page_kit.h"
#include "core/widgets/navigation/page_link.h"
#include "features/auth/application/auth_providers.h"

namespace general_settings {

namespace {

// The glyph is non-ASCII and goes through fromUtf8, while the other texts go through QLatin1String
// and must stay plain ASCII: a UTF-8 e acute is two bytes and would show as two characters. The
// row is marked allowed, so refusing it is left to the model that opens it.
SettingsTile tile(const char *name, const char *glyph, const char *title, const char *subtitle, const QString &page,
                  QVariantMap pageProperties = {}, QStringList takes = {})
{
    return {QLatin1String(name), QString::fromUtf8(glyph), QLatin1String(title), QLatin1String(subtitle), true, page,
            std::move(pageProperties), std::move(takes)};
}

} // namespace

std::vector<SettingsTile> pointOfSaleTiles()
{
    return {
        tile("catalog", "\u2630", "Catalogue",
             "Produits, categories, constituants, supplements et organisation du catalogue.",
             navigation::pageLink("Catalog", "CatalogSettingsPage").toString()),
        tile("manualNotes", "\u270E", "Dico Notes manuelles",
             "Ajoutez, modifiez ou supprimez les remarques rapides proposees pendant la prise de commande.",
             navigation::pageLink("GeneralSettings", "ManualNotesDictionaryPage").toString()),
        tile("tickets", "\u2709", "Tickets",
             "Consultation, encaissement, reimpression, historique et actions sur les tickets.",
             // The tickets workspace opens as a screen of its own, with its title bar.
             navigation::pageLink("Workspace", "OrdersPage").toString(), {{QStringLiteral("showAppBar"), true}}),
        tile("paymentMethods", "\u20AC", "Modes de paiement",
             "Modes de paiement, remises et tiroir caisse (TCP/IP Kick Drawer).",
             navigation::pageLink("GeneralSettings", "CashRegisterSettingsPage").toString()),
        tile("customers", "\u263A", "Clients", "Comptes clients, tickets sur compte, encaissements et releves.",
             // The customer accounts page takes the account form of the payment screens.
             navigation::pageLink("Customers", "CustomerAccountsPage").toString(), {},
             {QStringLiteral("customerForm")}),
        tile("quotes", "\u2637", "Devis", "Devis crees depuis les commandes, export PDF et reprise en commande.",
             navigation::pageLink("Customers", "QuotesPage").toString()),
        tile("rules", "\u2696", "Regles", "Section dediee aux regles metier et parametres du point de vente.",
             navigation::pageLink("GeneralSettings", "PointOfSaleRulesPage").toString()),
        tile("reports", "\u2211", "Rapports",
             "Section dediee aux syntheses, impressions et rapports du point de vente.",
             navigation::pageLink("GeneralSettings", "PointOfSaleReportsPage").toString()),
    };
}

std::vector<SettingsTile> ruleHubTiles(RuleHub hub)
{
    switch (hub) {
    case RuleHub::None:
        return {};
    case RuleHub::Rules:
        return {
            tile("orderRules", "\u270D", "Prise de commande", "Salle, Emporter et Tickets.",
                 navigation::pageLink("GeneralSettings", "PointOfSaleOrderRulesPage").toString()),
            tile("catalogRules", "\u2630", "Catalogue", "Prix, TVA, heritage categorie, constituants et vente a la piece.",
                 navigation::pageLink("GeneralSettings", "PointOfSaleCatalogRulesPage").toString()),
        };
    case RuleHub::OrderRules:
        return {
            tile("salle", "\u25A6", "Salle", "Regles liees aux commandes en salle, aux tables et au service sur place.",
                 navigation::pageLink("GeneralSettings", "PointOfSaleSalleRulesPage").toString()),
            tile("takeaway", "\u2615", "Emporter", "Regles liees a la prise de commande emporte et au flux de preparation.",
                 navigation::pageLink("GeneralSettings", "PointOfSaleTakeawayRulesPage").toString()),
            tile("cash", "\u20AC", "Tickets",
                 "Regles liees a la consultation, l encaissement et la reimpression des tickets.",
                 navigation::pageLink("GeneralSettings", "PointOfSaleCashRulesPage").toString()),
        };
    case RuleHub::CatalogRules:
        return {
            tile("pricing", "\u20AC", "Tarification",
                 "Meme prix sur place et emporte, TVA liees, prix obligatoire, brouillons.",
                 navigation::pageLink("Catalog", "CatalogPricingRulesPage").toString()),
            tile("inheritance", "\u21B3", "Heritage",
                 "Role : definir si un article configure pour heriter reste lie aux TVA et imprimantes de sa categorie quand elle change.",
                 navigation::pageLink("Catalog", "CatalogInheritanceRulesPage").toString()),
            tile("constituents", "\u2637", "Constituants et supplements",
                 "Role : definir si la constitution est utilisee, si les supplements obligatoires sont actifs, et si la constitution apparait sur les tickets de production.",
                 navigation::pageLink("Catalog", "CatalogConstituentsRulesPage").toString()),
            tile("pieceSale", "\u2702", "Vente a la piece",
                 "Role : definir si certains produits peuvent etre vendus a la piece, avec division automatique et calcul du prix adapte.",
                 navigation::pageLink("Catalog", "CatalogPieceSaleRulesPage").toString()),
        };
    }
    // Reached only with a value outside the enumerators, such as a cast integer; without it the
    // function would end with no return value, which is undefined behaviour.
    return {};
}

RuleHubModel::RuleHubModel(QObject *parent) : ScopedViewModel(parent), m_tiles(newTileRows(this)) {}

void RuleHubModel::setHub(RuleHub hub)
{
    if (hub == m_hub)
        return;
    m_hub = hub;
    // The rows are swapped before the signal, so a handler of hubChanged already finds the new
    // hub's tiles. Setting None on a new model stops above and emits nothing.
    showTiles(*m_tiles, ruleHubTiles(m_hub));
    emit hubChanged();
}

// Hands over the scope alone: the hub tiles set neither pageProperties nor takes, and a tile that
// did would need the merging done in PointOfSaleSettingsPageModel::open. A name outside the
// current hub opens nothing.
void RuleHubModel::open(const QString &name) const
{
    for (const SettingsTile &row : ruleHubTiles(m_hub))
        if (row.name == name)
            kit::pushSettingsPage(row.page, {{QStringLiteral("scope"), QVariant::fromValue(scope())}});
}

void PointOfSaleSettingsPageModel::scopeAttached()
{
    // The container must exist by now, as it is dereferenced here. Assigning a new watcher
    // destroys an earlier one together with its connection, so a repeated attach does not double
    // the signals.
    m_right = std::make_unique<state::ProviderWatcher>(*container(), auth::canManageCatalogProvider);
    connect(m_right.get(), &state::ProviderWatcher::changed, this, &PointOfSaleSettingsPageModel::changed);
    // Without a container canManageCatalog gives false, so views that read it before the attach
    // are told to read it again, even though no right has changed.
    emit changed();
}

bool PointOfSaleSettingsPageModel::canManageCatalog() const
{
    auto *providers = container();
    return providers && providers->read(auth::canManageCatalogProvider);
}

PointOfSaleSettingsPageModel::~PointOfSaleSettingsPageModel() = default;

PointOfSaleSettingsPageModel::PointOfSaleSettingsPageModel(QObject *parent)
    : ScopedViewModel(parent), m_tiles(newTileRows(this))
{
    // The table does not depend on the right, so one fill at construction is enough; views learn
    // of the right through canManageCatalog.
    showTiles(*m_tiles, pointOfSaleTiles());
}

void PointOfSaleSettingsPageModel::open(const QString &name, const QVariantMap &extraProperties) const
{
    // The right is read at the moment of opening, since the tiles here all carry allowed as true
    // and would stop nothing.
    if (!canManageCatalog())
        return;
    for (const SettingsTile &row : pointOfSaleTiles()) {
        if (row.name != name || row.page.isEmpty())
            continue;
        QVariantMap properties;
        // Extras pass only if the row names them: opening customers with customerForm and one
        // other key keeps customerForm and drops the other.
        for (const QString &taken : row.takes) {
            if (extraProperties.contains(taken))
                properties.insert(taken, extraProperties.value(taken));
        }
        // Later inserts replace equal keys, so the row's own properties win over the extras, and
        // the scope wins over both. For tickets the page gets showAppBar as true and the scope.
        properties.insert(row.pageProperties);
        properties.insert(QStringLiteral("scope"), QVariant::fromValue(scope()));
        kit::pushSettingsPage(row.page, properties);
    }
}

} // namespace general_settings
