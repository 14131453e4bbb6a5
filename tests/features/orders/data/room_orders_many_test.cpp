/*
 * Checks changes to several table sessions made in one transaction: a callback gets the sessions
 * read and returns the writes, which are stored together or not at all. Sessions are seeded as raw
 * documents, changed through the repository or the store beneath it, then read back to compare
 * note, revision and last action. The cases cover id clean-up, refusal because of one closed
 * session, errors thrown by the callback and commits that must be retried. The last test covers
 * the argument checks of a change tied to a customer movement.
 */
#include "support/orders_fixture.h"
#include "tests/support/faulty_document_store.h"

#include "features/orders/data/room_orders_repository.h"
#include "features/orders/domain/store_errors.h"
#include "features/orders/domain/customer_account_movement.h"
#include "support/run_task.h"

#include <gmock/gmock.h>

using namespace orderstest;
using orders::FirestoreRoomOrdersStore;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

using Read = QList<std::optional<RoomTableState>>;
using Writes = QList<FirestoreRoomOrdersStore::TableWrite>;

class ManySessionsTest : public OrdersFixture {
protected:
    Device m_device = makeDevice();

    // Writes the document directly, so the seeded revision stays as given and is not counted up by
    // the store.
    void seed(const RoomTableState &state) { writeRaw(tablePath(state.id), state.toMap()); }
    QString lastAction(const QString &id) { return readRaw(tablePath(id)).data.value("lastAction").toText(); }
    std::optional<RoomTableState> stored(const QString &id) { return runTask(m_device.repository->readTable(id)); }
    // Appends a mark to the note of every session read.
    static Writes markAll(const Read &read, const QString &mark, const QString &action)
    {
        // Missing sessions are skipped, so the result can be shorter than the read list and its
        // indexes need not match.
        Writes writes;
        for (const auto &state : read) {
            if (state)
                writes.append({state->copyWith({.tableNote = state->tableNote.value_or("") + mark}), action});
        }
        return writes;
    }
};

} // namespace

TEST_F(ManySessionsTest, WritesEverySessionWithItsOwnActionAndRevision)
{
    seed(openTable("table_a", 1).copyWith({.revision = 4}));
    seed(openTable("table_b", 2));
    // Ids are trimmed and repeats dropped, keeping first-seen order: four ids become table_a,
    // table_b and table_missing. The missing one still has its place in the read list, as an empty
    // optional.
    const auto result = runTask(m_device.repository->updateTables(
        {"table_a", " table_b ", "table_a", "table_missing"}, [](const Read &read) {
            EXPECT_EQ(read.size(), 3);
            EXPECT_FALSE(read.at(2).has_value());
            Writes writes = markAll(read, "x", "first");
            writes[1].action = "second";
            return writes;
        }));
    ASSERT_TRUE(result.written);
    ASSERT_EQ(result.tables.size(), 2);
    // Revisions go up by one per session from its own stored value: 4 becomes 5, and the unset one
    // becomes 1.
    EXPECT_EQ(result.tables[0].revision, 5);
    EXPECT_EQ(result.tables[1].revision, 1);
    EXPECT_EQ(stored("table_a"), result.tables[0]);
    EXPECT_EQ(stored("table_b")->tableNote, "x");
    EXPECT_EQ(lastAction("table_a"), "first");
    EXPECT_EQ(lastAction("table_b"), "second");
    EXPECT_FALSE(stored("table_missing").has_value());
}

TEST_F(ManySessionsTest, OneClosedSessionOrOneFailureWritesNothing)
{
    seed(openTable("table_a", 1));
    seed(openTable("table_b", 2).copyWith({.isOpen = false, .isClosed = true}));
    // table_b is closed and merge_table_source is not accepted on closed sessions, so the open
    // table_a must stay unwritten too. The sessions read still come back with the refusal.
    const auto refused = runTask(m_device.repository->updateTables(
        {"table_a", "table_b"}, [](const Read &read) { return markAll(read, "x", "merge_table_source"); }));
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.message, "Cette commande est deja cloturee dans Firestore et ne peut pas etre modifiee.");
    EXPECT_TRUE(refused.tables.isEmpty());
    EXPECT_EQ(refused.read.at(1)->isClosed, true);
    EXPECT_EQ(stored("table_a")->tableNote, std::nullopt);

    // An action accepted on closed sessions goes through.
    const auto accepted = runTask(m_device.repository->updateTables(
        {"table_a", "table_b"}, [](const Read &read) { return markAll(read, "p", "record_payment"); }));
    EXPECT_TRUE(accepted.written);
    EXPECT_EQ(stored("table_b")->tableNote, "p");

    EXPECT_THROW(runTask(m_device.repository->updateTables({"table_a"}, [](const Read &) -> Writes {
                     throw orders::StateError("refused");
                 })),
                 orders::StateError);
    // The callback may only write sessions that were read: changing the id to table_other is an
    // argument error, and nothing is stored under either id.
    EXPECT_THROW(runTask(m_device.repository->updateTables({"table_a"}, [](const Read &read) {
                     Writes writes = markAll(read, "z", "x");
                     writes[0].state.id = "table_other";
                     return writes;
                 })),
                 orders::ArgumentError);
    // A blank id is an error even beside a valid one and with no writes returned.
    EXPECT_THROW(runTask(m_device.repository->updateTables({"table_a", " "}, [](const Read &) { return Writes{}; })),
                 orders::ArgumentError);
    // Still the mark of the accepted payment, so none of the three throwing calls left a trace.
    EXPECT_EQ(stored("table_a")->tableNote, "p");
    EXPECT_FALSE(stored("table_other").has_value());
}

TEST_F(ManySessionsTest, RetriedTransactionKeepsOnlyTheLastRun)
{
    auto sqlite = std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath("orders.sqlite"));
    auto conflicting = std::make_shared<testsupport::FaultyDocumentStore>(sqlite);
    FirestoreRoomOrdersStore store(conflicting, kRestaurantId, "device::1", m_clock);
    seed(openTable("table_a", 1));
    seed(openTable("table_b", 2));
    // Two commits fail and the third goes through, so the callback runs three times.
    conflicting->failNextCommits(2);
    int runs = 0;
    const auto mutation = runTask(store.mutateTables({"table_a", "table_b"}, [&runs](const Read &read) {
        ++runs;
        return markAll(read, QString::number(runs), "retry");
    }));
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(conflicting->attempts(), 3);
    // Every run starts from the stored session, not from the previous run's result: the note is
    // "3" and not "123", and the revision is 1 and not 3.
    EXPECT_EQ(stored("table_a")->tableNote, "3");
    EXPECT_EQ(stored("table_b")->tableNote, "3");
    EXPECT_EQ(stored("table_b")->revision, 1);
    EXPECT_EQ(mutation.written.size(), 2);
}

TEST_F(ManySessionsTest, CustomerMovementChecksItsIdsInOrder)
{
    struct Case { QString table, customer, movement, name; };
    // Each row leaves the ids checked later blank as well, so the reported name proves the order:
    // table, then customer, then movement.
    const Case cases[] = {
        {" ", " ", " ", "tableId"}, {"table_a", "", "", "customerId"}, {"table_a", "c1", "  ", "movementId"}};
    for (const auto &c : cases) {
        try {
            runTask(m_device.store->mutateTableWithCustomerMovement(
                c.customer, RoomTableState{}, [](const RoomTableState &, const RoomTableState &) { return docdb::Map{}; },
                c.movement, c.table, [](const RoomTableState &s) { return s; }));
            ADD_FAILURE() << "no argument error for " << c.name.toStdString();
        } catch (const orders::ArgumentError &error) {
            EXPECT_EQ(error.name(), c.name);
            EXPECT_EQ(error.message(), "Must not be empty.");
        }
    }
}
