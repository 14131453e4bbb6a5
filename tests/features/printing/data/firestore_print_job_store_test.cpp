/*
 * Exercises the print job store through two or more simulated devices that share one job
 * collection and one fake clock. One device typically writes through its store or straight to the
 * documents, and another reads, claims or listens, which shows what passes between them.
 * Asynchronous calls are run to their end by runTask, while deliveries to listeners are awaited
 * with a time limit. Write and read counters are reset just before the step they measure. The
 * later tests cover look-ups by order line and reading changed jobs page by page.
 */
#include "tests/features/printing/jobs_support/print_jobs_fixture.h"

#include "features/printing/data/changed_job_pages.h"

#include "support/run_task.h"
#include "tests/support/wait_limit.h"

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
    // Reads the stored document from the server without going through the store, so a test can see
    // the fields as written and whether the document exists at all.
    docdb::DocumentSnapshot raw(const QString &id) { return runTask(a.documents->getDocument(path(id), docdb::Source::Server)); }
};

TEST_F(FirestorePrintJobStoreTest, CreateOrReadReplacesOnlyACancelledJob)
{
    PrintJob cancelled = networkJob(QStringLiteral("j1"), now());
    cancelled.status = PrintJobStatus::cancelled;
    cancelled.retryCount = 2;
    // Written straight to the documents so that the starting state does not depend on
    // createOrRead, the method being tested.
    runTask(a.documents->set(path(QStringLiteral("j1")), a.store->canonicalMap(cancelled)));
    // Sets the new job's creation time apart from the cancelled one's, so the createdAt check
    // below can tell a replacement from a job left in place.
    m_clock->advance(std::chrono::seconds(5));

    const PrintJob fresh = networkJob(QStringLiteral("j1"), now());
    const PrintJob created = runTask(b.store->createOrRead(fresh));
    EXPECT_EQ(created.status, PrintJobStatus::pending);
    EXPECT_EQ(created.retryCount, 0);
    EXPECT_EQ(runTask(a.store->getJob(QStringLiteral("j1")))->createdAt, now());

    const PrintJob printed = runTask(a.store->mutate(created, [this](const PrintJob &job) {
        return job.copyWith(now(), {.status = PrintJobStatus::printed, .printedAt = now()});
    }));
    // The other device's counter still holds the write that replaced the cancelled job; clearing
    // it leaves only the next call to be counted.
    b.documents->resetWriteCounts();
    // A printed job is handed back as stored, field for field, and the pending one passed in is
    // dropped without a write. This keeps a repeated request from printing the same ticket again.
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

    // One microsecond short of 45 seconds. The claim does not fail: it returns the job as it
    // stands, so a caller must look at claimedBy to learn whether it won.
    m_clock->advance(std::chrono::microseconds(44'999'999));
    EXPECT_EQ(runTask(b.store->claim(job, QStringLiteral("dev-B"))).claimedBy, QStringLiteral("dev-A"));
    m_clock->advance(std::chrono::microseconds(1));
    // At exactly 45 seconds the claim has lapsed and may be taken. The job passed in is the copy
    // from before any claim, so the decision rests on the stored document and not on the argument.
    const PrintJob takenOver = runTask(b.store->claim(job, QStringLiteral("dev-B")));
    EXPECT_EQ(takenOver.claimedBy, QStringLiteral("dev-B"));
    EXPECT_EQ(takenOver.claimedAt, now());
    EXPECT_EQ(takenOver.status, PrintJobStatus::claimed);
}

TEST_F(FirestorePrintJobStoreTest, ClaimLeavesScheduledAndPrintedJobsUnchanged)
{
    PrintJob scheduled = networkJob(QStringLiteral("j3"), now());
    // The job is due a minute after the clock's present time, so it may not be claimed yet
    // although it is pending.
    scheduled.scheduledAt = inSeconds(60);
    runTask(a.store->createOrRead(scheduled));
    PrintJob printed = networkJob(QStringLiteral("j4"), now());
    printed.status = PrintJobStatus::printed;
    // With nothing stored under this id, the job is created with the status it carries, here
    // printed.
    runTask(a.store->createOrRead(printed));
    a.documents->resetWriteCounts();

    EXPECT_EQ(runTask(a.store->claim(scheduled, QStringLiteral("dev-A"))).status, PrintJobStatus::pending);
    EXPECT_EQ(runTask(a.store->claim(printed, QStringLiteral("dev-A"))).status, PrintJobStatus::printed);
    EXPECT_EQ(a.documents->writesTo(QStringLiteral("print_jobs")), 0);
}

TEST_F(FirestorePrintJobStoreTest, MutateWritesOnlyAChange)
{
    const PrintJob missing = networkJob(QStringLiteral("j5"), now());
    // The job was never stored. A change that returns it as it was must not bring the document
    // into being.
    runTask(a.store->mutate(missing, [](const PrintJob &job) { return job; }));
    EXPECT_FALSE(raw(QStringLiteral("j5")).exists);

    // With a real change the missing document is created, starting from the job passed in.
    runTask(a.store->mutate(missing, [this](const PrintJob &job) {
        return job.copyWith(now(), {.status = PrintJobStatus::failed, .retryCount = 1});
    }));
    EXPECT_EQ(runTask(a.store->getJob(QStringLiteral("j5")))->retryCount, 1);
    a.documents->resetWriteCounts();
    // The document exists now, and an unchanged result still costs no write.
    runTask(a.store->mutate(missing, [](const PrintJob &job) { return job; }));
    EXPECT_EQ(a.documents->writesTo(QStringLiteral("print_jobs")), 0);
}

TEST_F(FirestorePrintJobStoreTest, ReadsTheDocumentIdWhenTheFieldIsAbsent)
{
    // These two documents hold a single field each, so every other field has to decode from its
    // absence.
    runTask(a.documents->set(path(QStringLiteral("noid")), docdb::Map{{QStringLiteral("status"), QStringLiteral("failed")}}));
    runTask(a.documents->set(path(QStringLiteral("emptyid")), docdb::Map{{QStringLiteral("printJobId"), QString()}}));
    // The id asked for is trimmed before the look-up. The document's own id stands in only where
    // the field is absent; a field that is present but empty is kept as it is.
    EXPECT_EQ(runTask(a.store->getJob(QStringLiteral(" noid ")))->printJobId, QStringLiteral("noid"));
    EXPECT_EQ(runTask(a.store->getJob(QStringLiteral("emptyid")))->printJobId, QString());
    // An id of spaces alone trims to nothing and gives no job, the same answer as for an unknown
    // id.
    EXPECT_FALSE(runTask(a.store->getJob(QStringLiteral("   "))).has_value());
    EXPECT_FALSE(runTask(a.store->getJob(QStringLiteral("absent"))).has_value());

    const QList<PrintJob> jobs = runTask(a.store->readJobs());
    // Both sparse documents are listed; an incomplete job is not dropped from the full read.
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == 1; }, testsupport::kWaitLimitMs));
    QStringList first = deliveries[0];
    // The first delivery brings all existing jobs, and the test does not rely on their order
    // within it.
    first.sort();
    EXPECT_EQ(first, (QStringList{"w1", "w2", "w3"}));

    m_clock->advance(std::chrono::seconds(1));
    const PrintJob w2 = *runTask(a.store->getJob(QStringLiteral("w2")));
    runTask(a.store->mutate(w2, [this](const PrintJob &job) {
        return job.copyWith(now(), {.status = PrintJobStatus::printed, .printedAt = now()});
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == 2; }, testsupport::kWaitLimitMs));
    EXPECT_EQ(deliveries[1], QStringList{"w2"});
    EXPECT_EQ(last[0].status, PrintJobStatus::printed);

    // A new job, then one removed and one written unchanged: the new one alone, then nothing
    // to report before the next new job.
    runTask(a.store->createOrRead(networkJob(QStringLiteral("w0"), now())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == 3; }, testsupport::kWaitLimitMs));
    EXPECT_EQ(deliveries[2], QStringList{"w0"});
    runTask(a.documents->remove(path(QStringLiteral("w3"))));
    runTask(a.store->mutate(w2, [](const PrintJob &job) { return job; }));
    runTask(a.store->createOrRead(networkJob(QStringLiteral("w4"), now())));
    // The new job w4 serves as a marker: silence cannot be awaited, but once w4 has come, an
    // earlier delivery for w3 or w2 would already be in the list. Comparing everything from the
    // fourth delivery on would reveal it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() >= 4; }, testsupport::kWaitLimitMs));
    EXPECT_EQ(deliveries.mid(3), QList<QStringList>{QStringList{"w4"}});
    // The listener captures local variables by reference, so it has to be removed before they go
    // out of scope.
    registration.remove();
}

// A busy day's window: the device follows every job of it, but keeps decoded only those still
// to print; the printed ones come once and are let go. Neither the store's listener nor the
// snapshots keep the window whole: a change of one job passes that job alone.
TEST_F(FirestorePrintJobStoreTest, AFollowedWindowKeepsDecodedOnlyTheJobsStillToPrint)
{
    docdb::WriteBatch day;
    for (int n = 0; n < 600; ++n) {
        PrintJob job = networkJob(QStringLiteral("p%1").arg(n), now());
        // This gives 590 printed jobs, p0 to p589, then 6 cancelled, p590 to p595, and 4 pending,
        // p596 to p599. Only those last four are still to print.
        job.status = n < 590 ? PrintJobStatus::printed : n < 596 ? PrintJobStatus::cancelled : PrintJobStatus::pending;
        day.set(path(job.printJobId), a.store->canonicalMap(job));
    }
    runTask(a.documents->commit(day));
    int heard = 0;
    auto registration = b.store->watchJobChanges().listen(
        [&](const printing::FirestorePrintJobStore::JobChanges &changes) { heard += int(changes.changed.size()); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard == 600; }, testsupport::kWaitLimitMs));
    // Read by pages, then listened to from their last minutes: here every job, answered again
    // to the store and passed on once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.counted->heardJobs == 600; }, testsupport::kWaitLimitMs));
    // Checked again after the listener's own answer has come in: those 600 jobs were already
    // passed on by the pages and must not be passed on twice.
    EXPECT_EQ(heard, 600);
    EXPECT_EQ(b.store->decodedJobsKept(), 4);
    EXPECT_EQ(b.file->documentsHeldByListeners(), 0);
    EXPECT_EQ(b.counted->largestHeld, 0);
    // From here on the counters show the cost of the changes alone, without the opening read.
    b.counted->reset();

    // A pending job printed leaves; a new one to print stays.
    const PrintJob pending = *runTask(b.store->getJob(QStringLiteral("p599")));
    runTask(a.store->mutate(pending, [this](const PrintJob &job) {
        return job.copyWith(now(), {.status = PrintJobStatus::printed, .printedAt = now()});
    }));
    runTask(a.store->createOrRead(networkJob(QStringLiteral("n1"), now())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard == 602; }, testsupport::kWaitLimitMs));
    // One of the four pending jobs has left and one has joined, so the number kept is again 4.
    EXPECT_EQ(b.store->decodedJobsKept(), 4);
    // Two changes cost two jobs heard, not a fresh answer of the whole window.
    EXPECT_EQ(b.counted->heardJobs, 2);
    EXPECT_EQ(b.counted->largestHeld, 0);
    EXPECT_EQ(b.file->documentsHeldByListeners(), 0);
    registration.remove();
}

PrintJob jobCarrying(const QString &id, printing::Instant now, const QStringList &lineIds)
{
    PrintJob job = networkJob(id, now);
    docdb::Array ids;
    for (const QString &lineId : lineIds)
        ids.append(lineId);
    // The line ids go into the payload. The copy at the top level of the stored document is added
    // by canonicalMap, which is why the helper for earlier programs can remove it afterwards
    // without losing the ids.
    job.payload.insert(QStringLiteral("sourceLineIds"), ids);
    return job;
}

QStringList idsOf(const QList<PrintJob> &jobs)
{
    QStringList ids;
    for (const PrintJob &job : jobs)
        ids << job.printJobId;
    // Sorted, so that comparisons depend on which jobs were found and not on the order they came
    // in.
    ids.sort();
    return ids;
}

// What a read of every job finds, job by job; the bounded read must answer the same.
QStringList carryingAnyOf(const QList<PrintJob> &jobs, const QStringList &lineIds)
{
    QList<PrintJob> found;
    for (const PrintJob &job : jobs) {
        const QStringList carried = job.sourceLineIds();
        // Only the ids asked for are trimmed, so a request for L2 with spaces around it matches a
        // job carrying L2. A job matching several ids is added once.
        if (std::any_of(lineIds.cbegin(), lineIds.cend(), [&](const QString &id) { return carried.contains(id.trimmed()); }))
            found.append(job);
    }
    return idsOf(found);
}

class JobsCarryingLinesTest : public FirestorePrintJobStoreTest {
protected:
    // A job as an earlier program stored it: no line ids at the top level.
    void storeAsEarlierProgram(const PrintJob &job)
    {
        docdb::Map data = a.store->canonicalMap(job);
        // The ids remain in the payload, so the decoded job still knows its lines, but a query on
        // the top-level field cannot find it.
        data.remove(printing::kPrintJobLineIdsField);
        runTask(a.documents->set(path(job.printJobId), data));
    }
};

TEST_F(JobsCarryingLinesTest, FindsWhatAReadOfEveryJobFindsEarlierProgramsJobsIncluded)
{
    runTask(a.store->createOrRead(jobCarrying(QStringLiteral("new-L1"), now(), {QStringLiteral("L1"), QStringLiteral("L9")})));
    runTask(a.store->createOrRead(jobCarrying(QStringLiteral("new-L2L3"), now(), {QStringLiteral("L2"), QStringLiteral("L3")})));
    runTask(a.store->createOrRead(jobCarrying(QStringLiteral("new-other"), now(), {QStringLiteral("L7")})));
    runTask(a.store->createOrRead(networkJob(QStringLiteral("new-none"), now())));
    PrintJob cancelled = jobCarrying(QStringLiteral("new-cancelled"), now(), {QStringLiteral("L3")});
    // Cancelled jobs count too: this one has to be found when L3 is asked for.
    cancelled.status = PrintJobStatus::cancelled;
    runTask(a.store->createOrRead(cancelled));
    storeAsEarlierProgram(jobCarrying(QStringLiteral("old-L2"), now(), {QStringLiteral("L2")}));
    storeAsEarlierProgram(jobCarrying(QStringLiteral("old-other"), now(), {QStringLiteral("L8")}));
    storeAsEarlierProgram(networkJob(QStringLiteral("old-none"), now()));
    // Makes sure the helper really left the field out; otherwise the test would pass without
    // covering earlier programs' jobs.
    ASSERT_FALSE(raw(QStringLiteral("old-L2")).data.contains(printing::kPrintJobLineIdsField));

    const QList<PrintJob> every = runTask(b.store->readJobs());
    // The second request has spaces, a repeated id and a job that matches twice, and expects
    // new-L2L3, new-cancelled and old-L2 once each. The third finds just old-other, by L8, and an
    // empty request finds no job.
    const QList<QStringList> asked{
        {QStringLiteral("L1")},
        {QStringLiteral(" L2 "), QStringLiteral("L3"), QStringLiteral("L3")},
        {QStringLiteral("L8"), QStringLiteral("L4")},
        {QStringLiteral("L4"), QString()},
        {},
    };
    // The first device has never read the whole collection, the second just did.
    for (const JobsDevice *device : {&a, &b}) {
        for (const QStringList &lines : asked) {
            const QList<PrintJob> found = runTask(device->store->readJobsCarryingLines(lines));
            EXPECT_EQ(idsOf(found), carryingAnyOf(every, lines)) << device->deviceId.toStdString() << " " << lines.join(',').toStdString();
            // Found jobs come latest update first; those with equal times may stand in either
            // order.
            EXPECT_TRUE(std::is_sorted(found.cbegin(), found.cend(),
                                       [](const PrintJob &x, const PrintJob &y) { return x.updatedAt > y.updatedAt; }));
        }
    }
    // A fixed expectation beside the computed ones: it would still fail if the look-up and the
    // full read went wrong in the same way.
    EXPECT_EQ(idsOf(runTask(a.store->readJobsCarryingLines({QStringLiteral("L2")}))),
              (QStringList{QStringLiteral("new-L2L3"), QStringLiteral("old-L2")}));
}

TEST_F(JobsCarryingLinesTest, AnEarlierProgramsJobIsFoundAsItChanges)
{
    const PrintJob old = jobCarrying(QStringLiteral("old"), now(), {QStringLiteral("L1")});
    storeAsEarlierProgram(old);
    // This first look-up lets the second device learn of the earlier program's job before the job
    // changes.
    ASSERT_EQ(runTask(b.store->readJobsCarryingLines({QStringLiteral("L1")})).size(), 1);

    // Rewritten by this program, it carries the field: found once, as it is now.
    m_clock->advance(std::chrono::seconds(1));
    runTask(a.store->mutate(old, [this](const PrintJob &job) {
        return job.copyWith(now(), {.status = PrintJobStatus::printed, .printedAt = now()});
    }));
    QList<PrintJob> found = runTask(b.store->readJobsCarryingLines({QStringLiteral("L1")}));
    // The job can now be reached both by its field and by what the device had learned before; it
    // must come back once, in its new state.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().status, PrintJobStatus::printed);

    // Written again by an earlier program on another device: the store learns it from the
    // change it watches, without reading every job again.
    PrintJob watched;
    auto registration = b.store->watchChangedJobs().listen([&](const QList<PrintJob> &jobs) {
        for (const PrintJob &job : jobs)
            if (job.printJobId == QStringLiteral("old"))
                watched = job;
    });
    m_clock->advance(std::chrono::seconds(1));
    // The helper drops the field again, so a query on it would miss the job from here on.
    storeAsEarlierProgram(found.first().copyWith(now(), {.status = PrintJobStatus::cancelled}));
    // The look-up must wait until the watch has heard the change, since that is how the store
    // learns of it.
    ASSERT_TRUE(waitUntil([&] { return watched.status == PrintJobStatus::cancelled; }));
    found = runTask(b.store->readJobsCarryingLines({QStringLiteral("L1")}));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().status, PrintJobStatus::cancelled);
    registration.remove();
}

TEST_F(JobsCarryingLinesTest, ALookUpBesideTheFollowedWindowLearnsFromItsAnswerWithoutReadingItAgain)
{
    for (int n = 0; n < 20; ++n) {
        PrintJob printed = jobCarrying(QStringLiteral("printed-%1").arg(n), now(), {QStringLiteral("P%1").arg(n)});
        printed.status = PrintJobStatus::printed;
        runTask(a.store->createOrRead(printed));
    }
    storeAsEarlierProgram(jobCarrying(QStringLiteral("old-L1"), now(), {QStringLiteral("L1")}));

    // The window's listen kept, or ended before anything was heard: the look-up finds the
    // earlier program's ticket either way, and never waits for good.
    for (const bool kept : {true, false}) {
        // A new device each time, so neither turn can profit from what the other has already read.
        JobsDevice device = makeDevice(kept ? QStringLiteral("dev-kept") : QStringLiteral("dev-ended"));
        device.counted->reset();
        auto registration = device.store->watchJobChanges().listen([](const printing::FirestorePrintJobStore::JobChanges &) {});
        // Ended straight after it began, before any answer was awaited. A look-up that simply
        // waited for the window's first answer would then hang.
        if (!kept)
            registration.remove();
        const QList<PrintJob> found = runTask(device.store->readJobsCarryingLines({QStringLiteral("L1")}));
        EXPECT_EQ(idsOf(found), QStringList{QStringLiteral("old-L1")}) << kept;
        // 20 printed jobs and the earlier program's one make 21. A higher count would mean that
        // the look-up had read the window a second time. The ended device has no such count to
        // keep to.
        if (kept) {
            // The 21 jobs of the window once, by the follow's pages; the line's query answers none.
            EXPECT_EQ(device.counted->queriedJobs, 21);
        }
        // For the ended device this is a second removal of the same registration.
        registration.remove();
    }
}

// Pages ending inside a run of one stamp, and a run longer than a page (one large commit):
// every job comes once, in the order of the stamps, and the reading ends.
TEST_F(FirestorePrintJobStoreTest, PagesOfChangedJobsGiveEachJobOnceAcrossRunsOfOneStamp)
{
    // Reading starts at stamp 10, which is itself included, so a is read and z at 5 is not. Three
    // jobs share stamp 20 and six share 40, more than a page of 1 to 4 can hold.
    const QList<std::pair<QString, qint64>> stamps = {{"a", 10}, {"b", 20}, {"c", 20}, {"d", 20}, {"e", 30},
                                                      {"f", 40}, {"g", 40}, {"h", 40}, {"i", 40}, {"j", 40},
                                                      {"k", 40}, {"l", 50}, {"z", 5}};
    for (const auto &[id, micros] : stamps) {
        docdb::Map stored = a.store->canonicalMap(networkJob(id, now()));
        // Sets the server stamp by hand, as the runs of equal stamps could not otherwise be laid
        // out exactly.
        stored.insert(QStringLiteral("updatedAtServer"), docdb::Timestamp{micros});
        runTask(a.documents->set(path(id), stored));
    }
    // With a size of 2 the first page ends after b, inside the run at 20, so going on from the
    // stamp alone would either repeat b or skip c and d. A size of 100 takes all twelve jobs at
    // once.
    for (const int pageSize : {1, 2, 3, 4, 100}) {
        printing::ChangedJobPages pages(a.documents, [this](printing::Instant since) { return a.store->changedSinceQuery(since); },
                                        printing::Instant{10}, pageSize);
        QStringList read;
        int pagesRead = 0;
        // The limit of 50 is far above what twelve jobs need, even one at a time. It ends the loop
        // if done never becomes true, so the test cannot hang.
        while (!pages.done() && pagesRead < 50) {
            for (const docdb::DocumentSnapshot &job : runTask(pages.next()))
                read.append(job.id());
            ++pagesRead;
        }
        EXPECT_EQ(read, QStringList({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})) << pageSize;
        // The last stamp is that of l, the latest job read, where a listener can take over from
        // the pages.
        EXPECT_EQ(pages.lastStamp(), 50) << pageSize;
        EXPECT_FALSE(pages.fromCache());
    }
}

} // namespace
} // namespace printingtest
