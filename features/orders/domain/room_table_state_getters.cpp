/*
 * Answers questions about a session's identity, content and delivery from its fields, computing
 * afresh on each call and changing nothing. Numbers below 1 count as not assigned. The delivery
 * counts and statuses share one walk over the lines, matched against the normalised set of checked
 * ids. RoomTableState::toMap() stores several of these results, so a change here also changes what
 * is written.
 */
#include "features/orders/domain/room_order_line_display.h"
#include "features/orders/domain/room_table_state.h"
#include "core/format/optional_text.h"

#include <algorithm>

namespace orders {

namespace {

// delivered never exceeds trackable, since a line is counted as trackable before its id is looked
// up.
struct DeliveryCount {
    int trackable = 0;
    int delivered = 0;
};

// Counted without copying the trackable lines: every stored session asks for its status.
DeliveryCount countDelivery(const QList<RoomOrderLine> &lines, const QSet<QString> &checked)
{
    DeliveryCount count;
    // Checked ids that match no trackable line are ignored: lines a, b, c with a, b, x checked
    // give 2 of 3. The flag is the one deliveryTrackableLines() passes; keep them alike so that
    // counts and list agree.
    forEachVisibleSentProductLine(lines, true, [&count, &checked](const RoomOrderLine &line, qint64) {
        ++count.trackable;
        if (checked.contains(line.id))
            ++count.delivered;
    });
    return count;
}

using core::hasText;

} // namespace

QString RoomTableState::orderType() const
{
    return sessionKind == OrderSessionKind::takeaway ? QStringLiteral("takeaway") : QStringLiteral("dine_in");
}

// The last fallback is returned untested, so the result can be below 1 when nothing is assigned.
qint64 RoomTableState::trackingNumber() const
{
    if (continuousNumber >= 1)
        return continuousNumber;
    if (dailyNumber >= 1)
        return dailyNumber;
    return displayNumber;
}

// A continuous number alone is not enough: continuous 51 with daily and display 0 gives false,
// matching the waiting text of displayLabel().
bool RoomTableState::hasAssignedNumbers() const
{
    return (dailyNumber >= 1 || displayNumber >= 1) && trackingNumber() >= 1;
}

QString RoomTableState::displayLabel() const
{
    const QString prefix = sessionKind == OrderSessionKind::takeaway ? QStringLiteral("Emporte") : QStringLiteral("Table");
    if (dailyNumber < 1 && displayNumber < 1)
        return prefix + QStringLiteral(" en attente");
    return prefix + QLatin1Char(' ') + QString::number(dailyNumber >= 1 ? dailyNumber : displayNumber);
}

bool RoomTableState::hasTableNote() const
{
    return hasText(tableNote);
}

bool RoomTableState::hasLines() const
{
    return !lines.isEmpty();
}

// Unlike pendingLineCount(), this does not exclude sessions turned into a quote.
bool RoomTableState::hasPendingLines() const
{
    return std::any_of(lines.cbegin(), lines.cend(), [](const RoomOrderLine &l) { return l.hasPendingProductionPrint(); });
}

bool RoomTableState::hasMeaningfulData() const
{
    return hasLines() || covers >= 1 || hasTableNote() || hasText(customerName) || hasText(customerPhone)
        || deliveryAt.has_value();
}

// Neither open nor closed is also the state of a session turned into a quote, so the absence of
// data is what decides here.
bool RoomTableState::isCancelledEmptySession() const
{
    return !isOpen && !isClosed && !hasMeaningfulData();
}

bool RoomTableState::isTurnedIntoQuote() const
{
    return !isOpen && !isClosed && hasText(quoteId);
}

int RoomTableState::pendingLineCount() const
{
    if (isTurnedIntoQuote())
        return 0;
    return int(std::count_if(lines.cbegin(), lines.cend(),
                             [](const RoomOrderLine &l) { return l.sendStatus == RoomLineSendStatus::pending; }));
}

QList<RoomOrderLine> RoomTableState::deliveryTrackableLines() const
{
    return buildVisibleSentProductLines(lines, true);
}

QSet<QString> RoomTableState::normalizedDeliveryLineIds() const
{
    QSet<QString> ids;
    for (const auto &entry : deliveryLineIds) {
        const QString id = entry.trimmed();
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

int RoomTableState::deliveredLineCount() const
{
    return countDelivery(lines, normalizedDeliveryLineIds()).delivered;
}

// The delivered figure is not used, so an empty set spares normalising the ids.
int RoomTableState::deliveryTotalLineCount() const
{
    return countDelivery(lines, {}).trackable;
}

bool RoomTableState::isFullyDelivered() const
{
    const DeliveryCount count = countDelivery(lines, normalizedDeliveryLineIds());
    // Without the first test a session with no trackable lines would pass as 0 of 0. deliveredAt
    // plays no part here, so deliveryStatus() can say delivered while this is false.
    return count.trackable > 0 && count.delivered >= count.trackable;
}

RoomDeliveryStatus RoomTableState::deliveryStatus() const
{
    // The recorded time wins over the checked lines, whatever their count.
    if (deliveredAt)
        return RoomDeliveryStatus::delivered;
    const QSet<QString> checked = normalizedDeliveryLineIds();
    // No line checked: nothing to count.
    if (checked.isEmpty())
        return RoomDeliveryStatus::waiting;
    const DeliveryCount count = countDelivery(lines, checked);
    // Full delivery is tested before partial, as 3 of 3 would also pass the test for more than
    // zero.
    if (count.trackable > 0 && count.delivered >= count.trackable)
        return RoomDeliveryStatus::delivered;
    if (count.delivered > 0)
        return RoomDeliveryStatus::partiallyDelivered;
    return RoomDeliveryStatus::waiting;
}

std::optional<QString> RoomTableState::deliveryTimeLabel() const
{
    if (!deliveryAt)
        return std::nullopt;
    // Formatted in the time zone the value carries, without conversion. Case matters in these
    // patterns: mm is minutes, MM the month.
    return deliveryAt->toString(QStringLiteral("HH:mm"));
}

std::optional<QString> RoomTableState::deliveryDateLabel() const
{
    if (!deliveryAt)
        return std::nullopt;
    return deliveryAt->toString(QStringLiteral("dd/MM/yyyy"));
}

bool RoomTableState::hasDeliveryTracking() const
{
    // The lines are walked last, only for takeaway sessions that are not cancelled and empty.
    return sessionKind == OrderSessionKind::takeaway && !isCancelledEmptySession()
        && countDelivery(lines, {}).trackable > 0;
}

} // namespace orders
