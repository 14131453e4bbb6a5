/*
 * Tests which settings tiles each role sees and which page each tile opens. A signed-in scope
 * supplies the role, the hub model turns it into rows, and opening a row emits a push on the
 * process-wide navigator, which a signal spy records. The first push argument is the page address
 * and the second a map of properties, including the scope the new page must use. Results are read
 * without waiting, so the models have to react to the profile synchronously.
 */
#include "features/general_settings/presentation/point_of_sale_settings_page_model.h"
#include "features/general_settings/presentation/settings_hub_model.h"

#include "signed_in_scope.h"

#include "core/widgets/navigation/navigator_key.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/application/auth_providers.h"
#include "platform/state/provider_container.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace general_settings;
using generalsettingstest::profileWithRole;
using SignedIn = generalsettingstest::SignedInScope;

namespace {

// Takes the place of a tile's normal subtitle when the role may not open it, and so doubles as the
// marker for counting refused rows.
const QString refusal = QStringLiteral("Acces reserve aux administrateurs et managers.");

// Flattens each tile to "title | subtitle" in model order, so that one list comparison checks
// texts, order and number of rows together.
QStringList rowsOf(const kit::MapRowsModel *tiles)
{
    QStringList rows;
    for (const QVariantMap &row : tiles->rows()) {
        rows << row.value(QStringLiteral("title")).toString() + QStringLiteral(" | ")
                    + row.value(QStringLiteral("subtitle")).toString();
    }
    return rows;
}

} // namespace

TEST(SettingsHubTest, RowsFollowTheRole)
{
    // The two rows that stay usable whatever the role.
    const QStringList everybody{
        QStringLiteral("Mon compte | Identite, profil, securite et informations de connexion."),
        QStringLiteral("Version application | Release globale commune a tous les restaurants et versions des appareils de ce restaurant.")};
    // The user list has no entry here: for a refused role that row is left out, not shown with the
    // refusal. That makes 2 + 4 = 6 rows against 7 for a manager.
    const QStringList refused{QStringLiteral("Restaurant | ") + refusal, QStringLiteral("Reservations | ") + refusal,
                              QStringLiteral("Point de vente | ") + refusal,
                              QStringLiteral("Peripheriques et imprimantes | ") + refusal};
    // Not simply the common rows followed by the rest: the user list sits between them, so the
    // second common row is reused by index.
    const QStringList allowed{
        QStringLiteral("Mon compte | Identite, profil, securite et informations de connexion."),
        QStringLiteral("Utilisateurs connectes | Visible par les administrateurs pour gerer les roles et permissions."),
        everybody[1],
        QStringLiteral("Restaurant | Nom, adresse, telephone, mail, horaires et informations administratives."),
        QStringLiteral("Reservations | Affichage, actions rapides, messages automatiques et notifications."),
        QStringLiteral("Point de vente | Catalogue, regles et rapports du point de vente."),
        QStringLiteral("Peripheriques et imprimantes | Configuration LAN des imprimantes caisse, bar et cuisine.")};

    // No profile (absent or failed) refuses like a staff member.
    for (const QString &role : {QStringLiteral("staff"), QString()}) {
        // An empty role makes the scope's profile absent, which covers the signed-out case.
        SignedIn user(role);
        SettingsHubModel hub;
        hub.setScope(&user.scope);
        EXPECT_EQ(rowsOf(hub.tiles()), everybody + refused) << role.toStdString();
    }
    for (const QString &role : {QStringLiteral("manager"), QStringLiteral("admin")}) {
        SignedIn user(role);
        SettingsHubModel hub;
        hub.setScope(&user.scope);
        EXPECT_EQ(rowsOf(hub.tiles()), allowed) << role.toStdString();
    }
}

TEST(SettingsHubTest, RowsChangeInPlaceWhenTheRoleChanges)
{
    SignedIn user(QStringLiteral("manager"));
    SettingsHubModel hub;
    hub.setScope(&user.scope);
    // Created after setScope, so signals from the first fill are not counted and a hit below must
    // come from the role change.
    QSignalSpy changed(&hub, &SettingsHubModel::changed);
    ASSERT_EQ(hub.tiles()->rowCount(), 7);

    user.container.overrideWithValue(auth::currentUserProfileProvider, profileWithRole(QStringLiteral("staff")));
    // At least one signal is required; how many the model sends for one change is left open.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(hub.tiles()->rowCount(), 6);
    EXPECT_FALSE(rowsOf(hub.tiles()).join(QLatin1Char('\n')).contains(QStringLiteral("Utilisateurs connectes")));
    // The filter keeps rows containing the refusal text, which must be the four restricted tiles.
    EXPECT_EQ(rowsOf(hub.tiles()).filter(refusal).size(), 4);
}

TEST(SettingsHubTest, AllowedRowsOpenTheirPageAndRefusedRowsNothing)
{
    // The row is the tile's id as passed to open(), not its displayed title.
    struct Case {
        const char *role;
        const char *row;
        const char *page; // empty: nothing opens
    };
    const Case cases[] = {
        {"staff", "myAccount", "qrc:/qt/qml/Orvanel/Account/MyAccountPage.qml"},
        {"staff", "appVersion", "qrc:/qt/qml/Orvanel/GeneralSettings/AppVersionPage.qml"},
        {"staff", "connectedUsers", ""},
        {"staff", "restaurant", ""},
        {"staff", "reservations", ""},
        {"staff", "pointOfSale", ""},
        {"staff", "devicesAndPrinters", ""},
        {"manager", "connectedUsers", "qrc:/qt/qml/Orvanel/Users/ConnectedUsersPage.qml"},
        {"manager", "restaurant", "qrc:/qt/qml/Orvanel/Restaurant/RestaurantSettingsPage.qml"},
        {"admin", "restaurant", "qrc:/qt/qml/Orvanel/Restaurant/RestaurantSettingsPage.qml"},
        {"manager", "reservations", "qrc:/qt/qml/Orvanel/Reservations/ReservationSettingsPage.qml"},
        {"manager", "pointOfSale", "qrc:/qt/qml/Orvanel/GeneralSettings/PointOfSaleSettingsPage.qml"},
        {"admin", "devicesAndPrinters", "qrc:/qt/qml/Orvanel/Printing/DevicesAndPrintersPage.qml"},
    };
    for (const Case &c : cases) {
        SignedIn user(QString::fromLatin1(c.role));
        SettingsHubModel hub;
        hub.setScope(&user.scope);
        // A new spy per case, because the navigator is shared and earlier cases have already
        // pushed pages on it.
        QSignalSpy pushes(&navigation::appRootNavigatorKey(), &navigation::NavigatorKey::pushRequested);
        hub.open(QString::fromLatin1(c.row));
        const QString expected = QString::fromLatin1(c.page);
        SCOPED_TRACE(std::string(c.role) + " " + c.row);
        // For staff this also covers "connectedUsers", an id with no tile on their hub: asking for
        // it directly must still push nothing.
        if (expected.isEmpty()) {
            EXPECT_EQ(pushes.count(), 0);
            continue;
        }
        // Guards the two reads below, which need a recorded signal.
        ASSERT_EQ(pushes.count(), 1);
        EXPECT_EQ(pushes.at(0).at(0).toString(), expected);
        // The pushed page must receive this very scope object, otherwise it would read providers
        // from another container than the hub.
        EXPECT_EQ(pushes.at(0).at(1).toMap().value(QStringLiteral("scope")).value<QObject *>(), &user.scope);
    }
}

TEST(PointOfSaleSettingsTest, EightRowsAndTicketsOpenWithTheirTitleBar)
{
    SignedIn manager(QStringLiteral("manager"));
    PointOfSaleSettingsPageModel page;
    page.setScope(&manager.scope);
    EXPECT_TRUE(page.canManageCatalog());
    QStringList titles;
    for (const QVariantMap &tile : page.tiles()->rows())
        titles << tile.value(QStringLiteral("title")).toString();
    // The full ordered list of titles, so adding, removing or moving a tile has to be reflected
    // here.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Catalogue"), QStringLiteral("Dico Notes manuelles"),
                                   QStringLiteral("Tickets"), QStringLiteral("Modes de paiement"),
                                   QStringLiteral("Clients"), QStringLiteral("Devis"), QStringLiteral("Regles"),
                                   QStringLiteral("Rapports")}));

    // One spy covers the four openings below. Pushes are read by position: 0 tickets, 1 customers,
    // 2 rules, 3 payment methods.
    QSignalSpy pushes(&navigation::appRootNavigatorKey(), &navigation::NavigatorKey::pushRequested);
    // Opened without extra arguments, so the showAppBar value checked below must be added by the
    // model itself.
    page.open(QStringLiteral("tickets"));
    page.open(QStringLiteral("customers"), {{QStringLiteral("customerForm"), QStringLiteral("form")}});
    // The screen offers the customer form to every tile; only the page that takes it gets it.
    page.open(QStringLiteral("rules"), {{QStringLiteral("customerForm"), QStringLiteral("form")}});
    page.open(QStringLiteral("paymentMethods"));
    ASSERT_EQ(pushes.count(), 4);
    EXPECT_EQ(pushes.at(2).at(0).toString(), QStringLiteral("qrc:/qt/qml/Orvanel/GeneralSettings/PointOfSaleRulesPage.qml"));
    // The same argument was given to both tiles: it reaches the customers page and is dropped for
    // the rules page.
    EXPECT_FALSE(pushes.at(2).at(1).toMap().contains(QStringLiteral("customerForm")));
    EXPECT_EQ(pushes.at(3).at(0).toString(),
              QStringLiteral("qrc:/qt/qml/Orvanel/GeneralSettings/CashRegisterSettingsPage.qml"));
    EXPECT_EQ(pushes.at(3).at(1).toMap().value(QStringLiteral("scope")).value<QObject *>(), &manager.scope);
    EXPECT_EQ(pushes.at(0).at(0).toString(), QStringLiteral("qrc:/qt/qml/Orvanel/Workspace/OrdersPage.qml"));
    EXPECT_TRUE(pushes.at(0).at(1).toMap().value(QStringLiteral("showAppBar")).toBool());
    EXPECT_EQ(pushes.at(1).at(0).toString(), QStringLiteral("qrc:/qt/qml/Orvanel/Customers/CustomerAccountsPage.qml"));
    EXPECT_EQ(pushes.at(1).at(1).toMap().value(QStringLiteral("customerForm")).toString(), QStringLiteral("form"));
    EXPECT_EQ(pushes.at(1).at(1).toMap().value(QStringLiteral("scope")).value<QObject *>(), &manager.scope);

    // A second scope, with its own container, while the spy still watches the shared navigator.
    // The count staying at 4 proves that both refused calls pushed nothing.
    SignedIn staff(QStringLiteral("staff"));
    PointOfSaleSettingsPageModel refused;
    refused.setScope(&staff.scope);
    EXPECT_FALSE(refused.canManageCatalog());
    refused.open(QStringLiteral("catalog"));
    refused.open(QStringLiteral("paymentMethods"));
    EXPECT_EQ(pushes.count(), 4);
}
