/*
 * Turns a session into the texts of its history: timeline entries, status labels, VAT per rate and
 * the service name. The builders append entries in display order and skip those whose date, amount
 * or lines are absent. Lines are sorted into bar, kitchen and correction by small predicates
 * handed to one counting helper. The timeline and the statuses share the discount text and the
 * correction test, so the two views agree on them.
 */
#include "ticket_history.h"

#include "euro_text.h"
#include "ticket_dates.h"
#include "ticket_print_jobs.h"

#include "features/orders/domain/money.h"
#include "features/orders/domain/vat_shares.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace workspace {

namespace {

using orders::RoomLineSendStatus;
using orders::RoomOrderLine;
using orders::RoomOrderLineType;

// A new line type that corrects an order must be added here to count in both the timeline and the
// statuses.
bool isCorrection(const RoomOrderLine &line)
{
    return line.lineType == RoomOrderLineType::supplementAddition
        || line.lineType == RoomOrderLineType::supplementRemoval
        || line.lineType == RoomOrderLineType::productCancellation;
}

int countLines(const QList<RoomOrderLine> &lines, auto predicate)
{
    return int(std::count_if(lines.cbegin(), lines.cend(), predicate));
}

bool routesTo(const RoomOrderLine &line, const char *role)
{
    return line.routesToPrinterRole(QLatin1String(role));
}

// The two counts are independent: a line that routes to both roles is in each, so they may add up
// to more than the number of lines. With neither, the session's own label is used.
QString timelineOpening(const orders::RoomTableState &session)
{
    const int bar = countLines(session.lines, [](const RoomOrderLine &l) { return routesTo(l, "bar"); });
    const int kitchen = countLines(session.lines, [](const RoomOrderLine &l) { return routesTo(l, "cuisine"); });
    QStringList parts;
    if (bar > 0)
        parts.append(QStringLiteral("%1 ligne(s) bar").arg(bar));
    if (kitchen > 0)
        parts.append(QStringLiteral("%1 ligne(s) cuisine").arg(kitchen));
    return parts.isEmpty() ? session.displayLabel() : parts.join(QStringLiteral(" - "));
}

QString timelineDelivery(const orders::RoomTableState &session)
{
    QStringList parts;
    // Name first, then phone; a blank field is skipped so that no stray separator appears.
    for (const auto &field : {session.customerName, session.customerPhone}) {
        const QString text = field.value_or(QString()).trimmed();
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.isEmpty() ? QStringLiteral("Commande a emporter planifiee") : parts.join(QStringLiteral(" - "));
}

} // namespace

QString discountText(const orders::RoomTableState &session)
{
    const QString label = session.discountLabel.value_or(QString()).trimmed();
    // The minus is plain text in front of a positive amount. The builders below call this only
    // after checking that the discount exceeds the tolerance.
    return (label.isEmpty() ? QStringLiteral("Remise") : label) + QStringLiteral(" -")
        + formatEuros(session.effectiveDiscountAmount());
}

// The order is fixed, not sorted by date: a discount given before the payment is still listed
// after it.
QList<TimelineEntryData> buildTimelineEntries(const orders::RoomTableState &session)
{
    QList<TimelineEntryData> entries;
    if (session.openedAt) {
        entries.append({QStringLiteral("Ouverture"), timelineOpening(session), QStringLiteral("login"),
                        TicketAccent::green, formatLongDateTime(session.openedAt)});
    }
    if (session.deliveryAt) {
        entries.append({QStringLiteral("Livraison prevue"), timelineDelivery(session), QStringLiteral("schedule"),
                        TicketAccent::amber, formatLongDateTime(session.deliveryAt)});
    }
    if (session.isPaid && session.paidAt) {
        // Only the title depends on the account charge; the description comes from the settlement
        // label in both cases.
        const bool onAccount = session.accountChargeTotal() > orders::kMoneyTolerance;
        entries.append({onAccount ? QStringLiteral("Reglement compte") : QStringLiteral("Paiement"),
                        session.accountingSettlementLabel(), QStringLiteral("point_of_sale"), TicketAccent::green,
                        formatLongDateTime(session.paidAt)});
    }
    if (session.effectiveDiscountAmount() > orders::kMoneyTolerance) {
        // Without a discount date the last update stands in for it; if that is missing too, the
        // date label is empty.
        entries.append({QStringLiteral("Remise"), discountText(session), QStringLiteral("sell"),
                        TicketAccent::discountGreen,
                        formatLongDateTime(session.discountedAt ? session.discountedAt : session.updatedAt)});
    }
    // The date shown is the session's last update, as the correction lines are only counted here.
    if (const int corrections = countLines(session.lines, isCorrection); corrections > 0) {
        entries.append({QStringLiteral("Corrections"),
                        QStringLiteral("%1 ligne(s) de correction ou annulation").arg(corrections),
                        QStringLiteral("edit_note"), TicketAccent::plum, formatLongDateTime(session.updatedAt)});
    }
    // The two endings exclude each other: once closedAt is set, the "still open" entry is not
    // added, even when updatedAt is later. With neither date the timeline has no closing entry.
    if (session.closedAt) {
        entries.append({QStringLiteral("Cloture"),
                        QStringLiteral("%1 ligne(s) - ").arg(session.lines.size()) + formatEuros(session.payableTotal()),
                        QStringLiteral("lock"), TicketAccent::slate, formatLongDateTime(session.closedAt)});
    } else if (session.updatedAt) {
        entries.append({QStringLiteral("Derniere mise a jour"), QStringLiteral("Ticket encore en cours"),
                        QStringLiteral("update"), TicketAccent::slate, formatLongDateTime(session.updatedAt)});
    }
    return entries;
}

// The jobs are not filtered by session here: pass only this ticket's, or the scheduled time of
// another ticket would show.
QList<TicketStatusEntry> buildPrintStatuses(const orders::RoomTableState &session,
                                            const QList<printing::PrinterQueuedJob> &jobs, const QDateTime &now)
{
    QList<TicketStatusEntry> entries;
    if (const auto next = nextScheduledPrintAt(jobs, now)) {
        entries.append({QStringLiteral("Production programmee ") + formatShortDateTime(next),
                        QStringLiteral("schedule"), TicketAccent::blue});
    }
    if (session.isClosed)
        entries.append({QStringLiteral("Session cloturee"), QStringLiteral("lock_clock"), TicketAccent::slate});
    // The only entry added without a condition, so the result is never empty.
    entries.append({session.accountingSettlementLabel(),
                    session.isPaid ? QStringLiteral("point_of_sale") : QStringLiteral("pending"),
                    session.isPaid ? TicketAccent::green : TicketAccent::amber});
    if (session.effectiveDiscountAmount() > orders::kMoneyTolerance)
        entries.append({discountText(session), QStringLiteral("sell"), TicketAccent::discountGreen});
    const auto barLines = [](const RoomOrderLine &l) { return routesTo(l, "bar"); };
    if (countLines(session.lines, barLines) > 0) {
        // One pending bar line is enough: with three bar lines sent and a fourth pending, the
        // label is "Bar partiel".
        const bool partial = countLines(session.lines, [&](const RoomOrderLine &l) {
            return barLines(l) && l.sendStatus == RoomLineSendStatus::pending;
        }) > 0;
        entries.append({partial ? QStringLiteral("Bar partiel") : QStringLiteral("Bar envoye"),
                        QStringLiteral("local_bar"), partial ? TicketAccent::amber : TicketAccent::green});
    }
    const auto kitchenLines = [](const RoomOrderLine &l) { return routesTo(l, "cuisine"); };
    if (countLines(session.lines, kitchenLines) > 0) {
        // Also counts sentBar, unlike the bar test above: such a line has gone to the bar but
        // still waits for the kitchen. A line routed to both roles in that state therefore gives
        // "Bar envoye" beside "Cuisine partielle", if no other line is waiting.
        const bool partial = countLines(session.lines, [&](const RoomOrderLine &l) {
            return kitchenLines(l)
                && (l.sendStatus == RoomLineSendStatus::pending || l.sendStatus == RoomLineSendStatus::sentBar);
        }) > 0;
        entries.append({partial ? QStringLiteral("Cuisine partielle") : QStringLiteral("Cuisine envoyee"),
                        QStringLiteral("restaurant"), partial ? TicketAccent::amber : TicketAccent::green});
    }
    if (countLines(session.lines, isCorrection) > 0)
        entries.append({QStringLiteral("Corrections presentes"), QStringLiteral("edit_note"), TicketAccent::plum});
    return entries;
}

QList<VatSummaryEntry> buildVatSummary(const orders::RoomTableState &session)
{
    QList<orders::VatShare> shares = orders::vatSharesAfterDiscount(session.lines, orders::TicketDiscount::of(session));
    // Sorted here, so callers get rising rates whatever order the shares come in.
    std::stable_sort(shares.begin(), shares.end(),
                     [](const orders::VatShare &a, const orders::VatShare &b) { return a.rate < b.rate; });
    QList<VatSummaryEntry> entries;
    for (const auto &share : shares)
        entries.append({share.rate, share.vat()});
    return entries;
}

QString formatVatRate(double rate)
{
    // A whole rate loses its decimals: 10.0 reads "10 %". Others keep one, and since
    // QString::number writes a point whatever the locale, it is swapped for a comma: 5.5 gives
    // "5,5 %".
    if (rate == std::floor(rate))
        return QString::number(qint64(rate)) + QStringLiteral(" %");
    return QString::number(rate, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" %");
}

QString serviceLabel(const QString &serviceKey)
{
    // The hyphen is part of the match, but case is not: a key ending in "-SOIR" gives "Soir",
    // while "soir" alone falls through to "Service". A key with both words gives "Midi", which is
    // tested first.
    const QString key = serviceKey.trimmed().toLower();
    if (key.contains(QStringLiteral("-midi")))
        return QStringLiteral("Midi");
    if (key.contains(QStringLiteral("-soir")))
        return QStringLiteral("Soir");
    return QStringLiteral("Service");
}

} // namespace workspace
