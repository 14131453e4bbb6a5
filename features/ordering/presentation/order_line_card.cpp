/*
 * Turns an order line into what its card displays, and a card back into the stored lines behind
 * it. lineCardView() derives the texts, the tone and the allowed gestures from the line, its
 * session and its print state. For a new quantity, groupMembers() collects the stored lines of the
 * card and planQuantityChange() spreads the difference over them. Nothing here changes the
 * session: the results are plain values that a caller applies.
 */
#include "order_line_card.h"

#include "order_page_view.h"

#include "core/format/french_format.h"
#include "features/orders/domain/room_order_line_keys.h"
#include "features/orders/domain/room_order_line_rules.h"
#include "features/orders/domain/room_order_send_status.h"

namespace ordering {

namespace {

QString countPrefix(int count)
{
    // A single unit gets no prefix: 1 gives an empty text, 2 gives "2 x ".
    return count >= 2 ? QStringLiteral("%1 x ").arg(count) : QString();
}

QStringList detailBlocks(const orders::RoomOrderLine &line)
{
    QStringList details;
    const QString supplementWord =
        line.lineType == orders::RoomOrderLineType::supplementRemoval ? QStringLiteral("ANNUL SUPP.") : QStringLiteral("SUPP.");
    for (const auto &group : line.groupedOptionalSupplements())
        details << supplementWord + QLatin1Char(' ') + countPrefix(group.count) + group.label + QStringLiteral(" (") +
                       core::formatFixed(group.totalPrice, 2) + QStringLiteral(" EUR)");
    for (const auto &group : line.groupedRemovedConstituents())
        details << QStringLiteral("SANS ") + countPrefix(group.count) + group.label + QStringLiteral(" (") +
                       core::formatFixed(group.totalPrice, 2) + QStringLiteral(" EUR)");
    // The count stands before "SANS" here, as it covers the whole swap: "2 x SANS oignon AVEC
    // salade". The blocks above put it after their word, and end with a price that these don't
    // have.
    for (const auto &group : line.groupedIngredientAdjustments())
        details << countPrefix(group.count) + QStringLiteral("SANS ") + group.removedLabel +
                       (group.replacementLabel ? QStringLiteral(" AVEC ") + *group.replacementLabel : QString());
    return details;
}

// Which side of the page a line stands on: pending or not, product or correction.
bool sameSide(const orders::RoomOrderLine &a, const orders::RoomOrderLine &b)
{
    // The sent statuses count alike in this test: a line sent to the kitchen and one sent to the
    // bar are on the same side.
    const auto pending = [](const orders::RoomOrderLine &l) { return l.sendStatus == orders::RoomLineSendStatus::pending; };
    return pending(a) == pending(b) && isCorrectionLine(a) == isCorrectionLine(b);
}

} // namespace

// The order of the tests is the priority: printing hides a scheduled time, a scheduled time hides
// "Sans impression", and the send status is read only when none of them applies.
QString lineProductionStatusLabel(const orders::RoomOrderLine &line, bool printing,
                                  const std::optional<printing::Instant> &scheduledAt)
{
    if (printing)
        return QStringLiteral("Impression en cours");
    if (scheduledAt)
        return QStringLiteral("Programme ") + scheduledAt->toLocalDateTime().toString(QStringLiteral("dd/MM HH:mm"));
    if (orders::isPendingWithoutProductionPrint(line))
        return QStringLiteral("Sans impression");
    // Without a default case, compilers that check enum switches can warn about a status not
    // listed. Pending leaves the switch and gets the text after it.
    switch (line.sendStatus) {
    case orders::RoomLineSendStatus::sentAll:
        return QStringLiteral("Envoye");
    case orders::RoomLineSendStatus::sentKitchen:
        return QStringLiteral("Envoye cuisine");
    case orders::RoomLineSendStatus::sentBar:
        return QStringLiteral("Envoye bar");
    case orders::RoomLineSendStatus::pending:
        break;
    }
    return QStringLiteral("A envoyer");
}

LineCardView lineCardView(const orders::RoomOrderLine &line, const orders::RoomTableState &session, const LinePrintQueueState &queue)
{
    LineCardView view;
    const bool correction = isCorrectionLine(line);
    const bool toSend = correction && line.hasPendingProductionPrint();
    const bool editable = correction && orders::canMutateRoomOrderLine(line);
    // A correction that can still be changed grows only up to the limit computed from the
    // session's lines: with a limit of 3, a quantity of 2 can grow and 3 can't.
    const bool canGrow = editable && line.quantity < orders::maxPendingProductCancellationQuantity(line, session.lines);
    // A correction is either editable or locked; a product line is neither, so tests on these two
    // flags leave it alone.
    const bool locked = correction && !editable;
    const bool printing = queue.isPrinting;

    view.title = QStringLiteral("%1 - ").arg(line.quantity) + line.mergedDisplayName() +
                 (line.isPieceMode ? QStringLiteral(" (piece)") : QString());
    view.entreePill = !correction && line.course == orders::RoomLineCourse::entree;
    if (line.lineType == orders::RoomOrderLineType::productCancellation)
        view.chip = toSend ? QStringLiteral("Annulation a envoyer") : QStringLiteral("Annulation envoyee");
    else if (correction)
        view.chip = toSend ? QStringLiteral("Correction a envoyer") : QStringLiteral("Correction envoyee");
    view.subtitle = core::formatFixed(line.total(), 2) + QStringLiteral(" EUR - ") +
                    lineProductionStatusLabel(line, printing, queue.scheduledAt);
    view.details = detailBlocks(line);
    if (line.note && !line.note->trimmed().isEmpty())
        view.note = QStringLiteral("Note : ") + *line.note;
    using Tone = OrderKinds::LineTone;
    // The first match wins, so a correction keeps its own tone even while it prints, and Pending
    // is left to product lines that still await a print and aren't printing.
    view.tone = toSend                             ? Tone::CorrectionToSend
                : correction                       ? Tone::Correction
                : printing                         ? Tone::Printing
                : line.hasPendingProductionPrint() ? Tone::Pending
                                                   : Tone::Plain;
    // Printing or a locked correction stops both swipes. A correction still editable keeps the
    // left one, to take units off, but not the right one.
    const bool swipeable = !printing && !locked;
    view.canSwipeLeft = swipeable;
    view.canSwipeRight = swipeable && !editable;
    view.canDoubleTap = !correction && !printing;
    view.quantityLocked = correction || printing;
    // Printing plays no part here: a product line's "+" stays open while it prints, although its
    // quantity cell is locked.
    view.plusLocked = locked || (editable && !canGrow);
    return view;
}

// The grouping key is compared together with the side, so the lines returned are either all
// pending or all sent, and never mix products with corrections. They keep the session's order,
// which planQuantityChange() then follows.
QList<orders::RoomOrderLine> groupMembers(const orders::RoomTableState &session, const orders::RoomOrderLine &shown)
{
    const QString key = orders::roomOrderLineGroupingKey(shown);
    QList<orders::RoomOrderLine> members;
    for (const auto &line : session.lines)
        if (sameSide(line, shown) && orders::roomOrderLineGroupingKey(line) == key)
            members.append(line);
    return members;
}

// Example: pending lines of 2 and 3 shown as 5, with 2 wanted. Three units must go: the first line
// gives 2 and is planned at 0, the second gives 1 and is planned at 2, and nothing is left to
// cancel.
QuantityChangePlan planQuantityChange(const QList<orders::RoomOrderLine> &members, qint64 shownQuantity, qint64 wanted)
{
    QuantityChangePlan plan;
    if (wanted > shownQuantity) {
        plan.increments = int(wanted - shownQuantity);
        return plan;
    }
    qint64 toRemove = shownQuantity - wanted;
    for (const auto &line : members) {
        if (toRemove <= 0)
            break;
        if (line.sendStatus != orders::RoomLineSendStatus::pending)
            continue;
        // Taking no more than the line holds keeps its planned quantity from going below 0; the
        // rest passes to the next line.
        const qint64 taken = std::min(toRemove, line.quantity);
        plan.pendingChanges.append({line.id, line.quantity - taken});
        toRemove -= taken;
    }
    // What the pending lines couldn't absorb. For a sent card of 5 set to 2 the loop skips every
    // member, so all 3 units end up here.
    plan.sentToCancel = toRemove;
    return plan;
}

} // namespace ordering
