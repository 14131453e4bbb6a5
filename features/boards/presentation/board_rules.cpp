/*
 * Gathers the boards' decisions as functions without shared state: list order, selection, column
 * sizes, totals, badges and French labels. Sorting and selection work as a pair, since the
 * fallback selection is the first entry of the list it is given. The two boards differ in their
 * column limits and in the badge, where takeaway adds a scheduled case before the tables' rule.
 */
#include "board_rules.h"

#include "features/orders/domain/room_table_sorting.h"

#include <QStringList>

#include <algorithm>

namespace boards {

namespace {

// The instant a session is listed by: its opening, else its last change, else the epoch.
qint64 sortKey(const RoomTableState &session)
{
    return orders::instantOrFallback(session.openedAt ? session.openedAt : session.updatedAt, 0);
}

double clamped(double value, double low, double high)
{
    return std::clamp(value, low, high);
}

// The plural starts at 2, as in French: 0 gives "0 ticket a sortir" and 3 gives "3 tickets a
// sortir".
QString counted(int count, const QString &singular, const QString &rest)
{
    return QString::number(count) + singular + (count >= 2 ? QStringLiteral("s") : QString()) + rest;
}

} // namespace

QList<RoomTableState> sortedNewestFirst(QList<RoomTableState> sessions)
{
    return orders::sortedByInstantNewestFirst(std::move(sessions), sortKey);
}

std::optional<QString> followSelection(const QList<RoomTableState> &listed, const std::optional<QString> &selected)
{
    // A selection survives as long as its session is listed, wherever it has moved; only a missing
    // one is replaced.
    if (selected) {
        for (const RoomTableState &session : listed) {
            if (session.id == *selected)
                return selected;
        }
    }
    if (listed.isEmpty())
        return std::nullopt;
    return listed.first().id;
}

BoardColumn tablesColumn(double availableWidth)
{
    // A width of 500 gives a column of 110 and a cell of 105.6. Below 400 the column stays at 88,
    // and its cell of 84.48 is raised to 86.
    const double width = clamped(availableWidth * 0.22, 88, 124);
    return {width, clamped(width * 0.96, 86, 120)};
}

BoardColumn takeawayColumn(double availableWidth)
{
    // A width of 500 gives 120 and 115.2. At the widest column, 148, the cell would be 142.08 and
    // is held at 128.
    const double width = clamped(availableWidth * 0.24, 88, 148);
    return {width, clamped(width * 0.96, 86, 128)};
}

TablesPageSummary tablesPageSummary(const QList<RoomTableState> &tables)
{
    TablesPageSummary summary;
    summary.openTableCount = int(tables.size());
    for (const RoomTableState &table : tables) {
        summary.coverCount += int(table.covers);
        summary.pendingTableCount += table.hasPendingLines() ? 1 : 0;
        summary.totalAmount += table.total();
    }
    return summary;
}

qint64 effectiveCovers(const QString &otherNumberText, qint64 chosenChip)
{
    // The typed number wins only if the whole text reads as a positive integer: " 4 " gives 4,
    // while an empty text, "abc", "0" or "-2" leaves the chosen chip.
    bool reads = false;
    const qint64 typed = otherNumberText.trimmed().toLongLong(&reads);
    if (reads && typed > 0)
        return typed;
    return chosenChip;
}

QString boardNumberText(const RoomTableState &session)
{
    // The daily number comes first, then the display number; values below 1 count as not yet
    // assigned.
    if (session.dailyNumber >= 1)
        return QString::number(session.dailyNumber);
    if (session.displayNumber >= 1)
        return QString::number(session.displayNumber);
    return QStringLiteral("...");
}

QString trackingText(const RoomTableState &session)
{
    const qint64 number = session.trackingNumber();
    if (number < 1)
        return QStringLiteral("Suivi en attente");
    return QStringLiteral("Suivi ") + QString::number(number);
}

QString failedPrintPreviewLabel(const OrderSyncUiStatus &status)
{
    // Zero counts are left out, so 2 cuisine and 1 caisse failures read "2 echecs cuisine - 1
    // echec caisse". With no failures the text is empty.
    QStringList parts;
    const auto add = [&parts](int count, const QString &word) {
        if (count > 0)
            parts.append(counted(count, QStringLiteral(" echec"), QStringLiteral(" ") + word));
    };
    add(status.failedCuisineCount, QStringLiteral("cuisine"));
    add(status.failedBarCount, QStringLiteral("bar"));
    add(status.failedCaisseCount, QStringLiteral("caisse"));
    add(status.failedWithoutRoleCount, QStringLiteral("impression"));
    return parts.join(QStringLiteral(" - "));
}

QString dueTicketsLabel(int count)
{
    return counted(count, QStringLiteral(" ticket"), QStringLiteral(" a sortir"));
}

QString failureCountLabel(int count)
{
    return counted(count, QStringLiteral(" echec"), QString());
}

QString badgeName(BadgeKind kind)
{
    switch (kind) {
    case BadgeKind::failed: return QStringLiteral("failed");
    case BadgeKind::due: return QStringLiteral("due");
    case BadgeKind::scheduled: return QStringLiteral("scheduled");
    case BadgeKind::none: break;
    }
    return {};
}

StatusBadge tableStatusBadge(const OrderSyncUiStatus &status)
{
    // Failures outrank pending tickets: 1 failed and 3 pending show a failed badge with 1.
    if (status.failedCount > 0)
        return {BadgeKind::failed, status.failedCount};
    if (status.pendingCount > 0)
        return {BadgeKind::due, status.pendingCount};
    return {};
}

StatusBadge takeawayStatusBadge(const OrderSyncUiStatus &status)
{
    // Scheduled tickets hide both failures and pending ones here; those show only once nothing is
    // scheduled.
    if (status.scheduledCount >= 1)
        return {BadgeKind::scheduled, status.scheduledCount};
    return tableStatusBadge(status);
}

QString formatTakeawayShortDateTime(const QDateTime &when)
{
    return when.toLocalTime().toString(QStringLiteral("dd/MM HH:mm"));
}

bool showsPaidWatermark(const RoomTableState &session)
{
    // Closing the session removes the mark even though it is settled.
    return session.isSettled() && !session.isClosed;
}

} // namespace boards
