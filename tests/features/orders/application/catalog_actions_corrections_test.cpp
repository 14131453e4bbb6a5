/*
 * Checks the corrections made to lines already ordered: removal, quantity, course, note,
 * ingredients and the cancelling of sent lines. Each test seeds a session, runs the change through
 * one device's controller and compares the stored lines, key and revision. The later tests slip
 * another device's write between the read and the commit of a transaction, which makes the change
 * run again on fresh data. The result given to the caller must then come from the last run alone.
 */
#include "actions_fixture.h"

#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/domain/order_fixtures.h"
#include "features/orders/domain/order_lines.h"

#include <gmock/gmock.h>

using namespace orderstest;
using namespace orders::testing;
using orders::RoomOrderCatalogActions;
using orders::RoomOrderLine;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

const QString kCorrectionTable = QStringLiteral("table_7");

// m_actions takes its controller from m_a, so the order of these two members matters.
class CorrectionActionsTest : public ActionsFixture {
protected:
    ControlledDevice m_a = makeControlledDevice(QStringLiteral("user-a"));
    RoomOrderCatalogActions m_actions{m_a.controller};

    // Overwrites the whole document, bypassing the controller, so a test can start over with it as
    // often as it needs. The returned state gives the revision to count from.
    RoomTableState seeded(QList<RoomOrderLine> lines)
    {
        const RoomTableState state = openTable(kCorrectionTable, 7).copyWith({.lines = std::move(lines)});
        seed(state);
        return state;
    }
    // Lists the ids the tests choose themselves; a line with a drawn id appears as "new", since
    // its value can't be known beforehand.
    QStringList storedShape() { return shape(stored(kCorrectionTable).lines, {"s", "p", "c", "c2", "b"}); }
};

} // namespace

TEST_F(CorrectionActionsTest, EachCorrectionIsWrittenUnderItsActionKey)
{
    const struct {
        const char *key;
        // Holds the change without starting it, so the loop can seed the session first.
        std::function<QCoro::Task<void>()> run;
        QStringList shape;
    } cases[] = {
        {"remove_line", [&] { return m_actions.removeLine(kCorrectionTable, "p"); }, {"s:3"}},
        {"decrement_line", [&] { return m_actions.decrementLine(kCorrectionTable, "p"); }, {"s:3", "p:1"}},
        {"set_line_quantity", [&] { return m_actions.setLineQuantity("s", 5, kCorrectionTable); }, {"s:3", "new:2", "p:2"}},
        {"set_line_course", [&] { return m_actions.setLineCourse(kCorrectionTable, "s", orders::RoomLineCourse::entree); },
         {"s:3", "p:2"}},
        {"set_line_note", [&] { return m_actions.setLineNote(kCorrectionTable, "p", "Sans olive", 1); }, {"s:3", "p:1", "new:1"}},
        {"adjust_ingredient_on_line",
         [&] { return m_actions.adjustIngredientsOnLine({{supplement("Olive", 0.0), std::nullopt}}, "s", kCorrectionTable, 3); },
         {"s:3", "p:2"}},
        {"remove_line", [&] { return m_actions.removeLine(kCorrectionTable, "missing"); }, {"s:3", "p:2"}},
    };
    // A sent line keeps its quantity: setting "s" from 3 to 5 leaves s:3 and puts the other 2 on a
    // new line. A pending line may be split instead: a note for 1 of the 2 "p" gives p:1 and
    // new:1. Removing an unknown line changes no line but is still written under its key.
    for (const auto &c : cases) {
        // Each case starts from the same two lines, so one more than the seeded revision means
        // exactly one write.
        const RoomTableState before = seeded({sentPizza("s", 3), pizza("p", 2)});
        runTask(c.run());
        EXPECT_EQ(lastAction(kCorrectionTable), c.key);
        EXPECT_EQ(storedShape(), c.shape) << c.key;
        EXPECT_EQ(stored(kCorrectionTable).revision, before.revision + 1) << c.key;
        EXPECT_EQ(m_a.controller->tables().first(), stored(kCorrectionTable)) << "shown at once: " << c.key;
    }
}

TEST_F(CorrectionActionsTest, IngredientChangeWithNothingToApplyWritesNothing)
{
    seeded({pizza("p", 2)});
    // Two ways of having nothing to do: no ingredient change at all, then a change applied to a
    // quantity of 0. Neither reaches the store, unlike the removal of an unknown line.
    runTask(m_actions.adjustIngredientsOnLine({}, "p", kCorrectionTable, 1));
    runTask(m_actions.adjustIngredientsOnLine({{supplement("Olive", 0.0), std::nullopt}}, "p", kCorrectionTable, 0));
    EXPECT_EQ(stored(kCorrectionTable).revision, 0);
}

TEST_F(CorrectionActionsTest, CancellingMoreThanWasSentCancelsTheRestThenNothing)
{
    seeded({sentPizza("s", 3)});
    // 5 are asked for but 3 were sent, so 3 are cancelled. The sent line stays as it is, and the
    // cancellation is a new line of 3 beside it.
    EXPECT_EQ(runTask(m_actions.cancelSentLine(5, sentPizza("s", 3), kCorrectionTable)), 3);
    EXPECT_EQ(storedShape(), (QStringList{"s:3", "new:3"}));
    // The 3 sent are already matched by the 3 cancelled, so nothing remains and the count is 0.
    EXPECT_EQ(runTask(m_actions.cancelSentLine(5, sentPizza("s", 3), kCorrectionTable)), 0);
    EXPECT_EQ(storedShape(), (QStringList{"s:3", "new:3"}));
    EXPECT_EQ(lastAction(kCorrectionTable), "cancel_sent_line");
    EXPECT_EQ(stored(kCorrectionTable).revision, 2) << "a change that finds nothing to cancel is still written";
}

TEST_F(CorrectionActionsTest, RetriedChangeDrawsNewIdsAndReturnsTheLastRunsCount)
{
    seeded({sentPizza("s", 3)});
    // Between the first run's read and its commit, another device adds a pending cancellation of 1.
    m_a.device.documents->runAfterNextTransactionRead(kCorrectionTable, [this]() -> QCoro::Task<void> {
        // Revision 1 makes this look like a normal write by the other device, so the repeated
        // change ends at revision 2.
        seed(openTable(kCorrectionTable, 7).copyWith({.lines = QList{sentPizza("s", 3), cancellation("c", 1)}, .revision = 1}));
        co_return;
    });
    // The first run would cancel 3. The second finds 1 already pending, so it cancels 3 - 1 = 2
    // and adds them to "c", which becomes 3. The caller gets 2, not the first run's 3 nor a sum of
    // both.
    EXPECT_EQ(runTask(m_actions.cancelSentLine(5, sentPizza("s", 3), kCorrectionTable)), 2);
    EXPECT_EQ(storedShape(), (QStringList{"s:3", "c:3"}));
    EXPECT_EQ(stored(kCorrectionTable).revision, 2);

    seeded({sentPizza("s", 3)});
    m_a.device.documents->runAfterNextTransactionRead(kCorrectionTable, [this]() -> QCoro::Task<void> {
        // Only the covers differ here, so both runs cancel the same quantity and the drawn ids can
        // be compared.
        seed(openTable(kCorrectionTable, 7).copyWith({.covers = 2, .lines = QList{sentPizza("s", 3)}}));
        co_return;
    });
    // The log already holds the attempts of the first half of the test; this offset leaves them
    // out.
    const qsizetype attemptsBefore = m_a.device.documents->attemptedTransactionWrites().size();
    EXPECT_EQ(runTask(m_actions.cancelSentLine(1, sentPizza("s", 3), kCorrectionTable)), 1);
    const auto attempts = m_a.device.documents->attemptedTransactionWrites().mid(attemptsBefore);
    ASSERT_EQ(attempts.size(), 2);
    // The cancellation is appended at the end, so the last line of the attempted document is the
    // one whose id was drawn.
    const auto lineId = [](const QList<docdb::Write> &writes) {
        const RoomTableState written = RoomTableState::fromMap(kCorrectionTable, writes.first().data);
        return written.lines.last().id;
    };
    EXPECT_NE(lineId(attempts.at(0)), lineId(attempts.at(1)));
    // Only the id of the second attempt reaches the store; the first attempt left nothing behind.
    EXPECT_EQ(stored(kCorrectionTable).lines.last().id, lineId(attempts.at(1)));
    // The other device's covers survive because the second run starts from what it has just read,
    // not from the first run's copy.
    EXPECT_EQ(stored(kCorrectionTable).covers, 2);
}

TEST_F(CorrectionActionsTest, SessionClosedDuringTheChangeIsNotWrittenAndCountsNothing)
{
    seeded({sentPizza("s", 3)});
    // The closed copy has its own revision, 4, so the comparisons below would notice even one
    // further write.
    const RoomTableState closed =
        openTable(kCorrectionTable, 7).copyWith({.lines = QList{sentPizza("s", 3)}, .isOpen = false, .isClosed = true, .revision = 4});
    m_a.device.documents->runAfterNextTransactionRead(kCorrectionTable, [this, closed]() -> QCoro::Task<void> {
        seed(closed);
        co_return;
    });
    // The first run saw an open session and could cancel 2, but the run that counts meets the
    // closed one and returns 0.
    EXPECT_EQ(runTask(m_actions.cancelSentLine(2, sentPizza("s", 3), kCorrectionTable)), 0);
    EXPECT_EQ(stored(kCorrectionTable), closed);
    EXPECT_EQ(m_a.controller->tables().first(), closed) << "the stored copy replaces the local one";

    // Tried again now that the local copy is closed too: the stored session still stays exactly as
    // it was.
    runTask(m_actions.removeLine(kCorrectionTable, "s"));
    EXPECT_EQ(stored(kCorrectionTable), closed);
}
