/*
 * Checks the order rule pages and the hubs that lead to them, with a manager signed in. Counters
 * are fed by overriding the live and closed session lists and are read straight back as French
 * text. The auto-close switch goes through an embedded store, so that test waits for the rules to
 * load, saves, and waits again for the change to come back through the stream. Hub navigation is
 * observed through the push signal of the application's root navigator, without any page being
 * built.
 */
#include "features/general_settings/presentation/order_rules_page_model.h"
#include "features/general_settings/presentation/point_of_sale_settings_page_model.h"

#include "signed_in_scope.h"

#include "core/session/session_providers.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/navigation/navigator_key.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace general_settings;
using orders::RoomTableState;

namespace {

// Builds a session with one line per status, all at the same price. Quantity keeps its default, so
// the amounts expected below also depend on a default line counting once.
RoomTableState session(bool isOpen, bool isClosed, double price, QList<orders::RoomLineSendStatus> lines)
{
    RoomTableState table;
    table.isOpen = isOpen;
    table.isClosed = isClosed;
    for (const auto status : lines) {
        orders::RoomOrderLine line;
        line.unitPrice = price;
        line.sendStatus = status;
        table.lines.append(line);
    }
    return table;
}

// A manager's order-rule pages over an embedded store.
struct RulesPages {
    // The body runs after both members exist, so folder can already give the store its path. Since
    // user is declared last it is destroyed first, and the directory outlives the container
    // holding the store.
    RulesPages() : user(QStringLiteral("manager"))
    {
        user.container.overrideWithValue(core::documentStoreProvider,
                                         std::shared_ptr<docdb::DocumentStore>(std::make_shared<docdb::SqliteDocumentStore>(
                                             folder.filePath(QStringLiteral("store.sqlite")))));
        user.container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
        // Both lists start empty, which gives zero counters until a test overrides them again.
        user.container.overrideWithValue(orders::roomTablesProvider, QList<RoomTableState>{});
        user.container.overrideWithValue(orders::recentClosedRoomTablesProvider, QList<RoomTableState>{});
    }
    QStringList messages()
    {
        // Joins the visible message with the queued ones, so a confirmation is found even while
        // another message is on screen.
        const auto messenger = user.container.read(kit::snackBarMessengerProvider);
        return (messenger->showing() ? QStringList{messenger->currentMessage()} : QStringList{}) + messenger->queued();
    }
    QTemporaryDir folder;
    generalsettingstest::SignedInScope user;
};

} // namespace

TEST(OrderRulesPageTest, CountersFollowTheLiveSessions)
{
    using enum orders::RoomLineSendStatus;
    RulesPages pages;
    OrderRulesPageModel page;
    page.setScope(&pages.user.scope);
    // Before the first snapshot nothing counts.
    EXPECT_EQ(page.openTablesText(), QStringLiteral("0 table(s) actuellement ouvertes."));
    EXPECT_EQ(page.closedAmountText(), QStringLiteral("0.00 EUR de sessions cloturees."));

    // Each session tests one combination of the two flags. The prices differ so that a session
    // wrongly added to the closed amount would change the total.
    pages.user.container.overrideWithValue(
        orders::roomTablesProvider,
        QList<RoomTableState>{session(true, false, 3, {pending, sentAll}),
                              // Open and closed: counted as closed only.
                              session(true, true, 12.5, {pending}),
                              // Neither open nor closed: counted nowhere, its lines still pending.
                              session(false, false, 4, {pending, pending}),
                              session(false, true, 7.25, {sentKitchen})});
    // The closed ones as the tickets workspace lists them.
    pages.user.container.overrideWithValue(
        orders::recentClosedRoomTablesProvider,
        QList<RoomTableState>{session(true, true, 12.5, {pending}), session(false, true, 7.25, {sentKitchen})});
    // The first session alone counts as open: the second is open too, but its closed flag wins.
    EXPECT_EQ(page.openTablesText(), QStringLiteral("1 table(s) actuellement ouvertes."));
    EXPECT_EQ(page.closedTablesText(), QStringLiteral("2 table(s) deplacees vers Caisse."));
    EXPECT_EQ(page.closedInCashText(), QStringLiteral("2 table(s) visibles dans Caisse."));
    // One pending line from the first session, one from the second although it is closed, and two
    // from the third: 1 + 1 + 2 = 4. The sentAll and sentKitchen lines add nothing.
    EXPECT_EQ(page.pendingLinesText(), QStringLiteral("4 ligne(s) encore a envoyer."));
    // 12.5 + 7.25 = 19.75, from the closed list. The first session's two lines at 3 stay out.
    EXPECT_EQ(page.closedAmountText(), QStringLiteral("19.75 EUR de sessions cloturees."));
}

TEST(OrderRulesPageTest, TheAutoCloseSwitchSavesTheStoredRulesWithThatOneChange)
{
    RulesPages pages;
    // Two models on one scope: one changes the rule, the other must notice it through the shared
    // provider.
    OrderRulesPageModel salle;
    OrderRulesPageModel takeaway;
    salle.setScope(&pages.user.scope);
    takeaway.setScope(&pages.user.scope);
    ASSERT_TRUE(QTest::qWaitFor([&] { return salle.rulesState() == LoadState::Value; }, 20'000));
    EXPECT_TRUE(salle.autoClose());
    EXPECT_EQ(salle.autoCloseSubtitle(), QStringLiteral("Active: le comportement actuel est conserve apres paiement complet."));
    // Reads the stream's present value, so it may be called just when a value has arrived. The
    // waits before each use ensure that.
    const auto storedRules = [&] { return pages.user.container.read(catalog::catalogRulesStreamProvider).value(); };
    const auto before = storedRules();

    salle.setAutoClose(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.messages().contains(QStringLiteral("Reglage enregistre.")); }, 20'000));
    // The other page shows the same stored rule.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !takeaway.autoClose(); }, 20'000));
    EXPECT_EQ(takeaway.autoCloseSubtitle(),
              QStringLiteral("Desactive: un ticket paye reste ouvert avec filigrane PAYE jusqu a cloture manuelle."));
    // The whole rule set is compared with the earlier copy, so a save that reset or dropped
    // another rule would fail here, not just a wrong switch.
    auto expected = before;
    expected.autoClosePaidOrdersToCashRegister = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.user.container.read(catalog::catalogRulesStreamProvider).hasValue(); }, 20'000));
    EXPECT_EQ(storedRules(), expected);
}

TEST(OrderRulesPageTest, RuleHubsLeadToTheirPages)
{
    // One tile to open: the hub it sits in, the row id given to open(), and the page address
    // expected in the push.
    struct Case {
        RuleHub hub;
        const char *row;
        const char *page;
    };
    const Case cases[] = {
        {RuleHub::Rules, "orderRules", "qrc:/qt/qml/Orvanel/GeneralSettings/PointOfSaleOrderRulesPage.qml"},
        {RuleHub::Rules, "catalogRules", "qrc:/qt/qml/Orvanel/GeneralSettings/PointOfSaleCatalogRulesPage.qml"},
        {RuleHub::OrderRules, "salle", "qrc:/qt/qml/Orvanel/GeneralSettings/PointOfSaleSalleRulesPage.qml"},
        {RuleHub::OrderRules, "takeaway", "qrc:/qt/qml/Orvanel/GeneralSettings/PointOfSaleTakeawayRulesPage.qml"},
        {RuleHub::OrderRules, "cash", "qrc:/qt/qml/Orvanel/GeneralSettings/PointOfSaleCashRulesPage.qml"},
        {RuleHub::CatalogRules, "pricing", "qrc:/qt/qml/Orvanel/Catalog/CatalogPricingRulesPage.qml"},
        {RuleHub::CatalogRules, "pieceSale", "qrc:/qt/qml/Orvanel/Catalog/CatalogPieceSaleRulesPage.qml"},
    };
    generalsettingstest::SignedInScope user(QStringLiteral("manager"));
    for (const Case &c : cases) {
        RuleHubModel hub;
        hub.setScope(&user.scope);
        hub.setHub(c.hub);
        // The navigator is shared by the whole process. A new spy for each case starts at zero, so
        // earlier pushes are not counted.
        QSignalSpy pushes(&navigation::appRootNavigatorKey(), &navigation::NavigatorKey::pushRequested);
        hub.open(QString::fromLatin1(c.row));
        // Stops the test when nothing was pushed, since the next line reads the first recorded
        // signal.
        ASSERT_EQ(pushes.count(), 1) << c.row;
        EXPECT_EQ(pushes.at(0).at(0).toString(), QString::fromLatin1(c.page));
    }
    // Just two of this hub's tiles are opened above, so the size check covers the presence of the
    // others.
    EXPECT_EQ(ruleHubTiles(RuleHub::CatalogRules).size(), 4u);
}
