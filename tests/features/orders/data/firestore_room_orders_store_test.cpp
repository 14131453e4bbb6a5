/*
 * Tests the store that keeps table sessions as documents: how a session is written and read back,
 * how revisions and order numbers are raised, and which sessions the live lists show. Changes go
 * through mutateTable, which hands a session to a change function and stores what it returns with
 * the store's own fields. Many tests then read the raw document beside the decoded session, or
 * write a raw one first to imitate data from elsewhere. The remaining tests cover the helpers for
 * timestamps, sorting and device session ids.
 */
#include "support/orders_fixture.h"

#include "features/orders/data/room_orders_repository.h"
#include "features/orders/data/room_orders_normalization.h"
#include "features/orders/domain/store_errors.h"
#include "features/orders/domain/stored_type_error.h"
#include "support/drain_events.h"
#include "support/run_task.h"

#include <QRegularExpression>

#include <gmock/gmock.h>

using namespace orderstest;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

// Keeps the order of the tables, so comparing the result also checks how a list was sorted.
QStringList idsOf(const QList<RoomTableState> &tables)
{
    QStringList ids;
    for (const RoomTableState &table : tables)
        ids << table.id;
    return ids;
}

class StoreTest : public OrdersFixture {
protected:
    Device m_device = makeDevice();

    // Stores the given state whatever was there before: the change function ignores the stored
    // session it receives. The store still sets the revision and update time itself, so the
    // returned session differs from the argument in those.
    RoomTableState write(const QString &action, const RoomTableState &state)
    {
        return runTask(m_device.store->mutateTable(action, state, state.id,
                                                   [state](const RoomTableState &) { return state; }));
    }
};

// A session with a line, a payment, a discount and text fields filled in, so that a field lost
// while storing or reading shows up in a comparison.
RoomTableState richTable()
{
    RoomTableState state = openTable(QStringLiteral("table_rich"), 4);
    state.sessionKind = orders::OrderSessionKind::takeaway;
    state.serviceKey = QStringLiteral("2026-03-14-midi");
    state.dailyNumberScope = state.serviceKey;
    state.covers = 3;
    state.tableNote = QStringLiteral("Allergie noix");
    state.customerName = QStringLiteral("Mme Arnaud");
    orders::RoomOrderLine line;
    line.id = QStringLiteral("line-1");
    line.name = QStringLiteral("Tartare");
    line.quantity = 2;
    line.unitPrice = 14.5;
    line.printerRoles = {QStringLiteral("cuisine")};
    state.lines = {line};
    orders::RoomPaymentEntry payment;
    payment.id = QStringLiteral("pay-1");
    payment.amount = 10;
    payment.methodKey = QStringLiteral("cash");
    payment.methodLabel = QStringLiteral("Especes");
    // The seconds and milliseconds are there on purpose: a stored form that dropped them would not
    // compare equal.
    payment.createdAt = QDateTime(QDate(2026, 3, 14), QTime(12, 40, 5, 120), Qt::LocalTime);
    state.payments = {payment};
    state.discountAmount = 2;
    state.discountLabel = QStringLiteral("Fidelite");
    return state;
}

// The flags are set as a pair, since a session can also be neither open nor closed.
RoomTableState closedTable()
{
    RoomTableState state = openTable(QStringLiteral("table_closed"), 9);
    state.isOpen = false;
    state.isClosed = true;
    state.closedAt = QDateTime(QDate(2026, 3, 14), QTime(14, 0), Qt::LocalTime);
    return state;
}

} // namespace

TEST_F(StoreTest, StoredFormRoundTripsAndCarriesTheStoreKeys)
{
    const QList<RoomTableState> cases{openTable(QStringLiteral("table_plain")), richTable(), closedTable()};
    for (const RoomTableState &state : cases) {
        SCOPED_TRACE(state.id.toStdString());
        // A document with a foreign key exists before the write. It has to be gone afterwards,
        // which shows that the write replaces the whole document instead of merging into it.
        writeRaw(tablePath(state.id), {{QStringLiteral("stray"), QStringLiteral("old key")}});
        const RoomTableState written = write(QStringLiteral("  set_table_note "), state);
        // The document had no revision, so the first write gives 1. The update time comes from the
        // test clock, not from the state passed in.
        EXPECT_EQ(written, state.copyWith({.revision = 1, .updatedAt = m_clock->now()}));
        EXPECT_EQ(runTask(m_device.store->readTable(state.id)), written);

        const docdb::Map raw = readRaw(tablePath(state.id)).data;
        EXPECT_FALSE(raw.contains(QStringLiteral("stray")));
        EXPECT_EQ(raw.value(QStringLiteral("restaurantId")), docdb::Value(kRestaurantId));
        EXPECT_EQ(raw.value(QStringLiteral("tableId")), docdb::Value(state.id));
        // The action name is stored as given, with its surrounding spaces.
        EXPECT_EQ(raw.value(QStringLiteral("lastAction")), docdb::Value(QStringLiteral("  set_table_note ")));
        EXPECT_EQ(raw.value(QStringLiteral("lastWriterDeviceSessionId")),
                  docdb::Value(m_device.store->deviceSessionId()));
        // The server's time is not set by the test clock, so only its type is checked.
        EXPECT_TRUE(raw.value(QStringLiteral("updatedAtServer")).isTimestamp());
    }
}

// Changes that leave the lines alone still store them in their current form, and a change
// of the lines after such changes is stored.
TEST_F(StoreTest, LinesAreStoredInTheirCurrentFormAcrossChangesThatLeaveThemAlone)
{
    const RoomTableState rich = richTable();
    docdb::Map raw = rich.toMap();
    // Takes one key out of the stored line to imitate a line saved in an earlier form, before that
    // key was written.
    docdb::Map olderLine = raw.value(QStringLiteral("lines")).toArray().first().toMap();
    olderLine.remove(QStringLiteral("saleMode"));
    raw.insert(QStringLiteral("lines"), docdb::Array{olderLine});
    writeRaw(tablePath(rich.id), raw);

    // Applies one change and checks it from both sides: the raw lines have to equal the encoding
    // of the lines returned, and a fresh read has to give the same session.
    const auto change = [&](auto fn) {
        const RoomTableState changed = runTask(m_device.store->mutateTable(QStringLiteral("set_covers"), rich, rich.id, fn));
        EXPECT_EQ(readRaw(tablePath(rich.id)).data.value(QStringLiteral("lines")),
                  docdb::Value(RoomTableState::linesToArray(changed.lines)));
        EXPECT_EQ(runTask(m_device.store->readTable(rich.id)), changed);
        return changed;
    };
    const auto addCover = [](const RoomTableState &s) { return s.copyWith({.covers = s.covers + 1}); };
    for (int i = 0; i < 3; ++i)
        change(addCover);
    // The changes touched only the covers, yet the key removed above is back, because the lines
    // were written out again in full.
    EXPECT_TRUE(readRaw(tablePath(rich.id)).data.value(QStringLiteral("lines")).toArray().first().toMap().contains(
        QStringLiteral("saleMode")));

    // The earlier changes left the lines alone, so a store that kept on writing the lines it
    // already had would lose this second line.
    const RoomTableState twoLines = change([](const RoomTableState &s) {
        QList<orders::RoomOrderLine> lines = s.lines;
        lines.append(lines.first().copyWith({.id = QStringLiteral("line-2"), .quantity = 5}));
        return s.copyWith({.lines = lines});
    });
    ASSERT_EQ(twoLines.lines.size(), 2);
    // Two further changes of the covers have to keep both lines, not go back to the single one
    // stored earlier.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(change(addCover).lines, twoLines.lines);
}

// Whatever a change does to the lines, on whichever table, what is stored and read back are
// the lines it returned, even just after changes that left another table's lines alone.
TEST_F(StoreTest, EveryChangeOfTheLinesIsStoredOnTheTableItWasMadeOn)
{
    const RoomTableState rich = richTable();
    RoomTableState other = rich;
    other.id = QStringLiteral("table_other");
    other.lines.first().name = QStringLiteral("Tartare maison"); // same count, one field apart
    writeRaw(tablePath(rich.id), rich.toMap());
    writeRaw(tablePath(other.id), other.toMap());

    using Change = std::function<RoomTableState(const RoomTableState &)>;
    // Turns an edit made in place on a list into a change function. The edit works on a copy of
    // the lines, so the stored session passed in is not modified.
    const auto withLines = [](const std::function<void(QList<orders::RoomOrderLine> &)> &edit) -> Change {
        return [edit](const RoomTableState &s) {
            QList<orders::RoomOrderLine> lines = s.lines;
            edit(lines);
            return s.copyWith({.lines = lines});
        };
    };
    const Change addCover = [](const RoomTableState &s) { return s.copyWith({.covers = s.covers + 1}); };
    // The order is the point of this list. Changes of the covers come before and after changes of
    // the lines, and the two tables alternate, so lines remembered from one step or one table
    // would show up wrongly in the next.
    const std::pair<QString, Change> changes[] = {
        {rich.id, addCover},
        {other.id, addCover},
        {rich.id, addCover},
        {rich.id, withLines([](auto &lines) { lines.first().quantity += 1; })},
        {rich.id, addCover},
        {rich.id, withLines([](auto &lines) { lines.append(lines.first().copyWith({.id = QStringLiteral("line-2"), .quantity = 1})); })},
        {rich.id, addCover},
        {rich.id, withLines([](auto &lines) { lines.swapItemsAt(0, 1); })},
        {other.id, addCover},
        {rich.id, withLines([](auto &lines) {
             // The added line also has another type, so the check goes beyond the id and the
             // quantity.
             lines.append(lines.first().copyWith({.id = QStringLiteral("line-3"), .quantity = 1,
                                                  .lineType = orders::RoomOrderLineType::productCancellation}));
         })},
        {rich.id, addCover},
        {other.id, withLines([](auto &lines) { lines.first().sendStatus = orders::RoomLineSendStatus::sentKitchen; })},
        {rich.id, addCover},
        {other.id, addCover},
    };
    int step = 0;
    for (const auto &[tableId, change] : changes) {
        SCOPED_TRACE(step++);
        // Both documents exist already, so this is just the starting state mutateTable requires;
        // the changes work on the stored session.
        const RoomTableState start = tableId == rich.id ? rich : other;
        const RoomTableState changed = runTask(m_device.store->mutateTable(QStringLiteral("set_covers"), start, tableId, change));
        EXPECT_EQ(changed.id, tableId);
        EXPECT_EQ(readRaw(tablePath(tableId)).data.value(QStringLiteral("lines")),
                  docdb::Value(RoomTableState::linesToArray(changed.lines)));
        EXPECT_EQ(runTask(m_device.store->readTable(tableId)), changed);
    }
    // The name is the one difference the two tables had at the start. If the lines of one had been
    // written to the other, it would be lost.
    EXPECT_EQ(runTask(m_device.store->readTable(other.id))->lines.first().name, QStringLiteral("Tartare maison"));
    // One original line plus line-2 and line-3; the swap in between changed the order but not the
    // count.
    EXPECT_EQ(runTask(m_device.store->readTable(rich.id))->lines.size(), 3);
}

TEST_F(StoreTest, RevisionFollowsTheStoredOneWhateverTheChangeReturns)
{
    const QString id = QStringLiteral("table_rev");
    // No document exists yet, so the change receives the starting state passed in, and the first
    // stored revision is 1.
    const RoomTableState first = runTask(m_device.store->mutateTable(
        QStringLiteral("set_covers"), openTable(id), id, [](const RoomTableState &s) { return s; }));
    EXPECT_EQ(first.revision, 1);
    // Now a document exists, so the starting state with the id "unused" plays no part. The change
    // asks for revision 42, but the store counts on from the stored 1 and writes 2.
    const RoomTableState second =
        runTask(m_device.store->mutateTable(QStringLiteral("set_covers"), openTable(QStringLiteral("unused")), id,
                                            [](const RoomTableState &s) { return s.copyWith({.revision = 42}); }));
    EXPECT_EQ(second.revision, 2);
    EXPECT_EQ(runTask(m_device.store->readTable(id))->revision, 2);
}

TEST_F(StoreTest, AThrowingChangeWritesNothingAndReachesTheCaller)
{
    const QString id = QStringLiteral("table_throw");
    // The return type has to be spelled out: a lambda that only throws would be deduced as
    // returning void and would not fit as a change function.
    auto failing = [](const RoomTableState &) -> RoomTableState { throw std::runtime_error("refused"); };
    EXPECT_THROW(runTask(m_device.store->mutateTable(QStringLiteral("close_table"), openTable(id), id, failing)),
                 std::runtime_error);
    // The exception left the change before anything was stored, so the table has no document at
    // all.
    EXPECT_FALSE(readRaw(tablePath(id)).exists);
}

TEST_F(StoreTest, StoreTimestampsAtAnyDepthReadAsDates)
{
    const QDateTime openedAt(QDate(2026, 3, 14), QTime(11, 58, 7, 250), Qt::LocalTime);
    const QDateTime paidAt(QDate(2026, 3, 14), QTime(13, 1, 2, 3), Qt::LocalTime);
    docdb::Map raw = richTable().toMap();
    // Replaces the text date with a store timestamp at the top level; the payment below gets one
    // inside a list, so both depths are covered.
    raw.insert(QStringLiteral("openedAt"), docdb::Timestamp::fromDateTime(openedAt));
    docdb::Array payments = raw.value(QStringLiteral("payments")).toArray();
    docdb::Map payment = payments.first().toMap();
    payment.insert(QStringLiteral("createdAt"), docdb::Timestamp::fromDateTime(paidAt));
    // payment and payments are copies, so the edit is put back step by step: the map into the
    // array, then the array into the document.
    payments[0] = payment;
    raw.insert(QStringLiteral("payments"), payments);
    writeRaw(tablePath(QStringLiteral("table_rich")), raw);

    const auto read = runTask(m_device.store->readTable(QStringLiteral("table_rich")));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->openedAt, openedAt);
    EXPECT_EQ(read->payments.first().createdAt, paidAt);
}

// The lines this device wrote last are read back without normalizing them; lines rewritten
// elsewhere since, holding a timestamp, are normalized again.
TEST_F(StoreTest, LinesRewrittenElsewhereAreNormalizedAgain)
{
    const RoomTableState table = richTable();
    const auto addCover = [](const RoomTableState &s) { return s.copyWith({.covers = s.covers + 1}); };
    // This write and the two changes after it make the device the last writer of these lines, the
    // situation in which it reads them back without normalizing.
    write(QStringLiteral("seed"), table);
    for (int i = 0; i < 2; ++i)
        runTask(m_device.store->mutateTable(QStringLiteral("set_covers"), table, table.id, addCover));

    const QDateTime moment(QDate(2026, 3, 14), QTime(12, 30, 0, 5), Qt::LocalTime);
    docdb::Map raw = readRaw(tablePath(table.id)).data;
    docdb::Array lines = raw.value(QStringLiteral("lines")).toArray();
    docdb::Map line = lines.first().toMap();
    // A note is text once decoded, so a timestamp here reads properly only if the lines were
    // normalized after this rewrite.
    line.insert(QStringLiteral("note"), docdb::Timestamp::fromDateTime(moment));
    lines[0] = line;
    raw.insert(QStringLiteral("lines"), lines);
    // Writes past the device's store, as another writer would, with the lines different from those
    // the device remembers.
    writeRaw(tablePath(table.id), raw);

    const RoomTableState changed =
        runTask(m_device.store->mutateTable(QStringLiteral("set_covers"), table, table.id, addCover));
    // Two changes before the rewrite and one after it. The rewrite started from the stored
    // document, so it kept the first two.
    EXPECT_EQ(changed.covers, table.covers + 3);
    ASSERT_EQ(changed.lines.size(), 1);
    // The timestamp became local time as text, with the 5 milliseconds written as .005.
    EXPECT_EQ(changed.lines.first().note, QStringLiteral("2026-03-14T12:30:00.005"));
}

TEST(NormalizationTest, TimestampsBecomeLocalTextAtEveryDepthAndOtherValuesStay)
{
    const QDateTime moment(QDate(2026, 3, 14), QTime(12, 30, 0, 5), Qt::LocalTime);
    docdb::Timestamp withMicros = docdb::Timestamp::fromDateTime(moment);
    // Adds 42 microseconds to a time ending in 5 milliseconds, so the text expected for this case
    // ends in .005042, while a time without microseconds keeps three digits.
    withMicros.micros += 42;
    const docdb::Value text(QStringLiteral("2026-03-14T12:30:00.005"));
    const docdb::Map nested{{QStringLiteral("at"), docdb::Timestamp::fromDateTime(moment)},
                            {QStringLiteral("n"), 3}};
    // The cases go from a bare timestamp to one inside an array and one two maps deep. Null and
    // plain text have no timestamp and have to come back equal.
    const struct {
        docdb::Value input;
        docdb::Value expected;
    } cases[] = {
        {docdb::Timestamp::fromDateTime(moment), text},
        {withMicros, docdb::Value(QStringLiteral("2026-03-14T12:30:00.005042"))},
        {docdb::Array{nested, 1.5}, docdb::Array{docdb::Map{{QStringLiteral("at"), text}, {QStringLiteral("n"), 3}}, 1.5}},
        // Only the part holding a timestamp changes; what precedes and follows it stays.
        {docdb::Array{1, docdb::Map{{QStringLiteral("a"), docdb::Map{{QStringLiteral("k"), 2}}}, {QStringLiteral("at"), nested},
                                    {QStringLiteral("z"), QStringLiteral("y")}}},
         docdb::Array{1, docdb::Map{{QStringLiteral("a"), docdb::Map{{QStringLiteral("k"), 2}}},
                                    {QStringLiteral("at"), docdb::Map{{QStringLiteral("at"), text}, {QStringLiteral("n"), 3}}},
                                    {QStringLiteral("z"), QStringLiteral("y")}}}},
        {docdb::Value(nullptr), docdb::Value(nullptr)},
        {docdb::Value(QStringLiteral("x")), docdb::Value(QStringLiteral("x"))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orders::normalizeFirestoreValue(c.input), c.expected) << c.input.toText().toStdString();
    // The input keeps its timestamp: the normalized copy does not write through a shared part.
    EXPECT_TRUE(nested.value(QStringLiteral("at")).isTimestamp());
}

// The session reader leaves the server's time as stored; every other timestamp still reads as a date.
TEST(NormalizationTest, SessionReadsTheSameWithItsServerTimeLeftAsStored)
{
    const docdb::Timestamp moment =
        docdb::Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 14), QTime(12, 30, 0, 5), Qt::LocalTime));
    docdb::Map raw = richTable().toMap();
    // Three timestamps go in: the server's time, the update time and a payment's date. Just the
    // first is expected to survive as a timestamp.
    raw.insert(orders::kServerTimeField, moment);
    raw.insert(QStringLiteral("updatedAt"), moment);
    docdb::Array payments = raw.value(QStringLiteral("payments")).toArray();
    docdb::Map payment = payments.first().toMap();
    payment.insert(QStringLiteral("createdAt"), moment);
    payments[0] = payment;
    raw.insert(QStringLiteral("payments"), payments);

    const docdb::Map session = orders::normalizeSessionMap(raw);
    EXPECT_TRUE(session.value(orders::kServerTimeField).isTimestamp());
    EXPECT_TRUE(session.value(QStringLiteral("updatedAt")).isString());
    // Decoding the session gives the same result whether or not the server's time was converted,
    // so leaving it as stored loses nothing.
    EXPECT_EQ(RoomTableState::fromMap(QStringLiteral("t"), session),
              RoomTableState::fromMap(QStringLiteral("t"), orders::normalizeFirestoreMap(raw)));
    // Nothing else to change: the map read is handed on, not copied.
    raw.insert(QStringLiteral("updatedAt"), QStringLiteral("2026-03-14T12:30:00.005"));
    // Puts the payments back in their text form. With updatedAt also back to text, the server's
    // time is the one timestamp left, and there is nothing to convert.
    raw.insert(QStringLiteral("payments"), richTable().toMap().value(QStringLiteral("payments")));
    EXPECT_TRUE(orders::normalizeSessionMap(raw).isSharedWith(raw));
}

TEST(SortTablesTest, NewestFirstThenIdWithUndatedLast)
{
    const auto at = [](int minute) { return QDateTime(QDate(2026, 3, 14), QTime(12, minute), Qt::LocalTime); };
    const auto table = [](const QString &id, std::optional<QDateTime> updatedAt) {
        RoomTableState state;
        state.id = id;
        state.updatedAt = updatedAt;
        return state;
    };
    // a and b share the same minute, so the id decides between them. c is newer than both, and the
    // table without a date goes last although it is second in the input.
    QList<RoomTableState> tables{table(QStringLiteral("b"), at(5)), table(QStringLiteral("undated"), std::nullopt),
                                 table(QStringLiteral("c"), at(9)), table(QStringLiteral("a"), at(5))};
    QStringList ids;
    for (const RoomTableState &state : orders::sortTables(tables))
        ids << state.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("undated")}));
}

TEST_F(StoreTest, BlankIdsAndNamespacesAreRefusedBeforeAnyAccess)
{
    // Reading a blank id gives no session rather than an error, unlike the change and the creation
    // below.
    EXPECT_EQ(runTask(m_device.store->readTable(QStringLiteral("  "))), std::nullopt);
    try {
        runTask(m_device.store->mutateTable(QStringLiteral("set_covers"), RoomTableState{}, QStringLiteral("  "),
                                            [](const RoomTableState &s) { return s; }));
        // Reached if no exception was thrown. An exception of another type is not caught here and
        // fails the test by itself.
        ADD_FAILURE() << "a blank id was accepted";
    } catch (const orders::ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("tableId"));
        EXPECT_EQ(error.message(), QStringLiteral("Must not be empty."));
        // The error carries the id as it was passed, with its spaces, not a trimmed one.
        EXPECT_EQ(error.value(), QStringLiteral("  "));
    }
    try {
        runTask(m_device.store->createNumberedTable([](orders::NumberedTableNumbers) { return RoomTableState{}; },
                                                    QStringLiteral(" "), QStringLiteral("table_x")));
        ADD_FAILURE() << "a blank namespace was accepted";
    } catch (const orders::ArgumentError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Order number namespaces must not be empty."));
    }
    // The count of transaction reads is still zero, so the refusals came before a transaction had
    // read a document.
    EXPECT_EQ(m_device.documents->transactionReads(QString()), 0);
}

TEST_F(StoreTest, CreationOnAnExistingIdFailsAndRaisesNoCounter)
{
    const QString id = QStringLiteral("table_taken");
    // Puts the session in place first, so the creation below meets an existing document under the
    // same id.
    write(QStringLiteral("set_covers"), openTable(id));
    const QString daily = QStringLiteral("orders::daily::dine_in::2026-03-14-midi");
    try {
        runTask(m_device.store->createNumberedTable([id](orders::NumberedTableNumbers) { return openTable(id); },
                                                    daily, id));
        ADD_FAILURE() << "an existing session was created again";
    } catch (const orders::StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("room_order_already_exists"));
    }
    // Neither counter exists, so the failed creation used up no number: the next session created
    // does not skip one.
    EXPECT_FALSE(readRaw(counterPath(QStringLiteral("orders::continuous"))).exists);
    EXPECT_FALSE(readRaw(counterPath(daily)).exists);
}

TEST_F(StoreTest, CreationHandsOutBothNumbersAndWritesRevisionOne)
{
    // The store calls this with the numbers it has drawn. The id "ignored" and revision 7 are
    // wrong on purpose: the session has to be stored under the id given to createNumberedTable,
    // with revision 1.
    const auto builder = [](orders::NumberedTableNumbers numbers) {
        RoomTableState state = openTable(QStringLiteral("ignored"), numbers.dailyNumber);
        state.continuousNumber = numbers.continuousNumber;
        state.revision = 7;
        return state;
    };
    const QString dineIn = QStringLiteral("orders::daily::dine_in::2026-03-14-midi");
    const QString takeaway = QStringLiteral("orders::daily::takeaway::2026-03-14-midi");
    const RoomTableState first = runTask(m_device.store->createNumberedTable(builder, dineIn, QStringLiteral("t1")));
    const RoomTableState second = runTask(m_device.store->createNumberedTable(builder, takeaway, QStringLiteral("t2")));
    // Same namespace twice: one counter raised once.
    const RoomTableState third = runTask(
        m_device.store->createNumberedTable(builder, QStringLiteral("orders::continuous"), QStringLiteral("t3")));
    EXPECT_EQ((std::pair{first.continuousNumber, first.dailyNumber}), (std::pair{qint64(1), qint64(1)}));
    // Takeaway has a daily counter of its own, which starts at 1, while the continuous number goes
    // on to 2.
    EXPECT_EQ((std::pair{second.continuousNumber, second.dailyNumber}), (std::pair{qint64(2), qint64(1)}));
    // Here the daily namespace is the continuous one. Both numbers are 3: raising the counter once
    // for each would have given 3 and 4.
    EXPECT_EQ((std::pair{third.continuousNumber, third.dailyNumber}), (std::pair{qint64(3), qint64(3)}));
    EXPECT_EQ(first.revision, 1);
    EXPECT_EQ(readRaw(tablePath(QStringLiteral("t1"))).data.value(QStringLiteral("lastAction")),
              docdb::Value(QStringLiteral("create_numbered_order")));
    // The counter holds the next number to hand out, so after 1, 2 and 3 it stands at 4.
    EXPECT_EQ(readRaw(counterPath(QStringLiteral("orders::continuous"))).data.value(QStringLiteral("nextValue")),
              docdb::Value(4));
}

TEST_F(StoreTest, WatchesListOpenOrRecentlyClosedSessionsSortedAndReadTablesListsAll)
{
    RoomTableState older = openTable(QStringLiteral("older"));
    write(QStringLiteral("set_covers"), older);
    // Moves the clock so that the two open sessions have different update times and the
    // newest-first order is visible.
    m_clock->advance(std::chrono::minutes(1));
    write(QStringLiteral("set_covers"), openTable(QStringLiteral("newer")));
    write(QStringLiteral("close_table"), closedTable());

    QList<QStringList> emitted;
    const auto registration = m_device.store->watchTables().listen([&emitted](const QList<RoomTableState> &tables) {
        emitted << idsOf(tables);
    });
    ASSERT_TRUE(waitUntil([&] { return !emitted.isEmpty(); }));
    // The closed session was written last but is missing here: the live list shows the two open
    // ones, newest first.
    EXPECT_EQ(emitted.last(), (QStringList{QStringLiteral("newer"), QStringLiteral("older")}));
    EXPECT_EQ(runTask(m_device.store->readTables()).size(), 3);

    RoomTableState longAgo = closedTable();
    longAgo.id = QStringLiteral("closed_long_ago");
    // Closed 31 days before the clock's time, which puts it outside the recently closed list,
    // while table_closed stays in it.
    longAgo.closedAt = m_clock->now().addDays(-31);
    write(QStringLiteral("close_table"), longAgo);
    std::optional<QStringList> closedIds;
    const auto closedRegistration =
        m_device.store->watchRecentlyClosedTables().listen([&closedIds](const QList<RoomTableState> &tables) {
            closedIds = idsOf(tables);
        });
    ASSERT_TRUE(waitUntil([&] { return closedIds.has_value(); }));
    EXPECT_EQ(*closedIds, QStringList{QStringLiteral("table_closed")});
}

// A merged, attached, cancelled or quoted session is neither open nor closed, for good: the
// live list leaves them out, or it would carry every one of a year's at each change.
TEST_F(StoreTest, TheLiveListLeavesOutSessionsThatAreNeitherOpenNorClosed)
{
    write(QStringLiteral("set_covers"), openTable(QStringLiteral("table_open")));
    // Builds a session that was opened and then taken off the floor: no longer open, with no
    // lines, and not marked as closed.
    const auto limbo = [](const QString &id) {
        RoomTableState state = openTable(id);
        state.isOpen = false;
        state.lines.clear();
        return state;
    };
    RoomTableState merged = limbo(QStringLiteral("table_merged"));
    merged.mergedIntoTableId = QStringLiteral("table_open");
    merged.mergedAt = m_clock->now();
    // Unlike the others this one keeps its lines and payment, so a session is left out because of
    // its state and not because it is empty.
    RoomTableState quoted = richTable();
    quoted.id = QStringLiteral("table_quoted");
    quoted.isOpen = false;
    quoted.quoteId = QStringLiteral("quote-1");
    const struct {
        const char *action;
        RoomTableState state;
    } leftOut[] = {{"cancel_empty_table", limbo(QStringLiteral("table_cancelled"))},
                   {"merge_tables", merged},
                   {"convert_order_to_quote", quoted}};
    for (const auto &session : leftOut)
        write(QString::fromLatin1(session.action), session.state);

    // Optional, so that the wait ends at the first delivery even if the list in it is empty.
    std::optional<QStringList> shown;
    const auto registration = m_device.store->watchTables().listen([&shown](const QList<RoomTableState> &tables) {
        shown = idsOf(tables);
    });
    ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
    EXPECT_EQ(*shown, QStringList{QStringLiteral("table_open")});
    // The open table and the three left out. Reading all tables still finds them, as does reading
    // them by id below.
    EXPECT_EQ(runTask(m_device.store->readTables()).size(), 4);
    for (const auto &session : leftOut)
        EXPECT_TRUE(runTask(m_device.store->readTable(session.state.id)).has_value()) << session.action;

    // Reopened, a session is listed again.
    write(QStringLiteral("reopen_closed_table"), openTable(QStringLiteral("table_cancelled")));
    // The subscription from above is still alive, so the reopened session has to appear in it
    // beside table_open.
    ASSERT_TRUE(waitUntil([&] { return shown && shown->size() == 2; }));
    EXPECT_TRUE(shown->contains(QStringLiteral("table_cancelled")));
}

TEST_F(StoreTest, AnUnreadableSessionReachesTheWatchAsItsErrorAndTheNextSnapshotsStillCome)
{
    write(QStringLiteral("set_covers"), openTable(QStringLiteral("table_1")));
    QList<QStringList> emitted;
    QStringList errors;
    // Two callbacks: decoded lists go to the first, failures to the second. Counting them apart
    // shows that a bad snapshot does not also arrive as a list.
    const auto registration = m_device.store->watchTables().listen(
        [&emitted](const QList<RoomTableState> &tables) {
            emitted << idsOf(tables);
        },
        [&errors](const std::exception_ptr &error) {
            // The error arrives as an exception pointer, so it has to be thrown again to learn its
            // type. The key of a StoredTypeError names the field that could not be read.
            try {
                std::rethrow_exception(error);
            } catch (const orders::StoredTypeError &unreadable) {
                errors << unreadable.key();
            } catch (...) {
                errors << QStringLiteral("another error");
            }
        });
    ASSERT_TRUE(waitUntil([&] { return emitted.size() == 1; }));

    // Puts text where an array of lines is expected, directly in the document, so the next
    // snapshot cannot be decoded.
    runTask(m_device.documents->update(tablePath(QStringLiteral("table_1")),
                                       {{QStringLiteral("lines"), docdb::Value(QStringLiteral("illisible"))}}));
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("lines")});

    runTask(m_device.documents->update(tablePath(QStringLiteral("table_1")),
                                       {{QStringLiteral("lines"), docdb::Value(docdb::Array{})}}));
    // The second list arrives on the same subscription, so the error in between did not end it.
    ASSERT_TRUE(waitUntil([&] { return emitted.size() == 2; }));
    EXPECT_EQ(emitted.last(), QStringList{QStringLiteral("table_1")});
}

TEST_F(StoreTest, AChangeIsDecodedOnceByItsWriterAndOnceByEachOtherDevice)
{
    Device other = makeDevice(QStringLiteral("user-2"));
    write(QStringLiteral("set_covers"), richTable());
    // The listener writes into this object through a pointer, so it has to stay where it is. The
    // registration is the last member and is therefore destroyed first, before the list the
    // listener fills.
    struct Watch {
        std::shared_ptr<orders::FirestoreRoomOrdersStore> store;
        QList<RoomTableState> seen;
        docdb::ListenerRegistration registration;
    };
    Watch here{m_device.store, {}, {}};
    Watch there{other.store, {}, {}};
    for (Watch *watch : {&here, &there})
        watch->registration = watch->store->watchTables().listen(
            [watch](const QList<RoomTableState> &tables) { watch->seen = tables; });
    // True once the watch shows exactly one session at the given revision, which tells the new
    // state from the one already on screen.
    const auto seenAt = [](const Watch &watch, qint64 revision) {
        return watch.seen.size() == 1 && watch.seen[0].revision == revision;
    };
    ASSERT_TRUE(waitUntil([&] { return seenAt(here, 1) && seenAt(there, 1); }));

    // Each writer in turn: its transaction decodes once and its own echo not at all; the other
    // device decodes what it sees, and both hold the same session.
    const struct {
        Watch *writer;
        Watch *reader;
        qint64 covers;
    } turns[] = {{&here, &there, 5}, {&there, &here, 6}};
    qint64 revision = 1;
    for (const auto &turn : turns) {
        // The counts are taken at the start of each turn, because the first write and the opening
        // of the watches have decoded sessions too; the checks use the differences.
        const qint64 writerBefore = turn.writer->store->sessionsDecoded();
        const qint64 readerBefore = turn.reader->store->sessionsDecoded();
        const RoomTableState written = runTask(turn.writer->store->mutateTable(
            QStringLiteral("set_covers"), richTable(), QStringLiteral("table_rich"),
            [covers = turn.covers](const RoomTableState &stored) { return stored.copyWith({.covers = covers}); }));
        ++revision;
        // Both watches have to show the new revision before the counts are compared, or the
        // reader's decode might not have happened yet.
        ASSERT_TRUE(waitUntil([&] { return seenAt(here, revision) && seenAt(there, revision); })) << turn.covers;
        // Lets pending events run, so that a further decode arriving late would still be counted.
        testsupport::drainEvents();
        // The one decode is the stored session its transaction reads. Its own change coming back
        // through the watch adds none.
        EXPECT_EQ(turn.writer->store->sessionsDecoded() - writerBefore, 1) << turn.covers;
        EXPECT_EQ(turn.reader->store->sessionsDecoded() - readerBefore, 1) << turn.covers;
        EXPECT_EQ(turn.writer->seen[0], written) << turn.covers;
        EXPECT_EQ(turn.reader->seen[0], written) << turn.covers;
    }
}

TEST(DeviceSessionIdTest, UidOrAnonymousThenAFreshUuid)
{
    // A missing id and one made of spaces both give "anonymous"; a real one is trimmed before use.
    const struct {
        std::optional<QString> uid;
        QString owner;
    } cases[] = {
        {std::nullopt, QStringLiteral("anonymous")},
        {QStringLiteral("   "), QStringLiteral("anonymous")},
        {QStringLiteral(" uid-42 "), QStringLiteral("uid-42")},
    };
    // The form of a random UUID, version 4: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const auto &c : cases) {
        const QString id = orders::FirestoreRoomOrdersStore::makeDeviceSessionId(c.uid);
        // The id is an owner and a UUID joined by "::". Here the part before the separator is
        // checked, and below the part after it.
        EXPECT_EQ(id.section(QStringLiteral("::"), 0, 0), c.owner);
        EXPECT_TRUE(uuid.match(id.section(QStringLiteral("::"), 1)).hasMatch()) << id.toStdString();
    }
    // The same input twice has to give two ids, so two sessions without a user can be told apart.
    EXPECT_NE(orders::FirestoreRoomOrdersStore::makeDeviceSessionId(std::nullopt),
              orders::FirestoreRoomOrdersStore::makeDeviceSessionId(std::nullopt));
}
