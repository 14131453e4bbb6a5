/*
 * Builds the main settings list from the user's rights and opens the page behind a row. Rights
 * flow one way: a watched provider changes, rightsChanged reads the rights again, settingsHubTiles
 * makes new rows and showTiles puts them in the row model. Opening a row repeats that computation
 * instead of trusting what is on screen. The tile helpers at the end of the chain, newTileRows and
 * showTiles, keep no state and work for any list of tiles.
 */
#include "settings_hub_model.h"

#include "core/widgets/kit/page_kit.h"
#include "core/widgets/navigation/page_link.h"
#include "features/auth/application/auth_providers.h"

#include <QVariantMap>

namespace general_settings {

namespace {

const QString refusal = QStringLiteral("Acces reserve aux administrateurs et managers.");

// Keeps the row in place but marks it refused and swaps its subtitle for the refusal text. The
// page stays filled in, so whoever opens a tile must test allowed, not just whether a page is set.
SettingsTile restricted(SettingsTile tile, bool allowed)
{
    tile.allowed = allowed;
    if (!allowed)
        tile.subtitle = refusal;
    return tile;
}

} // namespace

std::vector<SettingsTile> settingsHubTiles(const SettingsHubRights &rights)
{
    std::vector<SettingsTile> tiles;
    tiles.push_back({QStringLiteral("myAccount"), QStringLiteral("\u263A"), QStringLiteral("Mon compte"),
                     QStringLiteral("Identite, profil, securite et informations de connexion."), true,
                     navigation::pageLink("Account", "MyAccountPage").toString(), {}, {}});
    // This row is left out rather than refused, and needs the loaded profile as well as the right.
    // With canManageUsers true but the profile still loading, the list goes straight from
    // myAccount to appVersion.
    if (rights.profileLoaded && rights.canManageUsers)
        tiles.push_back({QStringLiteral("connectedUsers"), QStringLiteral("\u263B"), QStringLiteral("Utilisateurs connectes"),
                         QStringLiteral("Visible par les administrateurs pour gerer les roles et permissions."), true,
                         navigation::pageLink("Users", "ConnectedUsersPage").toString(), {}, {}});
    tiles.push_back({QStringLiteral("appVersion"), QStringLiteral("\u21BB"), QStringLiteral("Version application"),
                     QStringLiteral("Release globale commune a tous les restaurants et versions des appareils de ce restaurant."),
                     true, navigation::pageLink("GeneralSettings", "AppVersionPage").toString(), {}, {}});
    tiles.push_back(restricted({QStringLiteral("restaurant"), QStringLiteral("\u2302"), QStringLiteral("Restaurant"),
                                QStringLiteral("Nom, adresse, telephone, mail, horaires et informations administratives."),
                                true, navigation::pageLink("Restaurant", "RestaurantSettingsPage").toString(), {}, {}},
                               rights.canManageRestaurant));
    tiles.push_back(restricted({QStringLiteral("reservations"), QStringLiteral("\u2637"), QStringLiteral("Reservations"),
                                QStringLiteral("Affichage, actions rapides, messages automatiques et notifications."), true,
                                navigation::pageLink("Reservations", "ReservationSettingsPage").toString(), {}, {}},
                               rights.canManageReservationSettings));
    tiles.push_back(restricted({QStringLiteral("pointOfSale"), QStringLiteral("\u2616"), QStringLiteral("Point de vente"),
                                QStringLiteral("Catalogue, regles et rapports du point de vente."), true,
                                navigation::pageLink("GeneralSettings", "PointOfSaleSettingsPage").toString(), {}, {}},
                               rights.canManageCatalog));
    tiles.push_back(restricted({QStringLiteral("devicesAndPrinters"), QStringLiteral("\u2399"),
                                QStringLiteral("Peripheriques et imprimantes"),
                                QStringLiteral("Configuration LAN des imprimantes caisse, bar et cuisine."), true,
                                navigation::pageLink("Printing", "DevicesAndPrintersPage").toString(), {}, {}},
                               rights.canManagePrinters));
    return tiles;
}

// The parent owns the returned model, so callers keep a plain pointer and do not delete it. The
// names listed here must match the keys showTiles writes, apart from id, which serves as the row
// key.
kit::MapRowsModel *newTileRows(QObject *parent)
{
    return new kit::MapRowsModel({"name", "glyph", "title", "subtitle", "allowed"}, parent);
}

// Replaces the whole list. The page, pageProperties and takes of a tile are not copied, which is
// why the open methods look the tile up by name in a freshly built table.
void showTiles(kit::MapRowsModel &rows, const std::vector<SettingsTile> &tiles)
{
    QVariantList shown;
    for (const SettingsTile &tile : tiles)
        shown.append(QVariantMap{{QStringLiteral("id"), tile.name},
                                 {QStringLiteral("name"), tile.name},
                                 {QStringLiteral("glyph"), tile.glyph},
                                 {QStringLiteral("title"), tile.title},
                                 {QStringLiteral("subtitle"), tile.subtitle},
                                 {QStringLiteral("allowed"), tile.allowed}});
    rows.setRows(shown);
}

SettingsHubModel::SettingsHubModel(QObject *parent) : ScopedViewModel(parent), m_tiles(newTileRows(this))
{
    // No container is attached yet in the usual case, so rights() gives all false: the list starts
    // with myAccount and appVersion usable and the four restricted rows refused.
    rightsChanged();
}

SettingsHubModel::~SettingsHubModel() = default;

void SettingsHubModel::rightsChanged()
{
    showTiles(*m_tiles, settingsHubTiles(rights()));
    emit changed();
}

void SettingsHubModel::scopeAttached()
{
    auto &providers = *container();
    // Destroying the old watchers also drops their connections; otherwise a second attach would
    // rebuild the rows several times for one change and keep following the former providers.
    m_watchers.clear();
    // Watched apart from the loop below, whose list of pointers needs one common provider type;
    // the profile provider yields a profile, not a plain bool.
    m_watchers.push_back(std::make_unique<state::ProviderWatcher>(providers, auth::currentUserProfileProvider));
    for (const auto *right : {&auth::canManageUsersProvider, &auth::canManageRestaurantProvider,
                              &auth::canManageReservationSettingsProvider, &auth::canManageCatalogProvider,
                              &auth::canManagePrintersProvider})
        m_watchers.push_back(std::make_unique<state::ProviderWatcher>(providers, *right));
    for (const auto &watcher : m_watchers)
        connect(watcher.get(), &state::ProviderWatcher::changed, this, &SettingsHubModel::rightsChanged);
    // Shows the rights of the new container at once instead of waiting for one of them to change.
    rightsChanged();
}

SettingsHubRights SettingsHubModel::rights() const
{
    auto *providers = container();
    if (!providers)
        return {};
    const auto profile = providers->read(auth::currentUserProfileProvider);
    // Two things can be absent: the asynchronous value, while loading or after a failure, and the
    // profile inside a value that did arrive. The hasValue test comes first because the pointer
    // after it is dereferenced.
    return {.profileLoaded = profile.hasValue() && profile.valueOrNull()->has_value(),
            .canManageUsers = providers->read(auth::canManageUsersProvider),
            .canManageRestaurant = providers->read(auth::canManageRestaurantProvider),
            .canManageReservationSettings = providers->read(auth::canManageReservationSettingsProvider),
            .canManageCatalog = providers->read(auth::canManageCatalogProvider),
            .canManagePrinters = providers->read(auth::canManagePrintersProvider)};
}

// The tiles are rebuilt from the rights as they stand now, so a right withdrawn since the last
// redraw already counts. With canManageCatalog false, pointOfSale is found but not allowed, and
// nothing opens.
void SettingsHubModel::open(const QString &name) const
{
    for (const SettingsTile &tile : settingsHubTiles(rights()))
        if (tile.name == name && tile.allowed && !tile.page.isEmpty())
            kit::pushSettingsPage(tile.page, {{QStringLiteral("scope"), QVariant::fromValue(scope())}});
}

} // namespace general_settings
