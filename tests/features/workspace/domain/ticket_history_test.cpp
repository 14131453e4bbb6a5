/*
 * Checks the texts a ticket's history is made of: timeline, print statuses, VAT summary, print job
 * labels and the other tickets of the same customer. Each test builds sessions and queued jobs in
 * memory, passes the current time explicitly where a result depends on it, and compares labels or
 * ids in order. The local job() helper ties its jobs to "table_a", so a job for another table has
 * to change its tableId afterwards.
 */
#include "features/workspace/domain/related_tickets.h"
#include "features/workspace/domain/ticket_history.h"
#include "features/workspace/domain/ticket_print_jobs.h"

#include "support/session_builder.h"

#include <gtest/gtest.h>

using namespace workspace;
using namespace workspacetest;
using printing::PrinterQueuedJobStatus;
using printing::PrinterRole;

namespace {

// Kind and schedule stay unset unless given, which lets a test cover a job whose label has to come
// from its role and a job without a planned time.
PrinterQueuedJob job(const QString &id, PrinterRole role, PrinterQueuedJobStatus status, const QDateTime &updatedAt,
                     std::optional<QString> kind = std::nullopt, std::optional<QDateTime> scheduledAt = std::nullopt)
{
    PrinterQueuedJob result;
    result.id = id;
    result.role = role;
    result.status = status;
    result.tableId = QStringLiteral("table_a");
    result.ticketKind = std::move(kind);
    result.updatedAt = docdb::Timestamp::fromDateTime(updatedAt);
    if (scheduledAt)
        result.scheduledAt = docdb::Timestamp::fromDateTime(*scheduledAt);
    return result;
}

// Joins title and description so that a single comparison checks both, along with the order of the
// entries.
QStringList titles(const QList<TimelineEntryData> &entries)
{
    QStringList result;
    for (const auto &entry : entries)
        result.append(entry.title + QStringLiteral(" | ") + entry.description);
    return result;
}

QStringList labels(const QList<TicketStatusEntry> &entries)
{
    QStringList result;
    for (const auto &entry : entries)
        result.append(entry.label);
    return result;
}

TEST(TicketHistory, TimelineOfAPaidDiscountedCorrectedTicket)
{
    RoomTableState session = paidWith(closedTable(QStringLiteral("table_a"), 7, 0, at(2025, 3, 14, 21, 0)), "cash");
    session.lines = {line(QStringLiteral("Biere"), 5, 2, {"bar"}), line(QStringLiteral("Burger"), 15, 1, {"bar", "cuisine"})};
    // The cancellation is a line of its own that takes its amount away: 5 x 2 + 15 - 5 = 20.00,
    // less the 4.00 discount, gives the 16.00 of the closing entry. It still counts as a line,
    // hence 3 lines for the bar, and it is what the corrections entry reports.
    RoomOrderLine cancel = line(QStringLiteral("Biere"), 5, 1, {"bar"});
    cancel.lineType = orders::RoomOrderLineType::productCancellation;
    session.lines.append(cancel);
    session.discountAmount = 4;
    session.deliveryAt = at(2025, 3, 14, 20, 30);
    EXPECT_EQ(titles(buildTimelineEntries(session)),
              (QStringList{"Ouverture | 3 ligne(s) bar - 1 ligne(s) cuisine",
                           "Livraison prevue | Commande a emporter planifiee", "Paiement | Regle",
                           "Remise | Remise -4.00 EUR", "Corrections | 1 ligne(s) de correction ou annulation",
                           "Cloture | 3 ligne(s) - 16.00 EUR"}));
    // With neither an opening nor a closing date, and no payment, discount or correction, the
    // timeline falls back to the single "last update" entry and says that the ticket is still in
    // progress.
    RoomTableState open = closedTable(QStringLiteral("table_b"), 2, 0, at(2025, 3, 14));
    open.closedAt.reset();
    open.openedAt.reset();
    EXPECT_EQ(titles(buildTimelineEntries(open)), QStringList{"Derniere mise a jour | Ticket encore en cours"});
}

TEST(TicketHistory, PrintStatusesFollowLinesJobsAndPayment)
{
    const QDateTime now = at(2025, 3, 14, 20, 0);
    RoomTableState session = closedTable(QStringLiteral("table_a"), 7, 0, now);
    RoomOrderLine kitchen = line(QStringLiteral("Burger"), 15, 1, {"cuisine"});
    // The kitchen line is marked as sent to the bar only, and the bar line is given no send
    // status, so neither destination is complete and both read as partial.
    kitchen.sendStatus = orders::RoomLineSendStatus::sentBar;
    session.lines = {kitchen, line(QStringLiteral("Biere"), 5, 1, {"bar"})};
    const QList<PrinterQueuedJob> jobs{
        job("j1", PrinterRole::cuisine, PrinterQueuedJobStatus::pending, now, "Ticket Cuisine", now.addSecs(60))};
    // The job is due at 20:01 and the current time is 20:00, so it is still scheduled. Its status
    // leads the list, before those of the session, the payment and the lines.
    const auto statuses = buildPrintStatuses(session, jobs, now);
    EXPECT_EQ(labels(statuses), (QStringList{"Production programmee 14/03 20:01", "Session cloturee", "Non regle",
                                             "Bar partiel", "Cuisine partielle"}));
    EXPECT_EQ(statuses.first().accent, TicketAccent::blue);
    // Once both lines are sent everywhere and no job is queued, the scheduled entry disappears and
    // both destinations read as sent.
    session.lines[0].sendStatus = orders::RoomLineSendStatus::sentAll;
    session.lines[1].sendStatus = orders::RoomLineSendStatus::sentAll;
    EXPECT_EQ(labels(buildPrintStatuses(paidWith(session, "cash"), {}, now)),
              (QStringList{"Session cloturee", "Regle", "Bar envoye", "Cuisine envoyee"}));
}

TEST(TicketHistory, VatIsOfWhatIsPaidByIncreasingRate)
{
    // Five lines give only three VAT entries: the free line and the line at 0 % produce none. The
    // lines are stored with 20 % first, so the increasing order of rates has to come from the
    // summary itself.
    RoomTableState session;
    RoomOrderLine food = line(QStringLiteral("Plat"), 11);
    RoomOrderLine wine = line(QStringLiteral("Vin"), 12);
    wine.vatOnSite = 20;
    RoomOrderLine takeaway = line(QStringLiteral("Dessert"), 10.55);
    // A takeaway line is taxed at its takeaway rate, here 5.5, and not at its on-site rate.
    takeaway.saleMode = orders::RoomOrderSaleMode::takeaway;
    takeaway.vatTakeaway = 5.5;
    RoomOrderLine free = line(QStringLiteral("Eau"), 0);
    RoomOrderLine untaxed = line(QStringLiteral("Don"), 5);
    untaxed.vatOnSite = 0;
    session.lines = {wine, food, takeaway, free, untaxed};
    session.discountAmount = 10;
    const auto vat = buildVatSummary(session);
    // The VAT of what is paid: the 10.00 off spread over 38.55 (the untaxed line takes its share),
    // leaving 7.81 at 5.5 %, 8.15 at 10 % and 8.89 at 20 %.
    ASSERT_EQ(vat.size(), 3);
    EXPECT_EQ(vat[0].rate, 5.5);
    // Amounts are rounded to the cent, or this narrow tolerance would fail: 7.81 x 5.5 / 105.5 is
    // about 0.407. In the same way 8.15 x 10 / 110 gives 0.74 and 8.89 x 20 / 120 gives 1.48.
    EXPECT_NEAR(vat[0].amount, 0.41, 1e-9);
    EXPECT_EQ(vat[1].rate, 10.0);
    EXPECT_NEAR(vat[1].amount, 0.74, 1e-9);
    EXPECT_EQ(vat[2].rate, 20.0);
    EXPECT_NEAR(vat[2].amount, 1.48, 1e-9);
}

TEST(TicketPrintJobs, ModesStatusesAndLabels)
{
    const QDateTime now = at(2025, 3, 14, 20, 0);
    // Role and kind disagree on purpose: the job matches the cash desk preview by its role and the
    // bar preview by its kind. The spaces around the kind must not show in the label.
    const PrinterQueuedJob cashAsBar = job("j1", PrinterRole::caisse, PrinterQueuedJobStatus::sent, now, " Ticket Bar ");
    EXPECT_TRUE(jobMatchesPreviewMode(cashAsBar, RoomTicketPreviewMode::caisse));
    EXPECT_TRUE(jobMatchesPreviewMode(cashAsBar, RoomTicketPreviewMode::bar));
    EXPECT_FALSE(jobMatchesPreviewMode(cashAsBar, RoomTicketPreviewMode::cuisine));
    EXPECT_EQ(ticketKindLabel(cashAsBar), QStringLiteral("Ticket Bar"));
    // Without a kind, the label is taken from the role.
    EXPECT_EQ(ticketKindLabel(job("j2", PrinterRole::cuisine, PrinterQueuedJobStatus::sent, now)),
              QStringLiteral("Ticket Cuisine"));

    // Last updated at 19:50 and due at 20:01. At 20:00 the job is scheduled and shows its due
    // time; at 20:02 the same pending job is merely waiting, turns amber and shows its update time
    // instead.
    const PrinterQueuedJob scheduled =
        job("j3", PrinterRole::cuisine, PrinterQueuedJobStatus::pending, now.addSecs(-600), "Ticket Cuisine", now.addSecs(60));
    EXPECT_EQ(printJobStatusLabel(scheduled, now), QStringLiteral("Programme"));
    EXPECT_EQ(jobStatusAccent(scheduled, now), TicketAccent::blue);
    EXPECT_EQ(printJobDetailDateLabel(scheduled, now), QStringLiteral("Sortie 14/03/2025 20:01"));
    const QDateTime later = now.addSecs(120);
    EXPECT_EQ(printJobStatusLabel(scheduled, later), QStringLiteral("En attente"));
    EXPECT_EQ(jobStatusAccent(scheduled, later), TicketAccent::amber);
    EXPECT_EQ(printJobDetailDateLabel(scheduled, later), QStringLiteral("14/03/2025 19:50"));

    // Each job here has the bar role, so the icon can only come from the kind. "Annulation Bar"
    // must give the undo icon although it also names the bar, and an unknown kind gets the general
    // print icon.
    const QList<std::pair<QString, QString>> icons{{"Annulation Bar", "undo"}, {"Ticket Bar", "local_bar"},
                                                   {"Ticket Cuisine", "restaurant"}, {"Duplicata note", "receipt"},
                                                   {"Rapport", "print"}};
    for (const auto &[kind, icon] : icons)
        EXPECT_EQ(ticketKindIcon(job("j", PrinterRole::bar, PrinterQueuedJobStatus::sent, now, kind)), icon);
}

TEST(TicketPrintJobs, TicketJobsNextScheduleAndDevices)
{
    const QDateTime now = at(2025, 3, 14, 20, 0);
    PrinterQueuedJob other = job("other", PrinterRole::bar, PrinterQueuedJobStatus::failed, now);
    other.tableId = QStringLiteral("table_b");
    PrinterQueuedJob older = job("older", PrinterRole::bar, PrinterQueuedJobStatus::failed, now.addSecs(-60));
    older.deviceId = QStringLiteral("9b2f6f5e-8a1c-4c55-a0a8-3d1e7c2b9f40");
    PrinterQueuedJob newer = job("newer", PrinterRole::caisse, PrinterQueuedJobStatus::pending, now, "Ticket Caisse",
                                 now.addSecs(300));
    newer.deviceId = QStringLiteral("POS-1");
    const PrinterQueuedJob past = job("past", PrinterRole::cuisine, PrinterQueuedJobStatus::pending, now.addSecs(-30),
                                      "Ticket Cuisine", now.addSecs(-10));
    // The job of table_b is dropped and the rest are sorted by update time, latest first:
    // 20:00:00, 19:59:30, 19:59:00. The input is in another order, so the sort is really tested.
    const auto jobs = jobsForTicket({older, other, past, newer}, QStringLiteral("table_a"));
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].id, QStringLiteral("newer"));
    EXPECT_EQ(jobs[2].id, QStringLiteral("older"));
    // Only a planned time still ahead counts: 20:05 is returned, while the job planned for
    // 19:59:50 is ignored and gives nothing when alone.
    EXPECT_EQ(nextScheduledPrintAt(jobs, now), now.addSecs(300));
    EXPECT_EQ(nextScheduledPrintAt({past}, now), std::nullopt);
    EXPECT_EQ(latestJobForPreviewMode(jobs, RoomTicketPreviewMode::bar)->id, QStringLiteral("older"));
    // A long device id is cut to its first six characters and a short one is kept whole. The
    // labels do not follow the job order, since the newest job's POS-1 comes second. A job without
    // a device adds nothing here, but alone it gives "Inconnu".
    EXPECT_EQ(uniqueDeviceAuditLabels(jobs), QStringLiteral("Appareil 9b2f6f - Appareil POS-1"));
    EXPECT_EQ(uniqueDeviceAuditLabels({past}), QStringLiteral("Inconnu"));
    EXPECT_EQ(failedJobCount(jobs), 1);
    EXPECT_EQ(failedJobCount(jobs, RoomTicketPreviewMode::cuisine), 0);
}

TEST(RelatedTickets, SameCustomerByPhoneOrNameNewestFirstAtMostSix)
{
    RoomTableState ticket = closedTable(QStringLiteral("table_me"), 1, 10, at(2025, 3, 14));
    ticket.customerName = QStringLiteral("  Dupont ");
    QList<RoomTableState> sessions{ticket};
    // Eight tickets match despite the changing case and spaces, and the limit of six keeps days 8
    // down to 3. The ticket itself is in the list with a later date, 14 March, so finding table_8
    // first also shows that it is left out of its own results.
    for (int day = 1; day <= 8; ++day) {
        RoomTableState other = closedTable(QStringLiteral("table_%1").arg(day), day, 10, at(2025, 3, day));
        other.customerName = day % 2 ? QStringLiteral("DUPONT  ") : QStringLiteral("dupont");
        sessions.append(other);
    }
    RoomTableState stranger = closedTable(QStringLiteral("table_x"), 9, 10, at(2025, 3, 20));
    stranger.customerName = QStringLiteral("Martin");
    sessions.append(stranger);
    const auto related = findRelatedTickets(sessions, ticket);
    ASSERT_EQ(related.size(), 6);
    EXPECT_EQ(related.first().id, QStringLiteral("table_8"));
    EXPECT_EQ(related.last().id, QStringLiteral("table_3"));

    // The names now differ and only the phone matches, once the spaces around it are ignored. The
    // single result is the other ticket, not the one searched from.
    RoomTableState byPhone = ticket;
    byPhone.customerName = QStringLiteral("Autre nom");
    byPhone.customerPhone = QStringLiteral("0600000000");
    stranger.customerPhone = QStringLiteral(" 0600000000 ");
    EXPECT_EQ(findRelatedTickets({byPhone, stranger}, byPhone).size(), 1);
    // A ticket given no customer name or phone has nothing to match on and finds no related
    // ticket.
    EXPECT_TRUE(findRelatedTickets(sessions, closedTable(QStringLiteral("table_y"), 3, 1, at(2025, 3, 1))).isEmpty());
}

} // namespace
