#include "settings_hub_model.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"

#include <QVariantMap>

namespace general_settings {

namespace {

const QString refusal = QStringLiteral("Acces reserve aux administrateurs et managers.");

SettingsTile restricted(SettingsTile tile, bool allowed)
{
    tile.allowed = allowed;
    if (!allowed)
        tile.subtitle = refusal;
    return tile;
}

} // namespace

QString settingsPageUrl(const char *module, const char *file)
{
    return QStringLiteral("qrc:/qt/qml/Orvanel/%1/%2.qml").arg(QLatin1String(module), QLatin1String(file));
}

std::vector<SettingsTile> settingsHubTiles(const SettingsHubRights &rights)
{
    std::vector<SettingsTile> tiles;
    tiles.push_back({QStringLiteral("myAccount"), QStringLiteral("\u263A"), QStringLiteral("Mon compte"),
                     QStringLiteral("Identite, profil, securite et informations de connexion."), true,
                     settingsPageUrl("Account", "MyAccountPage")});
    if (rights.profileLoaded && rights.canManageUsers)
        tiles.push_back({QStringLiteral("connectedUsers"), QStringLiteral("\u263B"), QStringLiteral("Utilisateurs connectes"),
                         QStringLiteral("Visible par les administrateurs pour gerer les roles et permissions."), true,
                         settingsPageUrl("Users", "ConnectedUsersPage")});
    tiles.push_back({QStringLiteral("appVersion"), QStringLiteral("\u21BB"), QStringLiteral("Version application"),
                     QStringLiteral("Release globale commune a tous les restaurants et versions des appareils de ce restaurant."),
                     true, settingsPageUrl("GeneralSettings", "AppVersionPage")});
    tiles.push_back(restricted({QStringLiteral("restaurant"), QStringLiteral("\u2302"), QStringLiteral("Restaurant"),
                                QStringLiteral("Nom, adresse, telephone, mail, horaires et informations administratives."),
                                true, settingsPageUrl("Restaurant", "RestaurantSettingsPage")},
                               rights.canManageRestaurant));
    tiles.push_back(restricted({QStringLiteral("reservations"), QStringLiteral("\u2637"), QStringLiteral("Reservations"),
                                QStringLiteral("Affichage, actions rapides, messages automatiques et notifications."), true,
                                settingsPageUrl("Reservations", "ReservationSettingsPage")},
                               rights.canManageReservationSettings));
    tiles.push_back(restricted({QStringLiteral("pointOfSale"), QStringLiteral("\u2616"), QStringLiteral("Point de vente"),
                                QStringLiteral("Catalogue, regles et rapports du point de vente."), true,
                                settingsPageUrl("GeneralSettings", "PointOfSaleSettingsPage")},
                               rights.canManageCatalog));
    tiles.push_back(restricted({QStringLiteral("devicesAndPrinters"), QStringLiteral("\u2399"),
                                QStringLiteral("Peripheriques et imprimantes"),
                                QStringLiteral("Configuration LAN des imprimantes caisse, bar et cuisine."), true,
                                settingsPageUrl("Printing", "DevicesAndPrintersPage")},
                               rights.canManagePrinters));
    return tiles;
}

QVariantList tilesToVariant(const std::vector<SettingsTile> &tiles)
{
    QVariantList rows;
    for (const SettingsTile &tile : tiles)
        rows.append(QVariantMap{{QStringLiteral("name"), tile.name},
                                {QStringLiteral("glyph"), tile.glyph},
                                {QStringLiteral("title"), tile.title},
                                {QStringLiteral("subtitle"), tile.subtitle},
                                {QStringLiteral("allowed"), tile.allowed}});
    return rows;
}

SettingsHubModel::~SettingsHubModel() = default;

void SettingsHubModel::scopeAttached()
{
    auto &providers = *container();
    m_watchers.clear();
    m_watchers.push_back(std::make_unique<state::ProviderWatcher>(providers, auth::currentUserProfileProvider));
    for (const auto *right : {&auth::canManageUsersProvider, &auth::canManageRestaurantProvider,
                              &auth::canManageReservationSettingsProvider, &auth::canManageCatalogProvider,
                              &auth::canManagePrintersProvider})
        m_watchers.push_back(std::make_unique<state::ProviderWatcher>(providers, *right));
    for (const auto &watcher : m_watchers)
        connect(watcher.get(), &state::ProviderWatcher::changed, this, &SettingsHubModel::changed);
    emit changed();
}

SettingsHubRights SettingsHubModel::rights() const
{
    auto *providers = container();
    if (!providers)
        return {};
    const auto profile = providers->read(auth::currentUserProfileProvider);
    return {.profileLoaded = profile.hasValue() && profile.valueOrNull()->has_value(),
            .canManageUsers = providers->read(auth::canManageUsersProvider),
            .canManageRestaurant = providers->read(auth::canManageRestaurantProvider),
            .canManageReservationSettings = providers->read(auth::canManageReservationSettingsProvider),
            .canManageCatalog = providers->read(auth::canManageCatalogProvider),
            .canManagePrinters = providers->read(auth::canManagePrintersProvider)};
}

QVariantList SettingsHubModel::tiles() const
{
    return tilesToVariant(settingsHubTiles(rights()));
}

void SettingsHubModel::open(const QString &name) const
{
    for (const SettingsTile &tile : settingsHubTiles(rights()))
        if (tile.name == name && tile.allowed && !tile.page.isEmpty())
            kit::pushSettingsPage(tile.page, {{QStringLiteral("scope"), QVariant::fromValue(scope())}});
}

} // namespace general_settings
