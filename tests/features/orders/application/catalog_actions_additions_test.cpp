/*
 * Checks what adding articles to a session writes: the action key, the revision, the merged lines
 * and the state of the session. Each test seeds a document directly in the store, runs an action
 * through one device's controller and reads the document back. The revision serves as a count of
 * writes, which tells a change that was skipped or refused from one that was written without
 * effect.
 */
#include "actions_fixture.h"

#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/domain/order_lines.h"

#include <gmock/gmock.h>

using namespace orderstest;
using namespace orders::testing;
using orders::RoomCatalogItemAdditionRequest;
using orders::RoomOrderCatalogActions;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

const QString kAdditionTable = QStringLiteral("table_9");

RoomCatalogItemAdditionRequest reine(qint64 quantity)
{
    return reineRequest(quantity);
}

// m_actions is built from the controller in m_a, so m_a must stay declared first.
class AdditionActionsTest : public ActionsFixture {
protected:
    ControlledDevice m_a = makeControlledDevice(QStringLiteral("user-a"));
    RoomOrderCatalogActions m_actions{m_a.controller};
};

} // namespace

TEST_F(AdditionActionsTest, ActionKeyFollowsTheNumberOfRequestsKept)
{
    seed(openTable(kAdditionTable, 9));
    // Quantities of zero and below are dropped, which leaves nothing to add and the revision at 0.
    runTask(m_actions.addCatalogItemsBatch(kAdditionTable, {reine(0), reine(-2)}));
    EXPECT_EQ(stored(kAdditionTable).revision, 0) << "nothing kept: nothing written";

    // Two requests come in but one is kept, so the key is the one for a single article; the next
    // call keeps both and gets the batch key.
    runTask(m_actions.addCatalogItemsBatch(kAdditionTable, {reine(3), reine(0)}));
    EXPECT_EQ(lastAction(kAdditionTable), "add_catalog_item");
    runTask(m_actions.addCatalogItemsBatch(kAdditionTable, {reine(1), reine(2)}));
    EXPECT_EQ(lastAction(kAdditionTable), "add_catalog_items_batch");
    // The same article gathers on one line: 3 from the first call, then 1 and 2, makes 6.
    ASSERT_EQ(stored(kAdditionTable).lines.size(), 1);
    EXPECT_EQ(stored(kAdditionTable).lines.first().quantity, 6);

    runTask(m_actions.incrementLine(kAdditionTable, stored(kAdditionTable).lines.first().id));
    EXPECT_EQ(lastAction(kAdditionTable), "add_quantity_to_line");
    EXPECT_EQ(stored(kAdditionTable).lines.first().quantity, 7);
    // Fourth write: two additions, one increment and this one take the revision from 0 to 4,
    // though no line changes here.
    runTask(m_actions.incrementLine(kAdditionTable, QStringLiteral("missing")));
    EXPECT_EQ(stored(kAdditionTable).revision, 4) << "an unknown line is still written";
    EXPECT_EQ(m_a.controller->tables().first(), stored(kAdditionTable));
}

TEST_F(AdditionActionsTest, AddingReopensASetAsideSession)
{
    const RoomTableState setAside = openTable(kAdditionTable, 9).copyWith({.isOpen = false});
    for (int run = 0; run < 2; ++run) {
        // Seeding again overwrites the first run's result, so the manual line also meets a session
        // that is set aside and empty.
        seed(setAside);
        if (run == 0)
            runTask(m_actions.addCatalogItemsBatch(kAdditionTable, {reine(1)}));
        else
            runTask(m_actions.addManualLine(sentPizza("given", 2), kAdditionTable));
        const RoomTableState after = stored(kAdditionTable);
        EXPECT_TRUE(after.isOpen && !after.isClosed);
        ASSERT_EQ(after.lines.size(), 1);
        // The id handed in with a manual line is not kept; a new one is drawn.
        EXPECT_NE(after.lines.first().id, QStringLiteral("given"));
    }
    EXPECT_EQ(lastAction(kAdditionTable), "add_manual_line");
    // The expected line borrows the stored id, so the comparison covers everything except the id.
    EXPECT_EQ(stored(kAdditionTable).lines.first(), sentPizza(stored(kAdditionTable).lines.first().id, 2)) << "the rest as given";
}

// Closed elsewhere (or here, seen late): the write guard refuses and says so; the
// picker then shows that instead of "1 article ajoute.".
TEST_F(AdditionActionsTest, AddingToAClosedSessionIsRefusedWithTheGuardsMessage)
{
    // Closed at revision 0, so an unchanged revision below proves that the refusal wrote nothing.
    seed(openTable(kAdditionTable, 9).copyWith({.isOpen = false, .isClosed = true}));
    EXPECT_EQ(runTask(m_actions.addCatalogItemsBatch(kAdditionTable, {reine(1)})),
              "Cette commande est deja cloturee dans Firestore et ne peut pas etre modifiee.");
    EXPECT_TRUE(stored(kAdditionTable).lines.isEmpty());
    EXPECT_EQ(stored(kAdditionTable).revision, 0);

    // An open copy replaces the closed one and the request stays the same, so the refusal above
    // came from the state of the session.
    seed(openTable(kAdditionTable, 9));
    EXPECT_EQ(runTask(m_actions.addCatalogItemsBatch(kAdditionTable, {reine(1)})), "");
}
