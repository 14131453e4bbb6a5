/*
 * Checks how a list of print jobs is reduced to one status per order, and how a bounded store of
 * recent jobs still yields the right latest ones. The status tests build jobs with a small helper,
 * pass them in with an explicit current time and look the result up by order id. The store test
 * feeds the same batches to a bounded and an unbounded store and compares their latest entries
 * after each batch.
 */
#include "features/printing/domain/order_sync_status.h"

#include <gtest/gtest.h>

using printing::Instant;
using printing::OrderSyncUiStatus;
using printing::PrintJob;
using printing::PrintJobStatus;

namespace {

const Instant kSeven = printing::instantFromDateTime(QDateTime(QDate(2026, 3, 14), QTime(19, 0), Qt::LocalTime));

Instant at(int hour, int minute)
{
    return printing::instantFromDateTime(QDateTime(QDate(2026, 3, 14), QTime(hour, minute), Qt::LocalTime));
}

PrintJob job(const QString &orderId, PrintJobStatus status, const QString &role = QStringLiteral("cuisine"),
             std::optional<Instant> schedule = {})
{
    PrintJob job;
    job.orderId = orderId;
    job.status = status;
    job.scheduledAt = schedule;
    // An empty role leaves the key out, which gives a job without a role instead of one with a
    // blank role.
    if (!role.isEmpty())
        job.payload.insert(QStringLiteral("role"), role);
    return job;
}

} // namespace

TEST(OrderSyncStatus, CountsEachOrdersJobs)
{
    PrintJob kitchenByType = job(QStringLiteral("T1"), PrintJobStatus::failed, QString());
    kitchenByType.type = QStringLiteral("Ticket Cuisine");
    // The role match is case sensitive: "Bar" is not taken as bar, so the type decides and this
    // failure counts as caisse.
    PrintJob capitalBar = job(QStringLiteral("T1"), PrintJobStatus::failed, QStringLiteral("Bar"));
    capitalBar.type = QStringLiteral("Ticket Caisse");
    const QList<PrintJob> jobs{
        job(QStringLiteral("T1"), PrintJobStatus::pending),
        job(QStringLiteral("T1"), PrintJobStatus::pending, QStringLiteral("bar"), at(20, 0)),
        job(QStringLiteral("T1"), PrintJobStatus::pending, QStringLiteral("bar"), at(19, 30)),
        job(QStringLiteral("T1"), PrintJobStatus::claimed, QStringLiteral("bar"), at(21, 0)),
        job(QStringLiteral("T1"), PrintJobStatus::failed, QStringLiteral("bar")),
        kitchenByType,
        capitalBar,
        job(QStringLiteral("T1"), PrintJobStatus::failed, QString()),
        job(QStringLiteral("T2"), PrintJobStatus::printed),
        job(QStringLiteral("   "), PrintJobStatus::failed),
    };
    const auto statuses = printing::buildOrderSyncStatuses(jobs, kSeven);
    // The job whose order id is only spaces gets no entry. The size also proves that T2 has one,
    // since value() returns a default status for a missing key too.
    ASSERT_EQ(statuses.size(), 2);
    // Of the three pending T1 jobs, the one without a schedule is pending and those at 20:00 and
    // 19:30 are scheduled, the earlier giving the next time. The claimed job counts as claimed
    // despite its 21:00 schedule. The four failures split into one each for bar, cuisine, caisse
    // and no role.
    const OrderSyncUiStatus expected{.pendingCount = 1,
                                     .failedCount = 4,
                                     .claimedCount = 1,
                                     .failedBarCount = 1,
                                     .failedCuisineCount = 1,
                                     .failedCaisseCount = 1,
                                     .failedWithoutRoleCount = 1,
                                     .scheduledCount = 2,
                                     .nextScheduledAt = at(19, 30)};
    EXPECT_EQ(statuses.value(QStringLiteral("T1")), expected);
    EXPECT_EQ(statuses.value(QStringLiteral("T2")), OrderSyncUiStatus());
    EXPECT_FALSE(statuses.value(QStringLiteral("T2")).hasAnySignal());
}

TEST(OrderSyncStatus, AScheduledJobBecomesPendingAtItsTime)
{
    const QList<PrintJob> jobs{job(QStringLiteral("T1"), PrintJobStatus::pending, QStringLiteral("bar"), at(20, 0))};
    const OrderSyncUiStatus before = printing::buildOrderSyncStatuses(jobs, kSeven).value(QStringLiteral("T1"));
    EXPECT_EQ(before.scheduledCount, 1);
    EXPECT_EQ(before.pendingCount, 0);
    EXPECT_EQ(before.nextScheduledAt, at(20, 0));
    // The limit is inclusive: at exactly 20:00 the job moves from scheduled to pending.
    const OrderSyncUiStatus then = printing::buildOrderSyncStatuses(jobs, at(20, 0)).value(QStringLiteral("T1"));
    EXPECT_EQ(then.scheduledCount, 0);
    EXPECT_EQ(then.pendingCount, 1);
    EXPECT_FALSE(then.nextScheduledAt);
}

// The page shows the latest jobs; what is kept stays a few pages' worth however many jobs
// the day brings, and the latest are those a store of every job would give.
TEST(RecentPrintJobs, KeepsTheLatestJobsOnlyAndShowsWhatEveryJobWouldShow)
{
    printing::RecentPrintJobs bounded(8);
    printing::RecentPrintJobs every;
    const auto jobAt = [](int n, int minute) {
        PrintJob made = job(QStringLiteral("T%1").arg(n % 5), PrintJobStatus::printed);
        made.printJobId = QStringLiteral("j%1").arg(n);
        made.updatedAt = at(19, 0);
        // Minutes are added to the instant because QTime takes none above 59; minute 299 lands on
        // 23:59.
        made.updatedAt.micros += qint64(minute) * 60'000'000;
        return made;
    };
    const auto ids = [](const QList<PrintJob> &jobs) {
        QStringList out;
        for (const PrintJob &j : jobs)
            out << j.printJobId;
        return out;
    };
    // Changes come in batches: new jobs, older ones changed again, one gone.
    for (int minute = 0; minute < 300; ++minute) {
        QList<std::pair<QString, PrintJob>> changed{{QStringLiteral("j%1").arg(minute), jobAt(minute, minute)}};
        // At minute 21, for example, j1 comes back with the same update time as the new j21. It
        // may be long gone from the bounded store, and both stores must order the tie alike.
        if (minute % 7 == 0 && minute > 20)
            changed.append({QStringLiteral("j%1").arg(minute - 20), jobAt(minute - 20, minute)});
        // Minute 11 removes j10. Minute 0 asks for j-1, which never existed, so removing an
        // unknown id must do no harm.
        const QStringList removed = minute % 11 == 0 ? QStringList{QStringLiteral("j%1").arg(minute - 1)} : QStringList{};
        bounded.apply(changed, removed);
        every.apply(changed, removed);
        ASSERT_EQ(ids(bounded.latest(4)), ids(every.latest(4))) << "minute " << minute;
        ASSERT_LE(bounded.size(), 8);
    }
    // Shows that the comparison ran against a store far larger than the limit of 8.
    EXPECT_GT(every.size(), 200);
}
