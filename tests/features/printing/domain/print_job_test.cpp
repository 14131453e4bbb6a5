/*
 * Tests the print job value: its map form and back, lenient reading of badly typed fields, copying
 * with changes, and the time rules for printing, retrying and cancelling. Jobs come from one
 * helper that sets a fixed id and equal creation and update times. Times are offsets in
 * microseconds from one fixed instant, and the current time is passed to each rule, so limits can
 * be checked to the microsecond without waiting on a clock.
 */
#include "features/printing/domain/print_job.h"

#include <gtest/gtest.h>

using printing::Instant;
using printing::PrintJob;
using printing::PrintJobStatus;

namespace {

// Built in local time because the map form writes local time without a zone; the expected texts
// then hold on a machine in any time zone.
const Instant kNow = printing::instantFromDateTime(QDateTime(QDate(2024, 5, 1), QTime(19, 30), Qt::LocalTime));

Instant after(Instant base, qint64 micros)
{
    return Instant{base.micros + micros};
}

PrintJob jobCreatedAt(Instant createdAt, PrintJobStatus status = PrintJobStatus::failed)
{
    PrintJob job;
    job.printJobId = QStringLiteral("job1");
    job.status = status;
    job.createdAt = createdAt;
    job.updatedAt = createdAt;
    return job;
}

} // namespace

TEST(PrintJob, MapFormRoundTripsAndWritesThePayloadScheduleAtTopLevel)
{
    PrintJob job = jobCreatedAt(kNow, PrintJobStatus::claimed);
    job.orderId = QStringLiteral("T1");
    job.claimedBy = QStringLiteral("dev-A");
    // The 123 extra microseconds make the text six decimals long, while a time on a whole
    // millisecond is written with three.
    job.claimedAt = after(kNow, 123);
    job.retryCount = 2;
    // The schedule is set only in the payload and job.scheduledAt stays empty, so the top-level
    // value checked below can come only from here.
    job.payload = {{QStringLiteral("scheduledAt"), QStringLiteral("2024-05-02T09:05:00.000")},
                   {QStringLiteral("role"), QStringLiteral("bar")}};

    const docdb::Map map = job.toMap();
    EXPECT_EQ(map.value(QStringLiteral("createdAt")).toString(), QStringLiteral("2024-05-01T19:30:00.000"));
    EXPECT_EQ(map.value(QStringLiteral("claimedAt")).toString(), QStringLiteral("2024-05-01T19:30:00.000123"));
    EXPECT_EQ(map.value(QStringLiteral("scheduledAt")).toString(), QStringLiteral("2024-05-02T09:05:00.000"));
    EXPECT_TRUE(map.value(QStringLiteral("lastError")).isNull());
    EXPECT_EQ(map.value(QStringLiteral("status")).toString(), QStringLiteral("claimed"));

    const PrintJob read = PrintJob::fromMap(map, Instant{0});
    EXPECT_EQ(read.toMap(), map);
    EXPECT_EQ(read.claimedAt, after(kNow, 123));
    // The schedule is 09:05 on the next day, so the job read back must wait, which shows that the
    // schedule survived the trip.
    EXPECT_FALSE(read.isDueForPrint(kNow));
    EXPECT_TRUE(read.isScheduledForFuture(kNow));
}

// The top-level copy is what a query on one line reads: it must follow the payload exactly.
TEST(PrintJob, MapFormCopiesThePayloadsLineIdsToTheTopLevel)
{
    struct Case {
        const char *name;
        docdb::Value payloadIds;
        QStringList expected;
    };
    // In the last case " L2" and "L2 " trim to the same id and count once, the empty text is
    // dropped and the number 7 becomes text. Sorting is by text, which puts "7" before "L1". A
    // lone text instead of a list yields no ids.
    const QList<Case> cases{
        {"absent", docdb::Value(), {}},
        {"notAList", docdb::Value(QStringLiteral("L1")), {}},
        {"trimmedDistinctSorted",
         docdb::Value(docdb::Array{QStringLiteral(" L2"), QStringLiteral("L1"), QStringLiteral("L2 "), QString(), 7}),
         {QStringLiteral("7"), QStringLiteral("L1"), QStringLiteral("L2")}},
    };
    for (const Case &c : cases) {
        PrintJob job = jobCreatedAt(kNow);
        job.payload = {{QStringLiteral("role"), QStringLiteral("cuisine")}};
        // A null value stands for a payload without the key at all.
        if (!c.payloadIds.isNull())
            job.payload.insert(QStringLiteral("sourceLineIds"), c.payloadIds);
        // Stays an empty array when no ids are expected, so the map must hold an empty list in
        // that case, not null.
        docdb::Array expected;
        for (const QString &id : c.expected)
            expected.append(id);

        const docdb::Map map = job.toMap();
        EXPECT_EQ(job.sourceLineIds(), c.expected) << c.name;
        EXPECT_EQ(map.value(printing::kPrintJobLineIdsField), docdb::Value(expected)) << c.name;
        // Read back, a job keeps its payload as it was: the copy is never read in its place.
        const PrintJob read = PrintJob::fromMap(map, Instant{0});
        EXPECT_EQ(read, job) << c.name;
        EXPECT_EQ(read.toMap(), map) << c.name;
    }
}

TEST(PrintJob, ReadsLeniently)
{
    // Each field is off in its own way, and none may make the read fail. The trailing space keeps
    // "claimed " from matching, so the status falls back to pending; 2.9 is cut to 2, not rounded;
    // a native timestamp is accepted where text is usual; a numeric id becomes text; a payload
    // that is not a map becomes empty.
    const docdb::Map map{{QStringLiteral("status"), QStringLiteral("claimed ")},
                         {QStringLiteral("retryCount"), 2.9},
                         {QStringLiteral("createdAt"), QStringLiteral("not a date")},
                         {QStringLiteral("updatedAt"), docdb::Timestamp{kNow.micros}},
                         {QStringLiteral("printJobId"), 42},
                         {QStringLiteral("payload"), QStringLiteral("oops")}};
    // The second argument replaces a creation time that cannot be parsed; 7 is unlike any other
    // time here, so its use is visible.
    const PrintJob job = PrintJob::fromMap(map, Instant{7});
    EXPECT_EQ(job.status, PrintJobStatus::pending);
    EXPECT_EQ(job.retryCount, 2);
    EXPECT_EQ(job.createdAt, Instant{7});
    EXPECT_EQ(job.updatedAt, kNow);
    EXPECT_EQ(job.printJobId, QStringLiteral("42"));
    EXPECT_TRUE(job.payload.isEmpty());
    EXPECT_FALSE(job.claimedBy.has_value());
}

TEST(PrintJob, CopyKeepsClearsAndNeverEmptiesTheClaim)
{
    PrintJob job = jobCreatedAt(kNow);
    job.claimedBy = QStringLiteral("dev-A");
    job.failedAt = kNow;
    job.lastError = QStringLiteral("boom");
    job.scheduledAt = kNow;
    // A clear flag wins over a value given for the same field: lastError is both set and cleared,
    // and ends up empty. The first argument becomes the new updatedAt.
    const PrintJob copy = job.copyWith(after(kNow, 1), {.status = PrintJobStatus::pending,
                                                        .lastError = QStringLiteral("ignored"),
                                                        .clearFailedAt = true,
                                                        .clearLastError = true,
                                                        .clearScheduledAt = true});
    EXPECT_EQ(copy.status, PrintJobStatus::pending);
    EXPECT_EQ(copy.updatedAt, after(kNow, 1));
    EXPECT_FALSE(copy.failedAt);
    EXPECT_FALSE(copy.lastError);
    EXPECT_FALSE(copy.scheduledAt);
    // Going back to pending does not release the claim: fields not mentioned in the changes are
    // kept.
    EXPECT_EQ(copy.claimedBy, QStringLiteral("dev-A"));
    EXPECT_EQ(copy.createdAt, kNow);
}

TEST(PrintJob, IsDueAtTheScheduledInstant)
{
    PrintJob job = jobCreatedAt(kNow);
    // A job without a schedule is due at once; with one, it is due from that very instant, and one
    // microsecond earlier it is not.
    EXPECT_TRUE(job.isDueForPrint(kNow));
    job.scheduledAt = kNow;
    EXPECT_TRUE(job.isDueForPrint(kNow));
    EXPECT_FALSE(job.isDueForPrint(after(kNow, -1)));
}

// One job and the answers expected from both rules. The age is counted back from kNow, so a
// negative one means creation in the future, and a null lastError leaves that field unset.
struct RetentionCase {
    // Becomes the last part of the test name, so it must be unique and hold only characters
    // GoogleTest accepts there, with no spaces or dashes.
    const char *name;
    qint64 ageMicros;
    PrintJobStatus status;
    const char *lastError;
    bool retry;
    bool stale;
};

class Retention : public ::testing::TestWithParam<RetentionCase> {};

TEST_P(Retention, AppliesTheWindowsToTheMicrosecond)
{
    const RetentionCase &c = GetParam();
    PrintJob job = jobCreatedAt(after(kNow, -c.ageMicros), c.status);
    if (c.lastError)
        job.lastError = QString::fromUtf8(c.lastError);
    // Both rules are asked about every case, since a job can be too old to retry and still too
    // young to cancel.
    EXPECT_EQ(printing::shouldAutoRetryPrintJob(job, kNow), c.retry);
    EXPECT_EQ(printing::shouldCancelStaleUnprintedPrintJob(job, kNow), c.stale);
}

constexpr qint64 kHour = printing::kMicrosPerHour;

// Both limits are inclusive: at exactly 2 hours a job is still retried, and at exactly 48 hours it
// is not yet stale, while one microsecond more flips each answer. Age alone does not decide: a
// claimed job or an uncertain delivery is not retried even when 10 microseconds old, and printed
// or cancelled jobs are not stale at 49 hours.
INSTANTIATE_TEST_SUITE_P(
    Ages, Retention,
    ::testing::Values(RetentionCase{"twoHoursExactly", 2 * kHour, PrintJobStatus::failed, nullptr, true, false},
                      RetentionCase{"twoHoursAndOneMicro", 2 * kHour + 1, PrintJobStatus::failed, nullptr, false, false},
                      RetentionCase{"pendingFresh", 0, PrintJobStatus::pending, nullptr, true, false},
                      RetentionCase{"createdInTheFuture", -1, PrintJobStatus::pending, nullptr, false, false},
                      RetentionCase{"claimed", 10, PrintJobStatus::claimed, nullptr, false, false},
                      RetentionCase{"uncertain", 10, PrintJobStatus::failed, "[DELIVERY_UNCERTAIN] x", false, false},
                      RetentionCase{"staleLimit", 48 * kHour, PrintJobStatus::pending, nullptr, false, false},
                      RetentionCase{"staleBeyond", 48 * kHour + 1, PrintJobStatus::failed, nullptr, false, true},
                      RetentionCase{"printedNeverStale", 49 * kHour, PrintJobStatus::printed, nullptr, false, false},
                      RetentionCase{"cancelledNeverStale", 49 * kHour, PrintJobStatus::cancelled, nullptr, false, false}),
    [](const ::testing::TestParamInfo<RetentionCase> &info) { return std::string(info.param.name); });
