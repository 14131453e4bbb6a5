/*
 * Drives two controlled devices, signed in as different users, against the same stored tables. One
 * test lets both add the same article at once and compares the stored line with a tally of the
 * additions that succeeded. The other merges a table away on the first device, then tries to add,
 * pay and close on the second, and reads the stored session to see that nothing landed there.
 */
#include "actions_fixture.h"

#include "features/orders/application/duplicate_table_actions.h"
#include "features/orders/application/payment_actions.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/domain/order_lines.h"
#include "platform/docdb/cloud_error.h"

#include <gmock/gmock.h>

using namespace orderstest;
using namespace orders::testing;
using orders::RoomCatalogItemAdditionRequest;
using orders::RoomOrderCatalogActions;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

const QString kSharedTable = QStringLiteral("table_shared");

// Shared by both devices' loops. An attempt that ends normally or with a CloudError raises one of
// the two counts, so their sum tells when both loops are through.
struct Tally {
    int added = 0;
    int aborted = 0;
};

// One device's additions, one after another.
QCoro::Task<void> addInTurn(RoomOrderCatalogActions actions, int count, Tally *tally)
{
    // actions is taken by value, so it lives in the coroutine's frame after the caller's temporary
    // is gone. tally is a bare pointer and has to outlive the task.
    const QList<RoomCatalogItemAdditionRequest> requests{reineRequest(1)};
    for (int i = 0; i < count; ++i) {
        try {
            auto add = actions.addCatalogItemsBatch(kSharedTable, requests);
            co_await add;
            ++tally->added;
        } catch (const docdb::CloudError &error) {
            // Two devices writing back to back can outlast the store's attempts: reported, never silent.
            EXPECT_EQ(error.code(), docdb::codes::aborted);
            ++tally->aborted;
        }
    }
}

class TwoDevicesActionsTest : public ActionsFixture {
protected:
    ControlledDevice m_a = makeControlledDevice(QStringLiteral("user-a"));
    ControlledDevice m_b = makeControlledDevice(QStringLiteral("user-b"));
};

} // namespace

TEST_F(TwoDevicesActionsTest, ConcurrentAdditionsOfOneArticleAllLandOnOnePendingLine)
{
    seed(openTable(kSharedTable, 1));
    Tally tally;
    // Neither task is awaited here: both are under way before the wait below, so their writes
    // compete for the same table. The handles stay in scope until the end.
    auto a = addInTurn(RoomOrderCatalogActions(m_a.controller), 100, &tally);
    auto b = addInTurn(RoomOrderCatalogActions(m_b.controller), 100, &tally);
    ASSERT_TRUE(waitUntil([&] { return tally.added + tally.aborted == 200; }));
    const RoomTableState after = stored(kSharedTable);
    // Both devices send the same article, so 200 additions of one have to pile up as quantity on a
    // single line rather than as new lines.
    ASSERT_EQ(after.lines.size(), 1);
    EXPECT_EQ(after.lines.first().quantity, tally.added) << "no addition lost, none counted twice";
    // One successful addition is one stored change, so the revision has to equal the quantity.
    EXPECT_EQ(after.revision, tally.added);
    EXPECT_EQ(tally.aborted, 0) << "a device that lost a conflict gets its turn";
    EXPECT_EQ(tally.added, 200);
}

// A device still showing a table that another device merged away: what it adds, pays or
// closes there would land on an emptied session nobody sees, so it is refused.
TEST_F(TwoDevicesActionsTest, ATableMergedAwayOnOneDeviceTakesNothingMoreFromAnother)
{
    const QString destination = QStringLiteral("table_destination");
    const QString source = QStringLiteral("table_source");
    seedSeen(m_a, openTable(destination, 1));
    seedSeen(m_b, openTable(source, 2));
    ASSERT_TRUE(runTask(orders::DuplicateTableActions(m_a.controller).mergeTables(destination, {source}))
                    .contains(QStringLiteral("fusionnees")));

    const QString refusal = runTask(RoomOrderCatalogActions(m_b.controller).addCatalogItemsBatch(source, {reineRequest(1)}));
    EXPECT_FALSE(refusal.isEmpty());
    // What these two calls return is not examined; the stored session read below shows whether
    // they had an effect.
    runTask(orders::PaymentActions(m_b.controller).recordPayment(source, {}, QStringLiteral("card"), QStringLiteral("Carte"),
                                                                 5.0, 0.0, std::nullopt, 0.0));
    runTask(orders::SessionLifecycleActions(m_b.controller).closeTable(source));

    const RoomTableState after = stored(source);
    EXPECT_TRUE(after.lines.isEmpty());
    EXPECT_TRUE(after.payments.isEmpty());
    // The merged session is not marked closed: the refused closeTable must not have changed that,
    // and its link to the destination has to remain.
    EXPECT_FALSE(after.isClosed);
    EXPECT_EQ(after.mergedIntoTableId, destination);
}
