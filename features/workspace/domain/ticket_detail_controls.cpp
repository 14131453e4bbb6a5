/*
 * Derives the detail panel's buttons and chips from a ticket, its print jobs and the settings
 * handed in. Nothing is kept between calls, so a changed ticket, job or setting shows only once
 * the lists are built again. The button list is filled in display order, with the payment button
 * chosen by a helper, and the chips rely on the shared euro, date and VAT texts. A discount or
 * account charge within the money tolerance counts as none.
 */
#include "ticket_detail_controls.h"

#include "euro_text.h"
#include "ticket_dates.h"
#include "ticket_history.h"
#include "ticket_print_jobs.h"

#include "features/orders/domain/money.h"

namespace workspace {

using printing::RoomTicketPreviewMode;

QString previewTitle(RoomTicketPreviewMode mode)
{
    switch (mode) {
    case RoomTicketPreviewMode::bar:
        return QStringLiteral("Apercu Bar");
    case RoomTicketPreviewMode::cuisine:
        return QStringLiteral("Apercu Cuisine");
    case RoomTicketPreviewMode::caisse:
        // Leaves the switch so that the last return serves both this mode and a value outside the
        // enum.
        break;
    }
    return QStringLiteral("Apercu Caisse");
}

// The switch has no default, so the compiler can warn when a new action has no name here.
QString actionName(TicketAction action)
{
    switch (action) {
    case TicketAction::none:
        return QStringLiteral("none");
    case TicketAction::printPreview:
        return QStringLiteral("printPreview");
    case TicketAction::share:
        return QStringLiteral("share");
    case TicketAction::printNote:
        return QStringLiteral("printNote");
    case TicketAction::printDuplicateNote:
        return QStringLiteral("printDuplicateNote");
    case TicketAction::printBar:
        return QStringLiteral("printBar");
    case TicketAction::printKitchen:
        return QStringLiteral("printKitchen");
    case TicketAction::markPaid:
        return QStringLiteral("markPaid");
    case TicketAction::markUnpaid:
        return QStringLiteral("markUnpaid");
    case TicketAction::openDiscount:
        return QStringLiteral("openDiscount");
    case TicketAction::clearDiscount:
        return QStringLiteral("clearDiscount");
    case TicketAction::openCashDrawer:
        return QStringLiteral("openCashDrawer");
    case TicketAction::retryFailed:
        return QStringLiteral("retryFailed");
    case TicketAction::retryFailedNote:
        // The three retry names for one mode use a hyphen and the mode's word, unlike their
        // enumerators; code that looks a button up by name must use this spelling.
        return QStringLiteral("retryFailed-note");
    case TicketAction::retryFailedBar:
        return QStringLiteral("retryFailed-bar");
    case TicketAction::retryFailedKitchen:
        return QStringLiteral("retryFailed-cuisine");
    case TicketAction::reopen:
        return QStringLiteral("reopen");
    case TicketAction::duplicate:
        return QStringLiteral("duplicate");
    }
    return {};
}

namespace {

// The paid state decides first; the payment methods matter only while the ticket is unpaid.
DetailControl paymentControl(const DetailControlsInput &input)
{
    const orders::RoomTableState &ticket = input.ticket;
    if (ticket.isPaid) {
        // A ticket charged to a customer account cannot be set back to unpaid from the panel, so
        // it gets a disabled label instead of a button.
        if (ticket.accountChargeTotal() > orders::kMoneyTolerance)
            return {TicketAction::none, QStringLiteral("Sur compte client"), false};
        return {TicketAction::markUnpaid, QStringLiteral("Non regle")};
    }
    // Stays false for an empty list as well as for one whose methods are all disabled; both end in
    // the disabled label.
    bool anyEnabled = false;
    for (const payment::CashPaymentMethod &method : input.paymentMethods)
        anyEnabled = anyEnabled || method.enabled;
    if (anyEnabled)
        return {TicketAction::markPaid, QStringLiteral("Encaisser")};
    return {TicketAction::none, QStringLiteral("Aucun paiement actif"), false};
}

} // namespace

QList<DetailControl> detailControls(const DetailControlsInput &input)
{
    const orders::RoomTableState &ticket = input.ticket;
    QList<DetailControl> controls{
        {TicketAction::printPreview, QStringLiteral("Imprimer ") + previewTitle(input.previewMode)},
        {TicketAction::share, QStringLiteral("Partager")},
        {TicketAction::printNote, QStringLiteral("Note")},
        {TicketAction::printDuplicateNote, QStringLiteral("Duplicata note")},
        {TicketAction::printBar, QStringLiteral("Bar")},
        {TicketAction::printKitchen, QStringLiteral("Cuisine")},
        paymentControl(input),
    };
    const bool discounted = ticket.effectiveDiscountAmount() > orders::kMoneyTolerance;
    if (!ticket.isPaid && input.discountsEnabled) {
        controls.append({TicketAction::openDiscount,
                         discounted ? QStringLiteral("Modifier remise") : QStringLiteral("Remise")});
    }
    // Does not depend on discountsEnabled: a discount already given can still be removed after
    // discounts are switched off.
    if (!ticket.isPaid && discounted)
        controls.append({TicketAction::clearDiscount, QStringLiteral("Retirer remise")});
    if (input.cashDrawerEnabled)
        controls.append({TicketAction::openCashDrawer, QStringLiteral("Ouvrir tiroir")});
    // Counts each failed job once, whatever its mode, and the button is left out at zero.
    if (const int failed = failedJobCount(input.jobs); failed > 0)
        controls.append({TicketAction::retryFailed, QStringLiteral("Reimprimer echecs (%1)").arg(failed)});
    const struct {
        RoomTicketPreviewMode mode;
        TicketAction action;
        const char *word;
    } modes[]{{RoomTicketPreviewMode::caisse, TicketAction::retryFailedNote, "note"},
              {RoomTicketPreviewMode::bar, TicketAction::retryFailedBar, "bar"},
              {RoomTicketPreviewMode::cuisine, TicketAction::retryFailedKitchen, "cuisine"}};
    // These counts can add up to more than the total above, since a job matches a mode by role or
    // by kind: one failed job with the bar role and the kind "note" gives a total of 1, yet shows
    // under both "note (1)" and "bar (1)".
    for (const auto &[mode, action, word] : modes) {
        if (const int failed = failedJobCount(input.jobs, mode); failed > 0)
            controls.append({action, QStringLiteral("Relancer %1 (%2)").arg(QLatin1String(word)).arg(failed)});
    }
    controls.append({TicketAction::reopen, QStringLiteral("Rouvrir")});
    controls.append({TicketAction::duplicate, QStringLiteral("Dupliquer")});
    return controls;
}

QStringList detailMainChips(const orders::RoomTableState &ticket)
{
    QStringList chips{QStringLiteral("%1 ligne(s)").arg(ticket.lines.size()), formatEuros(ticket.payableTotal())};
    // The amount is positive and the minus is added as text, so a discount of 4 reads "-4.00 EUR".
    if (ticket.effectiveDiscountAmount() > orders::kMoneyTolerance)
        chips.append(QStringLiteral("-") + formatEuros(ticket.effectiveDiscountAmount()));
    chips.append(ticket.accountingSettlementLabel());
    return chips;
}

QStringList detailDateChips(const orders::RoomTableState &ticket)
{
    QStringList chips;
    if (ticket.sessionKind == orders::OrderSessionKind::takeaway && ticket.deliveryAt) {
        // Either label may be absent: trimming removes the space left by a missing time, and with
        // both missing only "Livraison" remains.
        chips.append((QStringLiteral("Livraison ") + ticket.deliveryDateLabel().value_or(QString()) + QLatin1Char(' ')
                      + ticket.deliveryTimeLabel().value_or(QString()))
                         .trimmed());
    }
    if (ticket.openedAt)
        chips.append(QStringLiteral("Ouverture ") + formatShortDateTime(ticket.openedAt));
    if (ticket.closedAt)
        chips.append(QStringLiteral("Cloture ") + formatShortDateTime(ticket.closedAt));
    // Needs both the flag and the date, so a payment date left on an unpaid ticket is not shown.
    if (ticket.isPaid && ticket.paidAt)
        chips.append(QStringLiteral("Regle ") + formatShortDateTime(ticket.paidAt));
    return chips;
}

QStringList detailVatChips(const orders::RoomTableState &ticket)
{
    QStringList chips;
    for (const VatSummaryEntry &entry : buildVatSummary(ticket))
        chips.append(QStringLiteral("TVA ") + formatVatRate(entry.rate) + QStringLiteral(" : ") + formatEuros(entry.amount));
    return chips;
}

} // namespace workspace
