/*
 * Tests the life of a print job through the coordinators of two devices, A and B, that see the
 * same stored jobs: scheduling under a key, claiming, recording the outcome, cancelling and making
 * due. The tests often pass a coordinator an outdated copy of a job, to show that the stored state
 * decides. Time moves only when a test advances the fixture's clock, so exact instants can be
 * compared. Writes are counted per device, and the counter is reset after the setup to tell a
 * stored change from a job merely handed back.
 */
#include "tests/features/printing/jobs_support/print_jobs_fixture.h"

#include "features/printing/domain/print_idempotency.h"
#include "support/run_task.h"

#include <QCoro/QCoroTask>

using printing::PrintJob;
using printing::PrintJobClaimDisposition;
using printing::PrintJobStatus;
using testsupport::runTask;

namespace printingtest {
namespace {

class PrintCoordinatorTest : public PrintJobsFixture {
protected:
    JobsDevice a = makeDevice(QStringLiteral("A"));
    JobsDevice b = makeDevice(QStringLiteral("B"));

    // Schedules without claiming, so a new job stays pending, and waits for the result. Without
    // `at` the job is due at once. The order is the same for all jobs, so the key is what tells
    // them apart.
    PrintJob schedule(JobsDevice &device, const QString &key, docdb::Map payload = {},
                      std::optional<printing::Instant> at = {}, const QString &target = QStringLiteral("lan::1.2.3.4:9100::bar"))
    {
        return runTask(device.coordinator->schedulePrintJob(key, QStringLiteral("T1"), payload, QStringLiteral("h"), at,
                                                            target, QStringLiteral("Ticket Bar")));
    }
};

TEST_F(PrintCoordinatorTest, SameKeyAtTheSameMomentMakesOneJobOnEveryDevice)
{
    // The three calls are started before the first is waited for, so they overlap instead of
    // finding a finished job. The spaces around this key must not count: the job is stored under
    // "k1", with the id derived from it.
    auto first = a.coordinator->schedulePrintJob(QStringLiteral(" k1 "), QStringLiteral("T1"), {}, QStringLiteral("h"),
                                                 std::nullopt, QStringLiteral("t"), QStringLiteral("Ticket Bar"));
    auto second = a.coordinator->schedulePrintJob(QStringLiteral("k1"), QStringLiteral("T1"), {}, QStringLiteral("h"),
                                                  std::nullopt, QStringLiteral("t"), QStringLiteral("Ticket Bar"));
    auto third = b.coordinator->schedulePrintJob(QStringLiteral("k1"), QStringLiteral("T1"), {}, QStringLiteral("h"),
                                                 std::nullopt, QStringLiteral("t"), QStringLiteral("Ticket Bar"));
    const PrintJob one = runTask(std::move(first));
    const PrintJob two = runTask(std::move(second));
    const PrintJob three = runTask(std::move(third));
    EXPECT_EQ(one.printJobId, printing::printJobIdForIdempotencyKey(QStringLiteral("k1")));
    EXPECT_EQ(one.idempotencyKey, QStringLiteral("k1"));
    EXPECT_EQ(one.toMap(), two.toMap());
    EXPECT_EQ(one.toMap(), three.toMap());
    // Which device gets to write is left open, so only the sum over both is checked.
    EXPECT_EQ(a.documents->writesTo(QStringLiteral("print_jobs")) + b.documents->writesTo(QStringLiteral("print_jobs")), 1);
    // The payload was passed in empty; scheduling itself adds the job id under these two names.
    EXPECT_EQ(one.payload.value(QStringLiteral("printJobId")).toString(), one.printJobId);
    EXPECT_EQ(one.payload.value(QStringLiteral("relayJobKey")).toString(), one.printJobId);
    EXPECT_EQ(runTask(a.coordinator->readJobs()).size(), 1);
}

TEST_F(PrintCoordinatorTest, SchedulingAPrintedKeyReturnsThePrintedJob)
{
    const PrintJob job = schedule(a, QStringLiteral("k2"));
    runTask(a.coordinator->markPrinted(job));
    // The same key from the other device must not start a second print: it gets the job back as
    // printed, and claiming it is refused too.
    const PrintJob again = schedule(b, QStringLiteral("k2"));
    EXPECT_EQ(again.status, PrintJobStatus::printed);
    EXPECT_EQ(runTask(b.coordinator->claimJobIfEligible(again)).disposition, PrintJobClaimDisposition::alreadyPrinted);
}

// A device that prints a ticket at once creates its job already claimed, in the one write,
// only when the job is new (or replaces a cancelled one), due, and this device's to print.
struct OwnScheduleCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    // What the key holds before: nothing, "pending" (scheduled by B), "claimedEarlier" (by A,
    // a minute ago), "cancelled".
    const char *before;
    bool scheduledTomorrow;
    const char *embeddedHost; // nullptr: a network printer
    // Whether this very call made the claim. It differs from the status: in ownOlderClaim the job
    // is claimed, and by A, yet this is false.
    bool claimedHere;
    PrintJobStatus status;
    // Writes A makes to print_jobs during the scheduling call alone, without those of the
    // preparation.
    int writes;
};

class OwnSchedule : public PrintCoordinatorTest, public ::testing::WithParamInterface<OwnScheduleCase> {};

// Puts the key in its earlier state, schedules it from A with scheduleOwnPrintJob, then checks the
// answer, the number of writes and what B reads from the store.
TEST_P(OwnSchedule, ClaimsInTheCreatingWriteOnlyANewDueJobOfItsOwn)
{
    const OwnScheduleCase &c = GetParam();
    const QString key = QStringLiteral("own-schedule");
    const QString before = QString::fromUtf8(c.before);
    if (before == u"pending") {
        schedule(b, key);
    } else if (before == u"claimedEarlier") {
        runTask(a.coordinator->claimJobIfEligible(schedule(a, key)));
        // A minute is longer than the 46 seconds after which another device can take over a claim,
        // as a test below shows. Even so, scheduling the key again must not renew the claim.
        m_clock->advance(std::chrono::seconds(60));
    } else if (before == u"cancelled") {
        runTask(a.coordinator->cancelJob(schedule(a, key)));
    }
    docdb::Map payload{{QStringLiteral("role"), QStringLiteral("cuisine")}};
    if (c.embeddedHost) {
        payload.insert(QStringLiteral("connectionType"), QStringLiteral("embedded"));
        payload.insert(QStringLiteral("hostDeviceId"), QString::fromUtf8(c.embeddedHost));
    }
    const std::optional<printing::Instant> at = c.scheduledTomorrow ? std::optional(inSeconds(86400)) : std::nullopt;
    // The preparation may have written through A as well, for example by claiming or cancelling,
    // and must not be counted.
    a.documents->resetWriteCounts();

    const auto scheduled = runTask(a.coordinator->scheduleOwnPrintJob(key, QStringLiteral("T1"), payload, QStringLiteral("h"),
                                                                      at, QStringLiteral("lan"), QStringLiteral("Ticket Bar")));
    EXPECT_EQ(scheduled.claimedHere, c.claimedHere);
    EXPECT_EQ(scheduled.job.status, c.status);
    EXPECT_EQ(a.documents->writesTo(QStringLiteral("print_jobs")), c.writes);
    // Read through B, so that the comparison covers what was stored and not only what A returned.
    const PrintJob stored = *runTask(b.coordinator->getJob(scheduled.job.printJobId));
    EXPECT_EQ(stored.toMap(), scheduled.job.toMap());
    if (c.claimedHere) {
        EXPECT_EQ(stored.claimedBy, QStringLiteral("A"));
        EXPECT_EQ(stored.claimedAt, now());
        // The form of the refusal is left open, because a network ticket and an embedded one need
        // not be refused for the same reason. What matters is that B may not print it.
        EXPECT_NE(runTask(b.coordinator->claimJobIfEligible(stored)).disposition, PrintJobClaimDisposition::claimed);
    }
}

// Three outcomes: one write that creates the job already claimed, one write that leaves it pending
// because it is not due or belongs to B, and no write when a live job already holds the key. A
// cancelled job does not hold its key, so replacesCancelled behaves like a new job.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnSchedule,
    ::testing::Values(OwnScheduleCase{"newDue", "", false, nullptr, true, PrintJobStatus::claimed, 1},
                      OwnScheduleCase{"embeddedHostedHere", "", false, "A", true, PrintJobStatus::claimed, 1},
                      OwnScheduleCase{"replacesCancelled", "cancelled", false, nullptr, true, PrintJobStatus::claimed, 1},
                      OwnScheduleCase{"scheduledLater", "", true, nullptr, false, PrintJobStatus::pending, 1},
                      OwnScheduleCase{"embeddedHostedElsewhere", "", false, "B", false, PrintJobStatus::pending, 1},
                      OwnScheduleCase{"storedByAPeer", "pending", false, nullptr, false, PrintJobStatus::pending, 0},
                      OwnScheduleCase{"ownOlderClaim", "claimedEarlier", false, nullptr, false, PrintJobStatus::claimed, 0}),
    [](const ::testing::TestParamInfo<OwnScheduleCase> &info) { return std::string(info.param.name); });

struct ClaimCase {
    const char *name;
    const char *connection; // nullptr: no connectionType
    // Here and in source, nullptr leaves the entry out of the payload, while an empty string is
    // stored as an empty value. An empty host must count as none, as embeddedSource checks.
    const char *host;
    const char *source;
    // For an embedded printer the target can name the host as well, as its second part:
    // "embedded::A::cuisine" names A.
    const char *target;
    PrintJobClaimDisposition onB;
    const char *messageOnB;
};

class ClaimOwnership : public PrintCoordinatorTest, public ::testing::WithParamInterface<ClaimCase> {};

// A schedules the job and B tries to claim it. The payload and the target alone decide whether B
// may print or has to wait for another device.
TEST_P(ClaimOwnership, DecidesWhoMayPrint)
{
    const ClaimCase &c = GetParam();
    docdb::Map payload{{QStringLiteral("role"), QStringLiteral("cuisine")}};
    if (c.connection)
        payload.insert(QStringLiteral("connectionType"), QString::fromUtf8(c.connection));
    if (c.host)
        payload.insert(QStringLiteral("hostDeviceId"), QString::fromUtf8(c.host));
    if (c.source)
        payload.insert(QStringLiteral("sourceDeviceId"), QString::fromUtf8(c.source));
    const PrintJob job = schedule(a, QStringLiteral("own"), payload, std::nullopt, QString::fromUtf8(c.target));
    b.documents->resetWriteCounts();

    const printing::PrintJobClaimResult result = runTask(b.coordinator->claimJobIfEligible(job));
    EXPECT_EQ(result.disposition, c.onB);
    EXPECT_EQ(result.message, QString::fromUtf8(c.messageOnB));
    // Waiting must leave the stored job untouched, so that the device it waits for can still claim
    // it.
    if (c.onB == PrintJobClaimDisposition::waitingForHost) {
        EXPECT_EQ(b.documents->writesTo(QStringLiteral("print_jobs")), 0);
    }
}

// Ownership applies only when connectionType says embedded: noConnectionType has an embedded
// target and B still claims it. For embedded tickets hostDeviceId comes first, trimmed, so " A "
// wins over source B. Next comes the host in the target, then sourceDeviceId:
// "embedded::::cuisine" has an empty host, so the ticket waits for S. When nobody is named, any
// device may claim.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClaimOwnership,
    ::testing::Values(
        ClaimCase{"network", "lan", "A", "A", "lan::1.2.3.4:9100::cuisine", PrintJobClaimDisposition::claimed,
                  "Ticket reserve dans Firestore pour cet appareil."},
        ClaimCase{"noConnectionType", nullptr, "A", nullptr, "embedded::A::cuisine", PrintJobClaimDisposition::claimed,
                  "Ticket reserve dans Firestore pour cet appareil."},
        ClaimCase{"embeddedHost", "embedded", " A ", "B", "x", PrintJobClaimDisposition::waitingForHost,
                  "Ticket en attente de l'appareil hote A."},
        ClaimCase{"embeddedTargetHost", "embedded", nullptr, nullptr, " embedded::A::cuisine",
                  PrintJobClaimDisposition::waitingForHost, "Ticket en attente de l'appareil hote A."},
        ClaimCase{"embeddedSource", "embedded", "", "S", "embedded::::cuisine", PrintJobClaimDisposition::waitingForHost,
                  "Ticket en attente du terminal source S."},
        ClaimCase{"embeddedHostIsMe", "embedded", "B", "S", "x", PrintJobClaimDisposition::claimed,
                  "Ticket reserve dans Firestore pour cet appareil."},
        ClaimCase{"embeddedNobody", "embedded", nullptr, nullptr, "x", PrintJobClaimDisposition::claimed,
                  "Ticket reserve dans Firestore pour cet appareil."}),
    [](const ::testing::TestParamInfo<ClaimCase> &info) { return std::string(info.param.name); });

TEST_F(PrintCoordinatorTest, ClaimAnswersForPeersSchedulesAndFinishedJobs)
{
    const PrintJob job = schedule(a, QStringLiteral("peer"));
    EXPECT_EQ(runTask(a.coordinator->claimJobIfEligible(job)).disposition, PrintJobClaimDisposition::claimed);
    // B holds the same copy as A did, still pending, so the refusal can only come from the stored
    // claim.
    const auto peer = runTask(b.coordinator->claimJobIfEligible(job));
    EXPECT_EQ(peer.disposition, PrintJobClaimDisposition::alreadyClaimedByPeer);
    EXPECT_EQ(peer.message, QStringLiteral("Ticket deja pris en charge par Appareil A."));

    // Built in local time because the message shows the local hour. The fixture's clock must stand
    // before this moment, or the job would be due and get claimed.
    const printing::Instant nineOhFive =
        printing::instantFromDateTime(QDateTime(QDate(2026, 3, 15), QTime(9, 5), Qt::LocalTime));
    const PrintJob later = schedule(a, QStringLiteral("later"), {}, nineOhFive);
    a.documents->resetWriteCounts();
    const auto scheduled = runTask(a.coordinator->claimJobIfEligible(later));
    EXPECT_EQ(scheduled.disposition, PrintJobClaimDisposition::scheduled);
    EXPECT_EQ(scheduled.message, QStringLiteral("Impression programmee pour 09:05."));
    EXPECT_EQ(a.documents->writesTo(QStringLiteral("print_jobs")), 0);

    const PrintJob gone = runTask(a.coordinator->cancelJob(later));
    // The planned time has still not come, so this also shows that a cancelled job is reported as
    // cancelled rather than as scheduled.
    const auto cancelled = runTask(b.coordinator->claimJobIfEligible(gone));
    EXPECT_EQ(cancelled.disposition, PrintJobClaimDisposition::cancelled);
    EXPECT_EQ(cancelled.message, QStringLiteral("Ticket d'impression annule."));
}

TEST_F(PrintCoordinatorTest, RecordsOutcomesAndLeavesFinishedJobsAlone)
{
    const PrintJob job = schedule(a, QStringLiteral("out"));
    runTask(a.coordinator->claimJobIfEligible(job));
    // `job` is the copy from before the claim and is passed unchanged to the calls below. The
    // claim by A and the rising retry count therefore come from the store: a count taken from this
    // copy would stay at 1.
    const PrintJob failed = runTask(a.coordinator->markFailed(job, QStringLiteral("Imprimante injoignable")));
    EXPECT_EQ(failed.status, PrintJobStatus::failed);
    EXPECT_EQ(failed.retryCount, 1);
    EXPECT_EQ(failed.failedAt, now());
    EXPECT_EQ(failed.claimedBy, QStringLiteral("A"));
    const PrintJob uncertain = runTask(a.coordinator->markDeliveryUncertain(job, QStringLiteral("coupure")));
    EXPECT_EQ(uncertain.retryCount, 2);
    // The marker in front of the message keeps an uncertain delivery apart from a plain failure,
    // as both count as a retry.
    EXPECT_EQ(uncertain.lastError, QStringLiteral("[delivery_uncertain] coupure"));
    EXPECT_FALSE(printing::shouldAutoRetryPrintJob(uncertain, now()));

    const PrintJob printed = runTask(a.coordinator->markPrinted(job));
    // A successful print also clears the error and the failure time left by the two earlier
    // attempts.
    EXPECT_EQ(printed.status, PrintJobStatus::printed);
    EXPECT_FALSE(printed.lastError);
    EXPECT_FALSE(printed.failedAt);
    a.documents->resetWriteCounts();
    // Printed is final: cancelling or failing the job returns it as it stands and writes nothing,
    // even though the caller's copy still says pending.
    EXPECT_EQ(runTask(a.coordinator->cancelJob(job)).status, PrintJobStatus::printed);
    EXPECT_EQ(runTask(a.coordinator->markFailed(job, QStringLiteral("x"))).status, PrintJobStatus::printed);
    EXPECT_EQ(a.documents->writesTo(QStringLiteral("print_jobs")), 0);

    const PrintJob other = schedule(a, QStringLiteral("other"));
    runTask(a.coordinator->cancelJob(other));
    // Cancelled is final in the same way, so a late success does not turn the job into a printed
    // one.
    EXPECT_EQ(runTask(a.coordinator->markPrinted(other)).status, PrintJobStatus::cancelled);
}

// A failure from a device whose claim lapsed and was taken over writes nothing, whichever
// failure it is; once the job is free again, a failure is recorded as usual.
TEST_F(PrintCoordinatorTest, AFailureLeavesAJobClaimedByAnotherDeviceAlone)
{
    using Record = QCoro::Task<PrintJob> (printing::PrintCoordinatorService::*)(PrintJob, QString);
    // Both failure methods have the same signature, so a member pointer takes each through the
    // same steps.
    for (const Record record : {&printing::PrintCoordinatorService::markFailed,
                                &printing::PrintCoordinatorService::markDeliveryUncertain}) {
        const bool plain = record == &printing::PrintCoordinatorService::markFailed;
        // Each pass needs its own key: with a shared one, the second pass would get back the job
        // the first left failed.
        const PrintJob job = schedule(a, plain ? QStringLiteral("lapsed-failed") : QStringLiteral("lapsed-uncertain"));
        const PrintJob mine = runTask(a.coordinator->claimJobIfEligible(job)).job;
        // Long enough for A's claim to lapse. The takeover by B on the next line has to succeed,
        // or the rest would test nothing.
        m_clock->advance(std::chrono::seconds(46));
        ASSERT_EQ(runTask(b.coordinator->claimJobIfEligible(job)).disposition, PrintJobClaimDisposition::claimed);
        a.documents->resetWriteCounts();

        // `mine` still says that A holds the claim. The stored claim is B's, so the call returns
        // B's job with no retry counted.
        const PrintJob kept = runTask(((*a.coordinator).*record)(mine, QStringLiteral("delai d'envoi depasse")));
        EXPECT_EQ(kept.status, PrintJobStatus::claimed);
        EXPECT_EQ(kept.claimedBy, QStringLiteral("B"));
        EXPECT_EQ(kept.retryCount, 0);
        EXPECT_EQ(a.documents->writesTo(QStringLiteral("print_jobs")), 0);
        // The clock has not moved since B's claim, so that claim is still fresh and A cannot take
        // the job back.
        EXPECT_EQ(runTask(a.coordinator->claimJobIfEligible(job)).disposition,
                  PrintJobClaimDisposition::alreadyClaimedByPeer);

        // The same method called by the device that holds the claim is recorded, and the retry
        // count goes from 0 to 1.
        const PrintJob own = runTask(((*b.coordinator).*record)(kept, QStringLiteral("refus")));
        EXPECT_EQ(own.status, PrintJobStatus::failed);
        EXPECT_EQ(own.retryCount, 1);
    }
}

TEST_F(PrintCoordinatorTest, MakeDueNowRemovesTheScheduleEverywhere)
{
    const printing::Instant tomorrow = inSeconds(86400);
    // The schedule is held twice, as the job's own time and as text in the payload. Both have to
    // go, or the payload would still carry the old time.
    const PrintJob job = schedule(a, QStringLiteral("due"), {{QStringLiteral("scheduledAt"), printing::toLocalIsoText(tomorrow)}},
                                  tomorrow);
    // Gives the job a retry count and an error, so that the checks below show makeDueNow resetting
    // them.
    runTask(a.coordinator->markFailed(job, QStringLiteral("x")));
    const PrintJob due = runTask(a.coordinator->makeDueNow(job));
    EXPECT_EQ(due.status, PrintJobStatus::pending);
    EXPECT_EQ(due.retryCount, 0);
    EXPECT_FALSE(due.scheduledAt);
    EXPECT_FALSE(due.payload.contains(QStringLiteral("scheduledAt")));
    EXPECT_FALSE(due.lastError);
    // Read again from the store with the clock still a day before the planned time, so the job is
    // due only because its schedule is gone.
    EXPECT_TRUE(runTask(a.coordinator->getJob(job.printJobId))->isDueForPrint(now()));
    // The other device sees the change too and may print the ticket right away.
    EXPECT_EQ(runTask(b.coordinator->claimJobIfEligible(due)).disposition, PrintJobClaimDisposition::claimed);
}

} // namespace
} // namespace printingtest
