#include "tests/features/printing/jobs_support/print_jobs_fixture.h"

#include "support/run_task.h"

#include <QTest>

using printing::PrintJob;
using printing::PrintJobStatus;
using testsupport::runTask;

namespace printingtest {
namespace {

class FirestorePrintJobStoreTest : public PrintJobsFixture {
protected:
    JobsDevice a = makeDevice(QStringLiteral("dev-A"));
    JobsDevice b = makeDevice(QStringLiteral("dev-B"));
    QString path(const QString &id) const { return a.store->jobPath(id); }
    docdb::DocumentSnapshot raw(const QString &id) { return runTask(a.documents->getDocument(path(id), docdb::Source::Server)); }
};

TEST_F(FirestorePrintJobStoreTest, CreateOrReadReplacesOnlyACancelledJob)
{
    PrintJob cancelled = networkJob(QStringLiteral("j1"), now());
    cancelled.status = PrintJobStatus::cancelled;
    cancelled.retryCount = 2;
    runTask(a.documents->set(path(QStringLiteral("j1")), a.store->canonicalMap(cancelled)));
    m_clock->advance(std::chrono::seconds(5));

    const PrintJob fresh = networkJob(QStringLiteral("j1"), now());
    const PrintJob created = runTask(b.store->createOrRead(fresh));
    EXPECT_EQ(created.status, PrintJobStatus::pending);
    EXPECT_EQ(created.retryCount, 0);
    EXPECT_EQ(runTask(a.store->getJob(QStringLiteral("j1")))->createdAt, now());

    const PrintJob printed = runTask(a.store->mutate(created, [this](const PrintJob &job) {
        return job.copyWith(now(), {.status = PrintJobStatus::printed, .printedAt = now()});
    }));
    b.documents->resetWriteCounts();
    const PrintJob again = runTask(b.store->createOrRead(networkJob(QStringLiteral("j1"), now())));
    EXPECT_EQ(again.status, PrintJobStatus::printed);
    EXPECT_EQ(again.toMap(), printed.toMap());
    EXPECT_EQ(b.documents->writesTo(QStringLiteral("print_jobs")), 0);
    EXPECT_EQ(raw(QStringLiteral("j1")).data.value(QStringLiteral("restaurantId")).toString(), kRestaurantId);
}

TEST_F(FirestorePrintJobStoreTest, AnotherDevicesClaimStandsForLessThanFortyFiveSeconds)
{
    const PrintJob job = runTask(a.store->createOrRead(networkJob(QStringLiteral("j2"), now())));
    const PrintJob claimedByA = runTask(a.store->claim(job, QStringLiteral("dev-A")));
    EXPECT_EQ(claimedByA.claimedBy, QStringLiteral("dev-A"));

    m_clock->advance(std::chrono::microseconds(44'999'999));
    EXPECT_EQ(runTask(b.store->claim(job, QStringLiteral("dev-B"))).claimedBy, QStringLiteral("dev-A"));
    m_clock->advance(std::chrono::microseconds(1));
    const PrintJob takenOver = runTask(b.store->claim(job, QStringLiteral("dev-B")));
    EXPECT_EQ(takenOver.claimedBy, QStringLiteral("dev-B"));
    EXPECT_EQ(takenOver.claimedAt, now());
    EXPECT_EQ(takenOver.status, PrintJobStatus::claimed);
}

TEST_F(FirestorePrintJobStoreTest, ClaimLeavesScheduledAndPrintedJobsUnchanged)
{
    PrintJob scheduled = networkJob(QStringLiteral("j3"), now());
    scheduled.scheduledAt = inSeconds(60);
    runTask(a.store->createOrRead(scheduled));
    PrintJob printed = networkJob(QStringLiteral("j4"), now());
    printed.status = PrintJobStatus::printed;
    runTask(a.store->createOrRead(printed));
    a.documents->resetWriteCounts();

    EXPECT_EQ(runTask(a.store->claim(scheduled, QStringLiteral("dev-A"))).status, PrintJobStatus::pending);
    EXPECT_EQ(runTask(a.store->claim(printed, QStringLiteral("dev-A"))).status, PrintJobStatus::printed);
    EXPECT_EQ(a.documents->writesTo(QStringLiteral("print_jobs")), 0);
}

TEST_F(FirestorePrintJobStoreTest, MutateWritesOnlyAChange)
{
    const PrintJob missing = networkJob(QStringLiteral("j5"), now());
    runTask(a.store->mutate(missing, [](const PrintJob &job) { return job; }));
    EXPECT_FALSE(raw(QStringLiteral("j5")).exists);

    runTask(a.store->mutate(missing, [this](const PrintJob &job) {
        return job.copyWith(now(), {.status = PrintJobStatus::failed, .retryCount = 1});
    }));
    EXPECT_EQ(runTask(a.store->getJob(QStringLiteral("j5")))->retryCount, 1);
    a.documents->resetWriteCounts();
    runTask(a.store->mutate(missing, [](const PrintJob &job) { return job; }));
    EXPECT_EQ(a.documents->writesTo(QStringLiteral("print_jobs")), 0);
}

TEST_F(FirestorePrintJobStoreTest, ReadsTheDocumentIdWhenTheFieldIsAbsent)
{
    runTask(a.documents->set(path(QStringLiteral("noid")), docdb::Map{{QStringLiteral("status"), QStringLiteral("failed")}}));
    runTask(a.documents->set(path(QStringLiteral("emptyid")), docdb::Map{{QStringLiteral("printJobId"), QString()}}));
    EXPECT_EQ(runTask(a.store->getJob(QStringLiteral(" noid ")))->printJobId, QStringLiteral("noid"));
    EXPECT_EQ(runTask(a.store->getJob(QStringLiteral("emptyid")))->printJobId, QString());
    EXPECT_FALSE(runTask(a.store->getJob(QStringLiteral("   "))).has_value());
    EXPECT_FALSE(runTask(a.store->getJob(QStringLiteral("absent"))).has_value());

    const QList<PrintJob> jobs = runTask(a.store->readJobs());
    ASSERT_EQ(jobs.size(), 2);
}

TEST_F(FirestorePrintJobStoreTest, WatchingChangesDeliversOnlyTheJobsThatChanged)
{
    for (const char *id : {"w1", "w2", "w3"})
        runTask(a.store->createOrRead(networkJob(QString::fromLatin1(id), now())));
    QList<QStringList> deliveries;
    QList<PrintJob> last;
    auto registration = b.store->watchChangedJobs().listen([&](const QList<PrintJob> &jobs) {
        QStringList ids;
        for (const PrintJob &job : jobs)
            ids << job.printJobId;
        deliveries.append(ids);
        last = jobs;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == 1; }, 10000));
    QStringList first = deliveries[0];
    first.sort();
    EXPECT_EQ(first, (QStringList{"w1", "w2", "w3"}));

    m_clock->advance(std::chrono::seconds(1));
    const PrintJob w2 = *runTask(a.store->getJob(QStringLiteral("w2")));
    runTask(a.store->mutate(w2, [this](const PrintJob &job) {
        return job.copyWith(now(), {.status = PrintJobStatus::printed, .printedAt = now()});
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == 2; }, 10000));
    EXPECT_EQ(deliveries[1], QStringList{"w2"});
    EXPECT_EQ(last[0].status, PrintJobStatus::printed);

    // A new job, then one removed: the new one alone, then nothing to report.
    runTask(a.store->createOrRead(networkJob(QStringLiteral("w0"), now())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == 3; }, 10000));
    EXPECT_EQ(deliveries[2], QStringList{"w0"});
    runTask(a.documents->remove(path(QStringLiteral("w3"))));
    runTask(a.store->mutate(w2, [](const PrintJob &job) { return job; }));
    QTest::qWait(200);
    EXPECT_EQ(deliveries.size(), 3);
    registration.remove();
}

} // namespace
} // namespace printingtest
