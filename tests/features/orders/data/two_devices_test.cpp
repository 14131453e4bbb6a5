/*
 * Puts two devices on one database file and lets four workers, two per device, write at the same
 * time, to see that no number is given twice and no change is lost. The workers are coroutines
 * that interleave at their awaits while waitUntil pumps the event loop. They add their outcomes to
 * one Tally, and the stored data is then compared with it.
 */
#include "support/orders_fixture.h"

#include "platform/docdb/cloud_error.h"
#include "support/run_task.h"

#include <gmock/gmock.h>

#include <set>

using namespace orderstest;
using orders::RoomTableState;

namespace {

struct Tally {
    // Holds note tokens in one test and table ids in the other. Its size plus failed tells when
    // the workers are done.
    QStringList committed;
    int failed = 0;
    std::set<qint64> continuous;
    std::set<qint64> daily;
    int duplicates = 0;
};

// One device's worker: changes one after another, each appending its own token to the note.
QCoro::Task<void> changeInTurn(Device device, QString tableId, QString worker, int count, Tally *tally)
{
    for (int i = 0; i < count; ++i) {
        const QString token = worker + QLatin1Char('-') + QString::number(i);
        try {
            // The new note is built from the state handed to the lambda, not from one read
            // earlier, so a rerun after a conflict appends to what another worker wrote: "a-0"
            // followed by "c-0" gives "a-0|c-0".
            auto write = device.repository->updateTable(
                QStringLiteral("set_table_note"), tableId, [token](const RoomTableState &state) {
                    const QString note = state.tableNote.value_or(QString());
                    return state.copyWith({.tableNote = note.isEmpty() ? token : note + QLatin1Char('|') + token});
                });
            co_await write;
            tally->committed << token;
        } catch (const docdb::CloudError &) {
            ++tally->failed; // the client gave up on contention: reported, not silent
        }
    }
}

QCoro::Task<void> createInTurn(Device device, QString worker, int count, Tally *tally)
{
    const QString key = QStringLiteral("2026-03-14-midi");
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("table_") + worker + QString::number(i);
        const auto builder = [id](orders::NumberedTableNumbers n) {
            // openTable puts the daily number in all three number fields, so the continuous one
            // has to be set afterwards.
            RoomTableState state = openTable(id, n.dailyNumber);
            state.continuousNumber = n.continuousNumber;
            return state;
        };
        auto create = device.repository->createNumberedOrder(builder, key, key, orders::OrderSessionKind::room, id);
        const std::optional<RoomTableState> created = co_await create;
        if (!created) {
            ++tally->failed;
            continue;
        }
        tally->committed << id;
        // insert reports false in second when the number is already in the set, so a number given
        // to two orders adds one to duplicates.
        tally->duplicates += tally->continuous.insert(created->continuousNumber).second ? 0 : 1;
        tally->duplicates += tally->daily.insert(created->dailyNumber).second ? 0 : 1;
    }
}

class TwoDevicesTest : public OrdersFixture {
protected:
    Device m_first = makeDevice(QStringLiteral("user-1"));
    Device m_second = makeDevice(QStringLiteral("user-2"));
};

} // namespace

TEST_F(TwoDevicesTest, ConcurrentCreationsNeverShareANumber)
{
    Tally tally;
    const int perWorker = 12;
    std::vector<QCoro::Task<void>> workers;
    workers.push_back(createInTurn(m_first, QStringLiteral("a"), perWorker, &tally));
    workers.push_back(createInTurn(m_first, QStringLiteral("b"), perWorker, &tally));
    workers.push_back(createInTurn(m_second, QStringLiteral("c"), perWorker, &tally));
    workers.push_back(createInTurn(m_second, QStringLiteral("d"), perWorker, &tally));
    ASSERT_TRUE(waitUntil([&] { return tally.committed.size() + tally.failed == 4 * perWorker; }));

    EXPECT_EQ(tally.duplicates, 0);
    const qint64 made = tally.committed.size();
    ASSERT_GT(made, 0);
    // A creation that failed raised nothing, so the numbers run without gaps.
    EXPECT_EQ(*tally.continuous.rbegin(), made);
    EXPECT_EQ(*tally.daily.rbegin(), made);
    // With all 48 creations done, the highest number is 48 and the counter stands at 49. Each
    // failed creation lowers both by one.
    const docdb::Map counter = readRaw(counterPath(QStringLiteral("orders::continuous"))).data;
    EXPECT_EQ(counter.value(QStringLiteral("nextValue")), docdb::Value(made + 1));
    EXPECT_EQ(testsupport::runTask(m_first.repository->readTables()).size(), made);
}

TEST_F(TwoDevicesTest, TwoHundredConcurrentChangesAreAllKeptWithOneRevisionEach)
{
    const QString id = QStringLiteral("table_shared");
    testsupport::runTask(m_first.repository->saveTable(openTable(id), QStringLiteral("seed")));

    Tally tally;
    const int perWorker = 50;
    std::vector<QCoro::Task<void>> workers;
    workers.push_back(changeInTurn(m_first, id, QStringLiteral("a"), perWorker, &tally));
    workers.push_back(changeInTurn(m_first, id, QStringLiteral("b"), perWorker, &tally));
    workers.push_back(changeInTurn(m_second, id, QStringLiteral("c"), perWorker, &tally));
    workers.push_back(changeInTurn(m_second, id, QStringLiteral("d"), perWorker, &tally));
    ASSERT_TRUE(waitUntil([&] { return tally.committed.size() + tally.failed == 4 * perWorker; }));

    const auto stored = testsupport::runTask(m_second.repository->readTable(id));
    ASSERT_TRUE(stored.has_value());
    // Commits of the four workers mix, so both lists are sorted before comparing. Equality then
    // rules out a lost token as well as one applied twice.
    QStringList kept = stored->tableNote.value_or(QString()).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    kept.sort();
    tally.committed.sort();
    EXPECT_EQ(kept, tally.committed);
    // The seed save is revision 1, so 200 kept changes end at revision 201.
    EXPECT_EQ(stored->revision, 1 + tally.committed.size());
    // At least 101 of the 200 changes must get through, so the checks above cannot pass with
    // hardly anything committed.
    EXPECT_GT(tally.committed.size(), 4 * perWorker / 2) << tally.failed << " changes gave up on contention";
}
