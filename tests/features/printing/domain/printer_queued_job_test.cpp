/*
 * Covers two steps in the life of a print job: how a PrinterQueuedJob is read from a stored map or
 * projected from a cloud PrintJob, and how a confirmed print moves the send status of an order
 * line. Reading falls back on values the caller passes in, an id and an instant, when the map has
 * no usable ones. The line rule is checked through a table of cases, each run with a matching and
 * a foreign line id.
 */
#include "features/printing/domain/printed_line_rule.h"
#include "features/printing/domain/printer_queued_job.h"

#include <gtest/gtest.h>

using orders::RoomLineSendStatus;
using printing::Instant;
using printing::PrinterQueuedJob;
using printing::PrinterQueuedJobStatus;
using printing::PrinterRole;
using printing::PrintJob;
using printing::PrintJobStatus;

namespace {

// Instant counts microseconds, so this is 1,700,000,000 seconds after the epoch.
const Instant kNow{1'700'000'000'000'000};

// Fills the fields that the projection carries over, with an error and a retry count even for jobs
// that did not fail, so the tests can tell which message the status selects.
PrintJob jobWithPayload(PrintJobStatus status, docdb::Map payload = {})
{
    PrintJob job;
    job.printJobId = QStringLiteral("j1");
    job.status = status;
    job.createdAt = job.updatedAt = kNow;
    job.claimedBy = QStringLiteral("dev-A");
    job.lastError = QStringLiteral("Imprimante injoignable");
    job.retryCount = 2;
    job.payload = payload;
    return job;
}

} // namespace

TEST(PrinterQueuedJob, ReadsEveryFieldTolerantly)
{
    // Each value is slightly off: padded ids, a number held as text, a role in the wrong case, a
    // document that is not a map, a blank table and a date that cannot be read.
    const docdb::Map stored{{QStringLiteral("printJobId"), QStringLiteral(" p1 ")},
                            {QStringLiteral("role"), QStringLiteral("Bar")},
                            {QStringLiteral("attempts"), QStringLiteral("2")},
                            {QStringLiteral("status"), QStringLiteral("sent")},
                            {QStringLiteral("document"), QStringLiteral("not a map")},
                            {QStringLiteral("tableId"), QStringLiteral("  ")},
                            {QStringLiteral("updatedAt"), QStringLiteral("hier")},
                            {QStringLiteral("sourceLineIds"), docdb::Array{QStringLiteral(" b "), QStringLiteral("a"),
                                                                           QStringLiteral("b"), QString()}}};
    const PrinterQueuedJob entry = PrinterQueuedJob::fromMap(stored, QStringLiteral("key"), kNow);
    EXPECT_EQ(entry.id, QStringLiteral("p1"));
    // "Bar" is not matched by case, so the role falls back to cuisine.
    EXPECT_EQ(entry.role, PrinterRole::cuisine);
    EXPECT_EQ(entry.attempts, 2);
    EXPECT_EQ(entry.status, PrinterQueuedJobStatus::sent);
    EXPECT_FALSE(entry.document);
    EXPECT_FALSE(entry.tableId);
    // "hier" is not a date, so the instant passed to fromMap is used.
    EXPECT_EQ(entry.updatedAt, kNow);
    // The ids are trimmed, stripped of blanks and duplicates, and sorted: " b ", "a", "b" and an
    // empty text give "a", "b".
    EXPECT_EQ(entry.sourceLineIds, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Without a stored id the key passed in is used, trimmed as well.
    EXPECT_EQ(PrinterQueuedJob::fromMap({}, QStringLiteral(" key "), kNow).id, QStringLiteral("key"));

    // The fallbacks differ from the first read on purpose: an id or date that toMap failed to
    // write would come back as the empty text or as 0, and the maps would differ.
    const PrinterQueuedJob again = PrinterQueuedJob::fromMap(entry.toMap(), QString(), Instant{0});
    EXPECT_EQ(again.toMap(), entry.toMap());
}

TEST(PrinterQueuedJob, ProjectsACloudJob)
{
    const docdb::Map payload{{QStringLiteral("role"), QStringLiteral("bar")},
                             {QStringLiteral("successMessage"), QStringLiteral("Envoye.")},
                             {QStringLiteral("tableId"), QStringLiteral(" T1 ")}};
    // A claimed job still counts as pending in the queue. The claiming device becomes deviceId and
    // retryCount becomes attempts, while role and table come from the payload.
    const PrinterQueuedJob claimed = PrinterQueuedJob::fromPrintJob(jobWithPayload(PrintJobStatus::claimed, payload), kNow);
    EXPECT_EQ(claimed.status, PrinterQueuedJobStatus::pending);
    EXPECT_EQ(claimed.deviceId, QStringLiteral("dev-A"));
    EXPECT_EQ(claimed.role, PrinterRole::bar);
    EXPECT_EQ(claimed.tableId, QStringLiteral("T1"));
    EXPECT_EQ(claimed.attempts, 2);
    // The message follows the status: a failed job shows its last error, and a printed one shows
    // the payload's successMessage or, without it, a fixed text. The error left on the printed
    // jobs must not appear.
    EXPECT_EQ(PrinterQueuedJob::fromPrintJob(jobWithPayload(PrintJobStatus::failed), kNow).lastMessage,
              QStringLiteral("Imprimante injoignable"));
    EXPECT_EQ(PrinterQueuedJob::fromPrintJob(jobWithPayload(PrintJobStatus::printed, payload), kNow).lastMessage,
              QStringLiteral("Envoye."));
    EXPECT_EQ(PrinterQueuedJob::fromPrintJob(jobWithPayload(PrintJobStatus::printed), kNow).lastMessage,
              QStringLiteral("Ticket imprime."));
}

// One row of the rule: the role whose ticket was printed, the roles the line is routed to, and its
// status before and after.
struct LineRuleCase {
    const char *name;
    PrinterRole::Value role;
    QStringList routes;
    RoomLineSendStatus before;
    RoomLineSendStatus after;
};

class PrintedLineRule : public ::testing::TestWithParam<LineRuleCase> {};

TEST_P(PrintedLineRule, MovesOnlyWhatThePrintConfirms)
{
    const LineRuleCase &c = GetParam();
    orders::RoomOrderLine line;
    // The padding checks that the line's id is trimmed before it is looked up among the printed
    // ids.
    line.id = QStringLiteral(" L1 ");
    line.printerRoles = c.routes;
    line.sendStatus = c.before;
    const QStringList ids{QStringLiteral("L1")};
    EXPECT_EQ(printing::markLineAsSentForPrintedJob(line, c.role, ids).sendStatus, c.after);
    // The same line must stay as it was when the job printed only another line.
    EXPECT_EQ(printing::markLineAsSentForPrintedJob(line, c.role, {QStringLiteral("L2")}).sendStatus, c.before);
}

// A bar print gives sentBar while the kitchen still has its part to print, and sentAll when the
// bar is the only route. A kitchen print gives sentAll, even after the bar's. A line not routed to
// the printed role keeps its status, as does one already at sentBar when the bar prints again, and
// a caisse print changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintedLineRule,
    ::testing::Values(
        LineRuleCase{"kitchenPending", PrinterRole::cuisine, {"cuisine"}, RoomLineSendStatus::pending, RoomLineSendStatus::sentAll},
        LineRuleCase{"kitchenAfterBar", PrinterRole::cuisine, {"bar", "cuisine"}, RoomLineSendStatus::sentBar, RoomLineSendStatus::sentAll},
        LineRuleCase{"kitchenAlreadySent", PrinterRole::cuisine, {"cuisine"}, RoomLineSendStatus::sentAll, RoomLineSendStatus::sentAll},
        LineRuleCase{"kitchenNotRouted", PrinterRole::cuisine, {"bar"}, RoomLineSendStatus::pending, RoomLineSendStatus::pending},
        LineRuleCase{"barAndKitchen", PrinterRole::bar, {"bar", "cuisine"}, RoomLineSendStatus::pending, RoomLineSendStatus::sentBar},
        LineRuleCase{"barOnly", PrinterRole::bar, {"bar"}, RoomLineSendStatus::pending, RoomLineSendStatus::sentAll},
        LineRuleCase{"barAlreadySent", PrinterRole::bar, {"bar"}, RoomLineSendStatus::sentBar, RoomLineSendStatus::sentBar},
        LineRuleCase{"caisseNever", PrinterRole::caisse, {"caisse"}, RoomLineSendStatus::pending, RoomLineSendStatus::pending}),
    [](const ::testing::TestParamInfo<LineRuleCase> &info) { return std::string(info.param.name); });
