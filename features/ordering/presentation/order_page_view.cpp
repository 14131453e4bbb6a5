/*
 * Turns a session and its print situation into what the order page displays: title, chips, line
 * sections, send button and print menu. The functions keep no state, so a caller has to call again
 * after an input changes. The button and the menu read the printers the same way: a printer with a
 * failed ticket counts as busy, which holds back new sends to it until the failure has left the
 * situation.
 */
#include "order_page_view.h"

#include "core/format/french_format.h"
#include "features/orders/domain/room_order_line_display.h"
#include "features/orders/domain/room_order_line_rules.h"
#include "features/orders/domain/room_order_send_status.h"
#include "features/orders/domain/room_table_state_labels.h"

#include <algorithm>

namespace ordering {

using OrderKinds::PrintMenuAction;

namespace {

// The s goes on the word, not the tail, and only from two up: 2 with " ticket" and " a sortir"
// gives "2 tickets a sortir", while 1 gives "1 ticket a sortir".
QString plural(int count, const QString &word, const QString &tail)
{
    return QString::number(count) + word + (count >= 2 ? QStringLiteral("s") : QString()) + tail;
}

bool isPending(const orders::RoomOrderLine &line)
{
    return line.sendStatus == orders::RoomLineSendStatus::pending;
}

} // namespace

bool isCorrectionLine(const orders::RoomOrderLine &line)
{
    return line.lineType != orders::RoomOrderLineType::product;
}

// Dine-in sessions take the text of titleWithNote(). A takeaway is named by its kitchen label and
// trimmed customer name, or by its opening label when it has no name.
QString orderPageTitle(const orders::RoomTableState &session)
{
    if (session.sessionKind != orders::OrderSessionKind::takeaway)
        return orders::titleWithNote(session);
    if (orders::hasCustomerName(session))
        return orders::kitchenLabel(session) + QStringLiteral(" - ") + session.customerName.value_or(QString()).trimmed();
    return orders::openedAtLabel(session);
}

QList<OrderPageChip> orderPageChips(const orders::RoomTableState &session, const OrderPrintSituation &print)
{
    const bool takeaway = session.sessionKind == orders::OrderSessionKind::takeaway;
    QList<OrderPageChip> chips;
    // The display number stands in while the daily number is below 1; if both are below 1 the chip
    // says the number is awaited.
    const qint64 daily = session.dailyNumber >= 1 ? session.dailyNumber : session.displayNumber;
    chips.append({QStringLiteral("pin"), daily >= 1 ? QStringLiteral("Journalier %1").arg(daily)
                                                    : QStringLiteral("Journalier en attente")});
    const qint64 tracking = session.trackingNumber();
    chips.append({QStringLiteral("tag"), tracking >= 1 ? QStringLiteral("Continu %1").arg(tracking)
                                                       : QStringLiteral("Continu en attente")});
    if (takeaway && orders::hasCustomerPhone(session))
        chips.append({QStringLiteral("phone"), session.customerPhone.value_or(QString()).trimmed()});
    if (!takeaway)
        chips.append({QStringLiteral("group"), QStringLiteral("%1 cvt").arg(session.covers)});
    if (takeaway && session.deliveryTimeLabel())
        chips.append({QStringLiteral("clock"), *session.deliveryTimeLabel()});
    // Counts line records, corrections included, not article quantities.
    chips.append({QStringLiteral("receipt"), QStringLiteral("%1 lignes").arg(session.lines.size())});
    if (!takeaway)
        chips.append({QStringLiteral("payments"), core::formatFixed(session.payableTotal(), 2) + QStringLiteral(" EUR")});
    if (print.pendingLineCount >= 1)
        chips.append({QStringLiteral("send"), QStringLiteral("%1 a envoyer").arg(print.pendingLineCount), ChipTone::Warning});
    // Both tests are needed, since the time is dereferenced below: a count without a next time
    // adds no chip.
    if (print.summary.scheduledCount >= 1 && print.summary.nextScheduledAt)
        chips.append({QStringLiteral("clock"),
                      QStringLiteral("Production programmee ") +
                          print.summary.nextScheduledAt->toLocalDateTime().toString(QStringLiteral("dd/MM HH:mm")),
                      ChipTone::Accent});
    if (print.summary.pendingCount >= 1)
        chips.append({QStringLiteral("printer"), plural(print.summary.pendingCount, QStringLiteral(" ticket"),
                                                        QStringLiteral(" a sortir"))});
    if (!print.kitchenCandidates.isEmpty())
        chips.append({QStringLiteral("printerOff"),
                      plural(int(print.kitchenCandidates.size()), QStringLiteral(" echec"), QStringLiteral(" cuisine")),
                      ChipTone::Warning});
    if (!print.barCandidates.isEmpty())
        chips.append({QStringLiteral("printerOff"),
                      plural(int(print.barCandidates.size()), QStringLiteral(" echec"), QStringLiteral(" bar")),
                      ChipTone::Warning});
    // Bar and kitchen candidates have their own chips above, so they are taken off here: 5 failed
    // with 1 bar and 2 kitchen candidates leaves 2. The clamp turns a negative difference, when
    // candidates outnumber the count, into 0.
    const int others = std::clamp(print.summary.failedCount - print.candidateCount(), 0, 9999);
    if (others >= 1)
        chips.append({QStringLiteral("printerOff"), plural(others, QStringLiteral(" echec"), QStringLiteral(" impression")),
                      ChipTone::Warning});
    return chips;
}

QList<OrderLineSection> orderLineSections(const QList<orders::RoomOrderLine> &lines)
{
    QList<orders::RoomOrderLine> toSend, withoutPrint, corrToSend, corrSent;
    for (const auto &line : lines) {
        // A correction is still to send only when it is pending and needs a production print; the
        // others go to the last section.
        if (isCorrectionLine(line)) {
            (isPending(line) && line.requiresProductionPrint() ? corrToSend : corrSent).append(line);
        } else if (isPending(line)) {
            // A pending product that meets neither test enters neither group. Sent products are
            // not gathered in this loop: buildVisibleSentProductLines() picks them from the full
            // list below.
            if (line.requiresProductionPrint())
                toSend.append(line);
            else if (orders::isPendingWithoutProductionPrint(line))
                withoutPrint.append(line);
        }
    }
    const QList<OrderLineSection> all{
        {QStringLiteral("A envoyer"), {}, QStringLiteral("send"), SectionHeading::inlineLabel, true, toSend},
        {QStringLiteral("Sans impression"), {}, QStringLiteral("printerOff"), SectionHeading::inlineLabel, false,
         withoutPrint},
        {QStringLiteral("Envoyees"), {}, QStringLiteral("doneAll"), SectionHeading::inlineLabel, false,
         orders::buildVisibleSentProductLines(lines)},
        {QStringLiteral("Corrections a envoyer"), QStringLiteral("Ajouts, annulations et suppressions tracees en attente"),
         QStringLiteral("syncProblem"), SectionHeading::card, true, corrToSend},
        {QStringLiteral("Corrections envoyees"), QStringLiteral("Historique des corrections deja parties en production"),
         QStringLiteral("doneAll"), SectionHeading::card, false, corrSent},
    };
    QList<OrderLineSection> shown;
    for (auto section : all) {
        if (section.lines.isEmpty())
            continue;
        // Grouping comes before counting, as the total is computed from the grouped lines.
        section.lines = orders::groupRoomOrderLinesForDisplay(section.lines);
        section.count = orders::totalGroupedRoomOrderLineQuantity(section.lines);
        shown.append(section);
    }
    return shown;
}

SendButtonLabel sendButtonLabel(const OrderPrintSituation &print, bool sendInFlight, bool retryInFlight)
{
    const int failed = print.candidateCount();
    // A failed candidate makes its printer busy, so any failure ends in the first branch below;
    // busy without failures means a printer is marked pending.
    const bool busy = print.barBusy() || print.kitchenBusy();
    SendButtonLabel label;
    if (busy && failed > 0)
        label.buttonText = QStringLiteral("Impression a retenter");
    else if (busy)
        label.buttonText = QStringLiteral("En cours");
    else if (sendInFlight)
        label.buttonText = QStringLiteral("Envoi");
    else
        label.buttonText = QStringLiteral("Envoyer");
    // Failures take the badge over from pending lines: with 1 bar failure, 2 kitchen failures and
    // 4 pending lines it shows 3.
    label.badgeCount = failed > 0 ? failed : print.pendingLineCount;
    // A failed ticket is retried from the button that reads so, not only from the menu.
    label.retries = failed > 0 && !sendInFlight && !retryInFlight;
    // Active for a retry, or for a send when lines wait and nothing is running. A failure keeps
    // busy true, so this button sends no new lines while one remains.
    label.isActive = label.retries || (print.pendingLineCount >= 1 && !sendInFlight && !busy);
    return label;
}

QList<PrintMenuEntry> printMenuEntries(const orders::RoomTableState &session, const OrderPrintSituation &print,
                                       PrintMenuFlags flags)
{
    // Entries come in a fixed order: the conditional ones first, then the two sends, the note and
    // the duplicate, which stay listed even when disabled.
    QList<PrintMenuEntry> entries;
    const qint64 plates = orders::claimableSuitePlateCount(session);
    if (plates > 0)
        entries.append({plates == 1 ? QStringLiteral("Reclamer la suite")
                                    : QStringLiteral("Reclamer la suite (%1)").arg(plates),
                        PrintMenuAction::ClaimSuite, !flags.kitchen && !print.kitchenBusy()});
    const int scheduled = print.summary.scheduledCount;
    if (scheduled > 0)
        entries.append({scheduled == 1 ? QStringLiteral("Imprimer maintenant")
                                       : QStringLiteral("Imprimer maintenant (%1)").arg(scheduled),
                        PrintMenuAction::PrintScheduledNow, !flags.bar && !flags.kitchen});
    // Adds an entry only for a printer with failures, and shows the count from two up. Only the
    // running flag disables it: testing busy as well would block the retry, because the candidates
    // themselves make the printer busy.
    const auto retry = [&](const QList<printing::FailedPrintRetryCandidate> &candidates, const QString &word, PrintMenuAction value,
                           bool flag) {
        const auto n = candidates.size();
        if (n > 0)
            entries.append({n == 1 ? QStringLiteral("Retenter impression ") + word
                                   : QStringLiteral("Retenter impressions %1 (%2)").arg(word).arg(n),
                            value, !flag});
    };
    retry(print.barCandidates, QStringLiteral("bar"), PrintMenuAction::RetryBar, flags.bar);
    retry(print.kitchenCandidates, QStringLiteral("cuisine"), PrintMenuAction::RetryKitchen, flags.kitchen);
    // Needs a pending line for the bar and a bar that is not busy, so a failed bar ticket disables
    // this entry while the retry above stays usable.
    entries.append({QStringLiteral("Envoyer bar"), PrintMenuAction::SendBar,
                    !flags.bar && !orders::pendingLinesForRole(session, catalog::PrinterRole::bar).isEmpty() && !print.barBusy()});
    entries.append({QStringLiteral("Envoyer cuisine"), PrintMenuAction::SendKitchen,
                    !flags.kitchen && !orders::pendingLinesForRole(session, catalog::PrinterRole::cuisine).isEmpty() &&
                        !print.kitchenBusy()});
    entries.append({QStringLiteral("Note"), PrintMenuAction::PrintNote, !flags.cash});
    entries.append({QStringLiteral("Imprimer duplicata"), PrintMenuAction::PrintDuplicate, !flags.cash});
    return entries;
}

bool isEmptySession(const orders::RoomTableState &session)
{
    // Missing text and text made only of spaces both count as blank.
    const auto blank = [](const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); };
    if (!session.lines.isEmpty())
        return false;
    // Covers are ignored for a takeaway, so one with covers set can still be empty.
    if (session.sessionKind != orders::OrderSessionKind::takeaway && session.covers != 0)
        return false;
    return blank(session.tableNote) && blank(session.customerName) && blank(session.customerPhone) && !session.deliveryAt;
}

} // namespace ordering
