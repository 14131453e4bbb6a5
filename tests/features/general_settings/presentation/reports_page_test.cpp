/*
 * Tests the reports page, which draws on two separate sources. The finalization verdict comes from
 * a guard service that reads sessions when asked, while the summary counters follow the live and
 * closed session providers. The tests feed the two sources different data to prove that neither
 * drives the other, then make the check fail to see the error reach the page. A second test
 * compares the reports counters with those of the order rules page over the same container.
 */
#include "features/general_settings/presentation/point_of_sale_reports_page_model.h"

#include "core/widgets/view_model/provider_scope.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/general_settings/presentation/order_rules_page_model.h"
#include "platform/docdb/cloud_error.h"
#include "platform/state/provider_container.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace general_settings;
using orders::RoomTableState;

namespace {

// The check answers from a list the test changes, and fails on demand.
struct Sessions {
    // Held through a shared pointer by the test and the service's reader, so a change made here is
    // seen by the next check without replacing the service.
    QList<RoomTableState> stored;
    bool failing = false;
};

// The pointer is taken by value so that the coroutine frame keeps the list alive while it runs.
// The exception is carried by the task and comes out where the task is awaited.
QCoro::Task<QList<RoomTableState>> readFrom(std::shared_ptr<Sessions> sessions)
{
    if (sessions->failing)
        throw docdb::CloudError::store(QStringLiteral("unavailable"), QStringLiteral("Serveur injoignable"));
    co_return sessions->stored;
}

RoomTableState openTable(qint64 covers)
{
    RoomTableState table;
    table.isOpen = true;
    table.covers = covers;
    return table;
}

TEST(ReportsPageTest, TheVerdictChangesOnlyWhenCheckedAgainWhileTheSummaryFollowsTheList)
{
    auto sessions = std::make_shared<Sessions>();
    state::ProviderContainer container;
    view_model::ProviderScope scope(container);
    // Replaces the service's reader with the test's list. It must be in place before setScope,
    // after which the page makes its first check.
    container.overrideWithValue(reportFinalizationGuardServiceProvider,
                                std::make_shared<ReportFinalizationGuardService>([sessions] { return readFrom(sessions); }));
    // The live list holds one open table while the guard's list is empty, hence "Ouvertes: 0"
    // beside "1 table(s) ouvertes." below.
    container.overrideWithValue(orders::roomTablesProvider, QList<RoomTableState>{openTable(0)});

    PointOfSaleReportsPageModel page;
    page.setScope(&scope);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.guardState() == LoadState::Value; }, 5'000));
    EXPECT_EQ(page.guardTitle(), QStringLiteral("Rapport pret"));
    EXPECT_EQ(page.guardMessage(), QStringLiteral("Rapport pret a finaliser."));
    EXPECT_EQ(page.openChip(), QStringLiteral("Ouvertes: 0"));
    EXPECT_EQ(page.openTablesText(), QStringLiteral("1 table(s) ouvertes."));

    sessions->stored = {openTable(2), openTable(3)};
    // Changing both sources moves the summary to 2 at once. The verdict keeps its old text,
    // because no new check has been requested.
    container.overrideWithValue(orders::roomTablesProvider, sessions->stored);
    EXPECT_EQ(page.openTablesText(), QStringLiteral("2 table(s) ouvertes."));
    EXPECT_EQ(page.guardMessage(), QStringLiteral("Rapport pret a finaliser."));

    page.recheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.guardState() == LoadState::Value; }, 5'000));
    EXPECT_EQ(page.guardTitle(), QStringLiteral("Finalisation bloquee"));
    // The verdict counts tables, not covers: the two tables hold 2 and 3 covers, and the message
    // says 2.
    EXPECT_EQ(page.guardMessage(), QStringLiteral("2 table(s) encore ouverte(s). Cloturez-les avant de finaliser."));
    EXPECT_EQ(page.openChip(), QStringLiteral("Ouvertes: 2"));

    // The reader now throws, so the page must leave its value state and carry the store's message
    // in the error text.
    sessions->failing = true;
    page.recheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.guardState() == LoadState::Error; }, 5'000));
    EXPECT_TRUE(page.guardError().contains(QStringLiteral("Serveur injoignable")));
}

// A closed table worth exactly the given price: one line, quantity 1, already sent, so it never
// adds to the pending count.
RoomTableState closedTable(double price)
{
    RoomTableState table;
    table.isClosed = true;
    orders::RoomOrderLine line;
    line.name = QStringLiteral("Plat");
    line.unitPrice = price;
    line.quantity = 1;
    line.sendStatus = orders::RoomLineSendStatus::sentAll;
    table.lines << line;
    return table;
}

// "cloturees" counts the closed tickets the tickets workspace lists, on every page that says it,
// and an order that became a quote leaves nothing to send.
TEST(ReportsPageTest, ClosedTablesAreThoseTheTicketsListAndAQuoteLeavesNoLineToSend)
{
    state::ProviderContainer container;
    view_model::ProviderScope scope(container);
    container.overrideWithValue(reportFinalizationGuardServiceProvider,
                                std::make_shared<ReportFinalizationGuardService>([] { return readFrom(std::make_shared<Sessions>()); }));
    // Neither open nor closed, with one pending line. The quote id is what keeps that line out of
    // the count; a session with the same flags but no quote does have its pending lines counted.
    RoomTableState quoted = openTable(0);
    quoted.isOpen = false;
    quoted.quoteId = QStringLiteral("quote-1");
    quoted.lines << closedTable(4).lines.first();
    quoted.lines.last().sendStatus = orders::RoomLineSendStatus::pending;
    // Put in both lists on purpose. Counting the live list as well would give 5 closed tables
    // instead of 4.
    RoomTableState justClosed = closedTable(9);
    container.overrideWithValue(orders::roomTablesProvider, QList<RoomTableState>{openTable(2), quoted, justClosed});
    container.overrideWithValue(orders::recentClosedRoomTablesProvider,
                                QList<RoomTableState>{justClosed, closedTable(12.5), closedTable(7.25), closedTable(3)});

    PointOfSaleReportsPageModel reports;
    reports.setScope(&scope);
    OrderRulesPageModel rules;
    rules.setScope(&scope);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.closedTablesText() == QStringLiteral("4 table(s) cloturees."); }, 5'000))
        << reports.closedTablesText().toStdString();
    EXPECT_EQ(reports.openTablesText(), QStringLiteral("1 table(s) ouvertes."));
    EXPECT_EQ(reports.pendingLinesText(), QStringLiteral("0 ligne(s) encore a envoyer."));
    EXPECT_EQ(rules.closedTablesText(), QStringLiteral("4 table(s) deplacees vers Caisse."));
    EXPECT_EQ(rules.closedInCashText(), QStringLiteral("4 table(s) visibles dans Caisse."));
    // 9 + 12.5 + 7.25 + 3 = 31.75. Adding the live copy of the 9 ticket again would give 40.75.
    EXPECT_EQ(rules.closedAmountText(), QStringLiteral("31.75 EUR de sessions cloturees."));
    EXPECT_EQ(rules.pendingLinesText(), QStringLiteral("0 ligne(s) encore a envoyer."));
}

} // namespace
