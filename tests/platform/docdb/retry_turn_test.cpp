/*
 * Checks how transactions that hit a conflict take turns through a file beside the database, first
 * through whole stores and then through the turn itself. The first two tests run real transactions
 * on two stores sharing one database file, and look at whether the turn file exists during and
 * after the retries. The last two drive the turn directly with a stepped clock, so long waits cost
 * no real time. The fixture gives each test its own folder, so no turn file carries over.
 */
#include "platform/docdb/sqlite/retry_turn_file.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace docdb;

namespace {

const QString kCounter = QStringLiteral("counters/c");

struct Tally {
    int committed = 0;
    int failed = 0;
};

// One writer's increments, one after another, each in its own transaction.
QCoro::Task<void> incrementInTurn(DocumentStore &store, int count, Tally *tally)
{
    for (int i = 0; i < count; ++i) {
        // The new value depends on the one read in the same attempt, so a write landing between
        // the two without a retry would lose an increment.
        auto body = [](Transaction &tx) -> QCoro::Task<void> {
            const DocumentSnapshot doc = co_await tx.get(kCounter);
            tx.set(kCounter, Map{{"n", Value(doc.data.value("n").toInteger() + 1)}});
        };
        try {
            auto transaction = store.runTransaction(std::move(body));
            co_await transaction;
            ++tally->committed;
        } catch (const CloudError &) {
            ++tally->failed;
        }
    }
}

// Time that passes only when the turn's waits pause: they run at once, and the test reads
// how long they would have taken.
class SteppedWaiting final : public RetryTurnFile::Waiting {
public:
    qint64 nowMs() const override { return m_nowMs; }
    QCoro::Task<void> pause(int ms) override
    {
        // Moving the clock is what lets a waiting loop reach its limit; without it, a wait on a
        // held turn would never see time pass.
        m_nowMs += ms;
        co_return;
    }

private:
    qint64 m_nowMs = 0;
};

class RetryTurnTest : public ::testing::Test {
protected:
    // Declared first because members are initialized in order, and both paths below are built from
    // it.
    QTemporaryDir m_dir;
    const QString m_file = m_dir.filePath("store.db");
    const QString m_turnFile = m_file + ".retry-turn";
};

} // namespace

TEST_F(RetryTurnTest, TwoStoresOnOneFileLandEveryBackToBackTransaction)
{
    SqliteDocumentStore first(m_file);
    SqliteDocumentStore second(m_file);
    testsupport::runTask(first.set(kCounter, Map{{"n", Value(0)}}));

    Tally tally;
    auto a = incrementInTurn(first, 100, &tally);
    auto b = incrementInTurn(second, 100, &tally);
    // Failures count too, so the wait ends after 100 + 100 outcomes even when some transactions
    // fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tally.committed + tally.failed == 200; }, 120000));

    EXPECT_EQ(tally.failed, 0);
    EXPECT_EQ(testsupport::runTask(first.getDocument(kCounter)).data["n"], Value(200));
    EXPECT_FALSE(QFileInfo::exists(m_turnFile)) << "the turn is given back after the last retry";
}

TEST_F(RetryTurnTest, BodyThrowingAfterAConflictGivesTheTurnBack)
{
    SqliteDocumentStore store(m_file);
    SqliteDocumentStore other(m_file);
    testsupport::runTask(store.set(kCounter, Map{{"n", Value(0)}}));
    int attempts = 0;
    bool turnHeldOnRetry = false;
    auto body = [&](Transaction &tx) -> QCoro::Task<void> {
        co_await tx.get(kCounter);
        // The first attempt reads the counter, then the other store writes 5 to it, so the commit
        // conflicts and the body runs a second time, where it throws.
        if (++attempts == 1) {
            const Map meddling{{"n", Value(5)}};
            co_await other.set(kCounter, meddling);
            tx.set(kCounter, Map{{"n", Value(1)}});
            co_return;
        }
        turnHeldOnRetry = QFileInfo::exists(m_turnFile);
        throw std::runtime_error("refused by the body");
    };
    EXPECT_THROW(testsupport::runTask(store.runTransaction(std::move(body))), std::runtime_error);
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(turnHeldOnRetry);
    EXPECT_FALSE(QFileInfo::exists(m_turnFile));
}

TEST_F(RetryTurnTest, HeldTurnExcludesAnotherTakerOfTheSameProcessUntilGivenBack)
{
    const auto waited = std::make_shared<SteppedWaiting>();
    const RetryTurnFile holder(m_file);
    const RetryTurnFile other(m_file, waited);
    auto held = testsupport::runTask(holder.take());
    ASSERT_TRUE(held);

    EXPECT_FALSE(testsupport::runTask(other.take())) << "the holder's process is alive";
    EXPECT_GE(waited->nowMs(), RetryTurnFile::maxWaitMs) << "a stuck holder is waited for, then passed";
    testsupport::runTask(other.waitWhileTaken());
    // The clock is shared by both waits and never reset, so the second full wait brings it to at
    // least twice the limit.
    EXPECT_GE(waited->nowMs(), 2 * RetryTurnFile::maxWaitMs);

    held.reset();
    EXPECT_FALSE(QFileInfo::exists(m_turnFile));
    EXPECT_TRUE(testsupport::runTask(other.take()));
}

TEST_F(RetryTurnTest, TurnLeftByACrashedProcessIsTakenOver)
{
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted(30000));
    // Read while the process is known as started, since QProcess reports 0 once it has finished.
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(30000));
    // What QLockFile writes: process id, program, host, machine id, boot id.
    const QByteArray leftBehind = QByteArray::number(gonePid) + "\ncrashed\n"
        + QSysInfo::machineHostName().toLocal8Bit() + "\n" + QSysInfo::machineUniqueId() + "\n"
        + QSysInfo::bootUniqueId() + "\n";
    auto leaveBehind = [&] {
        QFile stale(m_turnFile);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(leftBehind);
    };
    leaveBehind();

    const auto waited = std::make_shared<SteppedWaiting>();
    const RetryTurnFile turn(m_file, waited);
    testsupport::runTask(turn.waitWhileTaken());
    // Staying under the limit shows the turn was found abandoned, not merely waited out.
    EXPECT_LT(waited->nowMs(), RetryTurnFile::maxWaitMs);
    EXPECT_FALSE(QFileInfo::exists(m_turnFile));
    // The wait above removed the file, so it is written again for take() to meet a leftover of its
    // own.
    leaveBehind();
    EXPECT_TRUE(testsupport::runTask(turn.take()));
}
