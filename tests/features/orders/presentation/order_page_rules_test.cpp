/*
 * Checks the rules behind the order page as plain functions, with no controller, printer or page.
 * Sessions, lines and print jobs are built by small helpers, and the results are compared with the
 * exact French texts and their order. The first tests cover what is shown: chips, send button,
 * print menu, schedule options and grouped lines. The last ones cover how cloud and queued jobs
 * are joined into the failures and waiting states that such displays need.
 */
#include "features/orders/presentation/order_page_view.h"
#include "features/orders/presentation/order_print_state.h"

#include "features/orders/domain/room_table_state_labels.h"

#include <gtest/gtest.h>

using namespace orders;
using catalog::PrinterRole;

namespace {

// By default a pending kitchen product. Name, item and price are the same for each call, so two
// lines differ just by what a test passes, which matters for grouping.
RoomOrderLine line(const QString &id, qint64 quantity = 1, RoomLineSendStatus status = RoomLineSendStatus::pending,
                   QStringList roles = {QStringLiteral("cuisine")}, RoomOrderLineType type = RoomOrderLineType::product)
{
    RoomOrderLine l;
    l.id = id;
    l.itemId = QStringLiteral("item");
    l.name = QStringLiteral("Reine");
    l.quantity = quantity;
    l.unitPrice = 12;
    l.sendStatus = status;
    l.printerRoles = roles;
    l.lineType = type;
    return l;
}

// An open table without lines or covers. A display number of 0 stands for one not given yet.
RoomTableState table(qint64 display = 7)
{
    RoomTableState s;
    s.id = QStringLiteral("t1");
    s.displayNumber = display;
    s.isOpen = true;
    return s;
}

// The order id has spaces around it on purpose: tests look for "t1", so matching has to trim it.
printing::PrintJob cloudJob(const QString &id, printing::PrintJobStatus status, docdb::Map payload,
                            const QString &type = QStringLiteral("Ticket Cuisine"))
{
    printing::PrintJob job;
    job.printJobId = id;
    job.orderId = QStringLiteral(" t1 ");
    job.type = type;
    job.status = status;
    job.payload = std::move(payload);
    return job;
}

// A job without a scheduled time is one to print right away.
printing::PrinterQueuedJob queuedJob(const QString &id, printing::PrinterQueuedJobStatus status, QStringList lines,
                                     std::optional<qint64> scheduledMicros = std::nullopt,
                                     PrinterRole role = PrinterRole::cuisine)
{
    printing::PrinterQueuedJob job;
    job.id = id;
    job.role = role;
    job.tableId = QStringLiteral("t1");
    job.status = status;
    job.sourceLineIds = lines;
    if (scheduledMicros)
        job.scheduledAt = printing::Instant{*scheduledMicros};
    return job;
}

QStringList labels(const QList<OrderPageChip> &chips)
{
    QStringList list;
    for (const auto &chip : chips)
        list << chip.label;
    return list;
}

} // namespace

TEST(OrderPageView, Chips)
{
    OrderPrintSituation print;
    // Five chips are shown for a table with nothing to report; the print chips come after them.
    EXPECT_EQ(labels(orderPageChips(table().copyWith({.lines = QList<RoomOrderLine>{line("a", 1, RoomLineSendStatus::sentAll)}}), print)),
              QStringList({"Journalier 7", "Continu 7", "0 cvt", "1 lignes", "12.00 EUR"}));
    EXPECT_EQ(labels(orderPageChips(table(0), print)).mid(0, 2),
              QStringList({"Journalier en attente", "Continu en attente"}));

    // The counts are set directly and the table has no lines, so these chips come from the print
    // situation and not from the session.
    print.pendingLineCount = 2;
    print.summary.failedCount = 3;
    print.summary.pendingCount = 2;
    print.kitchenCandidates = {{"k1", {}}};
    print.barCandidates = {{"b1", {}}};
    const auto chips = orderPageChips(table(), print);
    // Three failures are counted in all. One is the kitchen's and one the bar's, which leaves 3 -
    // 1 - 1 = 1 for the general chip.
    EXPECT_EQ(labels(chips).mid(5), QStringList({"2 a envoyer", "2 tickets a sortir", "1 echec cuisine", "1 echec bar",
                                                 "1 echec impression"}));
    EXPECT_EQ(chips[5].tone, ChipTone::warning);

    print = {};
    print.kitchenCandidates = {{"k1", {}}, {"k2", {}}};
    EXPECT_TRUE(labels(orderPageChips(table(), print)).contains("2 echecs cuisine"));
}

TEST(OrderPageView, SendButton)
{
    struct Case {
        int pending;
        bool barFailed;
        bool kitchenPending;
        bool inFlight;
        QString text;
        int badge;
        bool active;
    };
    // The button is active just when lines are pending and nothing has failed or is under way.
    // After a failure the badge changes meaning: two lines are pending but one ticket failed, so
    // it shows 1.
    const std::vector<Case> cases{
        {3, false, false, false, "Envoyer", 3, true},
        {0, false, false, false, "Envoyer", 0, false},
        {2, true, false, false, "Impression a retenter", 1, false},
        {2, false, true, false, "En cours", 2, false},
        {2, false, false, true, "Envoi", 2, false},
    };
    for (const auto &c : cases) {
        OrderPrintSituation print;
        print.pendingLineCount = c.pending;
        if (c.barFailed)
            print.barCandidates = {{"b1", {}}};
        print.kitchenPending = c.kitchenPending;
        const auto label = sendButtonLabel(print, c.inFlight);
        EXPECT_EQ(label.buttonText, c.text);
        EXPECT_EQ(label.badgeCount, c.badge);
        EXPECT_EQ(label.isActive, c.active) << c.text.toStdString();
    }
}

TEST(OrderPageView, PrintMenuWithAFailedKitchenPrint)
{
    OrderPrintSituation print;
    print.kitchenCandidates = {{"k1", {}}};
    print.summary.scheduledCount = 2;
    // One pending line for the bar and one for the kitchen, so both send entries appear and differ
    // by the failed kitchen print alone.
    auto session = table().copyWith({.lines = QList<RoomOrderLine>{line("a", 1, RoomLineSendStatus::pending, {"bar"}),
                                                                   line("b", 1)}});
    QStringList shown;
    QStringList enabled;
    for (const auto &entry : printMenuEntries(session, print, {})) {
        shown << entry.label;
        if (entry.enabled)
            enabled << entry.value;
    }
    EXPECT_EQ(shown, QStringList({"Imprimer maintenant (2)", "Retenter impression cuisine", "Envoyer bar",
                                  "Envoyer cuisine", "Note", "Imprimer duplicata"}));
    // Sending to the kitchen stays visible but disabled while its failed print waits to be
    // retried; the bar is not held back by it.
    EXPECT_EQ(enabled, QStringList({"print_scheduled_now", "retry_kitchen_print", "bar", "note", "note_duplicate"}));
}

TEST(OrderPageView, ScheduleOptions)
{
    const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
    const auto takeaway = [&](int minutes) {
        auto s = table();
        s.sessionKind = OrderSessionKind::takeaway;
        s.deliveryAt = now.addSecs(minutes * 60);
        return s;
    };
    // A delay is offered if the ticket would still be far enough away. At 40 minutes, 15 before is
    // 25 minutes off and kept, 30 before is 10 minutes off and dropped. At 29 minutes, even 15
    // before would be 14 minutes off, so nothing is offered.
    const std::vector<std::pair<int, QStringList>> cases{
        {40, {"15 min avant"}},
        {20, {}},
        {29, {}},
        {120, {"15 min avant", "30 min avant", "45 min avant", "1 h avant"}},
    };
    for (const auto &[minutes, titles] : cases) {
        QStringList got;
        for (const auto &option : productionPrintScheduleOptions(takeaway(minutes), now))
            got << option.title;
        EXPECT_EQ(got, titles) << minutes;
    }
    const auto options = productionPrintScheduleOptions(takeaway(40), now);
    // Noon plus 40 minutes is 12:40, less 15 gives 12:25.
    EXPECT_EQ(options.front().subtitle, "Sortie a 01/05 12:25");
    // A table that is not a takeaway has no schedule to choose.
    EXPECT_TRUE(productionPrintScheduleOptions(table(), now).isEmpty());
}

TEST(OrderPageView, SectionsGroupEqualLines)
{
    // Three equal pending lines, two sent ones that differ in status, and two with a role that
    // neither kitchen nor bar prints.
    const QList<RoomOrderLine> lines{
        line("a", 2), line("b", 2), line("c", 2),
        line("s1", 1, RoomLineSendStatus::sentBar), line("s2", 2, RoomLineSendStatus::sentAll),
        line("x", 1, RoomLineSendStatus::pending, {"caisse"}),
        line("k", 1, RoomLineSendStatus::pending, {"caisse"}, RoomOrderLineType::productCancellation),
    };
    const auto sections = orderLineSections(lines);
    QStringList titles;
    for (const auto &s : sections)
        titles << s.title;
    // The pending cancellation goes under the sent corrections although it was never sent: its
    // role has no ticket to wait for.
    EXPECT_EQ(titles, QStringList({"A envoyer", "Sans impression", "Envoyees", "Corrections envoyees"}));
    ASSERT_EQ(sections[0].lines.size(), 1);
    // The count adds up quantities, 3 x 2 = 6, while the section has one row. That row keeps the
    // id of the first line merged.
    EXPECT_EQ(sections[0].count, 6);
    EXPECT_EQ(sections[0].lines[0].id, "a");
    ASSERT_EQ(sections[2].lines.size(), 1);
    // Different sent statuses do not keep lines apart; the merged row takes the status of the
    // first.
    EXPECT_EQ(sections[2].lines[0].sendStatus, RoomLineSendStatus::sentBar);
    EXPECT_EQ(sections[2].count, 3);
}

TEST(OrderPrintState, FailedCandidatesJoinBothSources)
{
    using S = printing::PrinterQueuedJobStatus;
    // Both jobs also exist in the cloud list below, so each id must give one candidate, not two.
    const QList<printing::PrinterQueuedJob> queued{queuedJob("j1", S::failed, {"l9"}), queuedJob("j2", S::failed, {"l5"})};
    const QList<printing::PrintJob> cloud{
        cloudJob("j1", printing::PrintJobStatus::failed,
                 {{"sourceLineIds", docdb::Array{docdb::Value(" l3 "), docdb::Value("l1"), docdb::Value("l1"), docdb::Value("")}}}),
        cloudJob("j2", printing::PrintJobStatus::failed, {}),
        cloudJob("j3", printing::PrintJobStatus::failed, {{"role", "bar"}}),
    };
    const auto candidates = failedPrintRetryCandidatesForRole(cloud, queued, PrinterRole::cuisine, "t1");
    ASSERT_EQ(candidates.size(), 2);
    // The cloud's line ids win over the queue's l9. They are trimmed, sorted, and cleared of
    // blanks and duplicates.
    EXPECT_EQ(candidates[0], (FailedPrintRetryCandidate{"j1", {"l1", "l3"}}));
    // The cloud job names no lines, so those of the queued job with the same id are used.
    EXPECT_EQ(candidates[1], (FailedPrintRetryCandidate{"j2", {"l5"}}));
    // The third cloud job has a kitchen type but a bar role in its payload, and the payload
    // decides.
    EXPECT_EQ(failedPrintRetryCandidatesForRole(cloud, queued, PrinterRole::bar, "t1").size(), 1);

    EXPECT_EQ(printing::printJobRole(cloudJob("x", printing::PrintJobStatus::pending, {}, "Ticket Bar")), PrinterRole::bar);
    EXPECT_EQ(printing::printJobRole(cloudJob("x", printing::PrintJobStatus::pending, {{"role", "cuisine"}}, "Ticket Bar")),
              PrinterRole::cuisine);
    // A job already claimed by a printer is still counted as pending.
    EXPECT_TRUE(hasPendingPrintForRole({cloudJob("x", printing::PrintJobStatus::claimed, {})}, {}, PrinterRole::cuisine, "t1"));
}

TEST(OrderPrintState, LineQueueStatesAndOutcomes)
{
    using S = printing::PrinterQueuedJobStatus;
    const qint64 now = 1'000'000'000;
    const qint64 minute = 60'000'000;
    // Two jobs hold l1, one scheduled and one immediate; two scheduled jobs hold l2; the job of l3
    // has failed.
    const auto states = linePrintQueueStates(
        {queuedJob("a", S::pending, {"l1"}, now + 20 * minute), queuedJob("b", S::pending, {"l1"}),
         queuedJob("c", S::pending, {"l2"}, now + 30 * minute), queuedJob("d", S::pending, {"l2"}, now + 15 * minute),
         queuedJob("e", S::failed, {"l3"})},
        printing::Instant{now});
    // The immediate job makes the line printing without hiding the scheduled time of the other.
    EXPECT_TRUE(states.value("l1").isPrinting);
    EXPECT_EQ(states.value("l1").scheduledAt, printing::Instant{now + 20 * minute});
    // Of two scheduled times the earliest is kept, 15 minutes and not 30, whatever the order of
    // the jobs.
    EXPECT_EQ(states.value("l2").scheduledAt, printing::Instant{now + 15 * minute});
    // A failed job is not waiting, so its line gets no entry at all.
    EXPECT_FALSE(states.contains("l3"));

    // A reason, when given, outweighs the flag: a scheduled ticket is confirmed even with false,
    // while a delegated or requeued one is not confirmed even with true. Without a reason the flag
    // decides.
    EXPECT_TRUE(isConfirmedPrintOutcome(QString("printer_job_scheduled"), false));
    EXPECT_TRUE(isConfirmedPrintOutcome(std::nullopt, true));
    EXPECT_FALSE(isConfirmedPrintOutcome(QString("printer_job_delegated"), true));
    EXPECT_FALSE(isConfirmedPrintOutcome(QString("queued_for_retry"), true));
}
