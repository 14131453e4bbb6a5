/*
 * Checks which controls and header chips a ticket's detail panel offers. The control test builds
 * one input per situation, flattens the resulting controls to their labels and compares the whole
 * list, so order and enabled state count as well as presence. The chip test reads amounts, dates
 * and VAT as the text shown. Tickets come from the shared session builders, and failed print jobs
 * from a small local helper.
 */
#include "features/workspace/domain/ticket_detail_controls.h"

#include "features/payment/domain/cash_register_settings.h"

#include "support/session_builder.h"

#include <gtest/gtest.h>

using namespace workspace;
using namespace workspacetest;

namespace {

// A disabled control is written in brackets, so one string list checks label, order and enabled
// state together.
QStringList labels(const QList<DetailControl> &controls)
{
    QStringList result;
    for (const DetailControl &control : controls)
        result.append(control.enabled ? control.label : QStringLiteral("[") + control.label + QStringLiteral("]"));
    return result;
}

printing::PrinterQueuedJob failedJob(printing::PrinterRole role, const QString &kind)
{
    printing::PrinterQueuedJob job;
    job.role = role;
    job.ticketKind = kind;
    job.status = printing::PrinterQueuedJobStatus::failed;
    return job;
}

TEST(TicketDetailControls, ShownAndEnabledByPaymentDiscountDrawerAndFailures)
{
    const RoomTableState unpaid = closedTable(QStringLiteral("table_a"), 1, 20.0, at(2025, 3, 14));
    RoomTableState discounted = unpaid;
    discounted.discountAmount = 2.0;
    const auto methods = payment::CashRegisterSettings::defaults().enabledPaymentMethods();
    const QStringList always{"Partager", "Note", "Duplicata note", "Bar", "Cuisine"};
    const QStringList tail{"Rouvrir", "Dupliquer"};
    // Only the middle of the list varies; the labels before and after it are the same in every
    // case. The two flags of an input are discounts allowed, then drawer available. In "failed
    // prints" the cash desk job of kind "Ticket Bar" counts both as a note and as a bar ticket, so
    // the retries add up to 1 + 1 + 2 = 4 for 3 failed jobs.
    const struct {
        const char *name;
        DetailControlsInput input;
        QStringList middle;
    } cases[] = {
        {"unpaid with methods and discounts", {unpaid, printing::RoomTicketPreviewMode::caisse, {}, methods, true, false},
         {"Encaisser", "Remise"}},
        {"discount kept while discounts are off", {discounted, printing::RoomTicketPreviewMode::caisse, {}, methods, false, true},
         {"Encaisser", "Retirer remise", "Ouvrir tiroir"}},
        {"discount shown as a change", {discounted, printing::RoomTicketPreviewMode::caisse, {}, methods, true, false},
         {"Encaisser", "Modifier remise", "Retirer remise"}},
        {"no payment method", {unpaid, printing::RoomTicketPreviewMode::caisse, {}, {}, false, false},
         {"[Aucun paiement actif]"}},
        {"paid", {paidWith(discounted, "cash"), printing::RoomTicketPreviewMode::caisse, {}, methods, true, false},
         {"Non regle"}},
        {"paid on account", {paidWith(unpaid, "card", 5.0), printing::RoomTicketPreviewMode::caisse, {}, methods, true, false},
         {"[Sur compte client]"}},
        {"failed prints",
         {unpaid, printing::RoomTicketPreviewMode::caisse,
          {failedJob(printing::PrinterRole::cuisine, "Ticket Cuisine"), failedJob(printing::PrinterRole::caisse, "Ticket Bar"),
           failedJob(printing::PrinterRole::cuisine, "Ticket Cuisine")},
          {}, false, false},
         {"[Aucun paiement actif]", "Reimprimer echecs (3)", "Relancer note (1)", "Relancer bar (1)", "Relancer cuisine (2)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels(detailControls(c.input)), QStringList{"Imprimer Apercu Caisse"} + always + c.middle + tail);
    }
    DetailControlsInput kitchen{unpaid, printing::RoomTicketPreviewMode::cuisine, {}, methods, false, false};
    EXPECT_EQ(detailControls(kitchen).first().label, QStringLiteral("Imprimer Apercu Cuisine"));
}

TEST(TicketDetailControls, HeaderChips)
{
    // The line costs 22.00 and 2.00 is taken off, so the amount chip reads 20.00. The VAT is
    // contained in that price: 20.00 x 10 / 110 = 1.82, where the undiscounted 22.00 would give
    // 2.00.
    RoomTableState ticket = paidWith(closedTable(QStringLiteral("table_a"), 1, 22.0, at(2025, 3, 14, 21, 0)), "cash");
    ticket.discountAmount = 2.0;
    ticket.lines.first().vatOnSite = 10;
    EXPECT_EQ(detailMainChips(ticket), (QStringList{"1 ligne(s)", "20.00 EUR", "-2.00 EUR", "Regle"}));
    EXPECT_EQ(detailDateChips(ticket), (QStringList{"Ouverture 14/03 20:00", "Cloture 14/03 21:00", "Regle 14/03 21:00"}));
    EXPECT_EQ(detailVatChips(ticket), QStringList{"TVA 10 % : 1.82 EUR"}) << "the VAT of the 20.00 paid";
    RoomTableState delivery = asTakeaway(closedTable(QStringLiteral("table_b"), 2, 5.0, at(2025, 3, 14, 12, 0)));
    // Delivery falls on the day after closing. It must come first among the date chips, and it is
    // written with the year, unlike the other dates.
    delivery.deliveryAt = at(2025, 3, 15, 12, 30);
    EXPECT_EQ(detailDateChips(delivery).first(), QStringLiteral("Livraison 15/03/2025 12:30"));
}

} // namespace
