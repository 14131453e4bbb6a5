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
        break;
    }
    return QStringLiteral("Apercu Caisse");
}

namespace {

DetailControl paymentControl(const DetailControlsInput &input)
{
    const orders::RoomTableState &ticket = input.ticket;
    if (ticket.isPaid) {
        if (ticket.accountChargeTotal() > orders::kMoneyTolerance)
            return {QStringLiteral("none"), QStringLiteral("Sur compte client"), false};
        return {QStringLiteral("markUnpaid"), QStringLiteral("Non regle")};
    }
    bool anyEnabled = false;
    for (const payment::CashPaymentMethod &method : input.paymentMethods)
        anyEnabled = anyEnabled || method.enabled;
    if (anyEnabled)
        return {QStringLiteral("markPaid"), QStringLiteral("Encaisser")};
    return {QStringLiteral("none"), QStringLiteral("Aucun paiement actif"), false};
}

} // namespace

QList<DetailControl> detailControls(const DetailControlsInput &input)
{
    const orders::RoomTableState &ticket = input.ticket;
    QList<DetailControl> controls{
        {QStringLiteral("printPreview"), QStringLiteral("Imprimer ") + previewTitle(input.previewMode)},
        {QStringLiteral("share"), QStringLiteral("Partager")},
        {QStringLiteral("printNote"), QStringLiteral("Note")},
        {QStringLiteral("printDuplicateNote"), QStringLiteral("Duplicata note")},
        {QStringLiteral("printBar"), QStringLiteral("Bar")},
        {QStringLiteral("printKitchen"), QStringLiteral("Cuisine")},
        paymentControl(input),
    };
    const bool discounted = ticket.effectiveDiscountAmount() > orders::kMoneyTolerance;
    if (!ticket.isPaid && input.discountsEnabled) {
        controls.append({QStringLiteral("openDiscount"),
                         discounted ? QStringLiteral("Modifier remise") : QStringLiteral("Remise")});
    }
    if (!ticket.isPaid && discounted)
        controls.append({QStringLiteral("clearDiscount"), QStringLiteral("Retirer remise")});
    if (input.cashDrawerEnabled)
        controls.append({QStringLiteral("openCashDrawer"), QStringLiteral("Ouvrir tiroir")});
    if (const int failed = failedJobCount(input.jobs); failed > 0)
        controls.append({QStringLiteral("retryFailed"), QStringLiteral("Reimprimer echecs (%1)").arg(failed)});
    const QList<std::pair<RoomTicketPreviewMode, QString>> modes{{RoomTicketPreviewMode::caisse, "note"},
                                                                 {RoomTicketPreviewMode::bar, "bar"},
                                                                 {RoomTicketPreviewMode::cuisine, "cuisine"}};
    for (const auto &[mode, word] : modes) {
        if (const int failed = failedJobCount(input.jobs, mode); failed > 0)
            controls.append({QStringLiteral("retryFailed-") + word, QStringLiteral("Relancer %1 (%2)").arg(word).arg(failed)});
    }
    controls.append({QStringLiteral("reopen"), QStringLiteral("Rouvrir")});
    controls.append({QStringLiteral("duplicate"), QStringLiteral("Dupliquer")});
    return controls;
}

QStringList detailMainChips(const orders::RoomTableState &ticket)
{
    QStringList chips{QStringLiteral("%1 ligne(s)").arg(ticket.lines.size()), formatEuros(ticket.payableTotal())};
    if (ticket.effectiveDiscountAmount() > orders::kMoneyTolerance)
        chips.append(QStringLiteral("-") + formatEuros(ticket.effectiveDiscountAmount()));
    chips.append(ticket.accountingSettlementLabel());
    return chips;
}

QStringList detailDateChips(const orders::RoomTableState &ticket)
{
    QStringList chips;
    if (ticket.sessionKind == orders::OrderSessionKind::takeaway && ticket.deliveryAt) {
        chips.append((QStringLiteral("Livraison ") + ticket.deliveryDateLabel().value_or(QString()) + QLatin1Char(' ')
                      + ticket.deliveryTimeLabel().value_or(QString()))
                         .trimmed());
    }
    if (ticket.openedAt)
        chips.append(QStringLiteral("Ouverture ") + formatShortDateTime(ticket.openedAt));
    if (ticket.closedAt)
        chips.append(QStringLiteral("Cloture ") + formatShortDateTime(ticket.closedAt));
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
