#pragma once

#include "features/orders/domain/room_table_state.h"
#include "features/printing/domain/order_sync_status.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the service boards compute from the live sessions: order, selection, sizes,
// counts and texts. Pure, so every device shows the same board for the same documents.
namespace boards {

using orders::RoomTableState;
using printing::OrderSyncUiStatus;

// Newest first by opening time, else last change, else the epoch; the session id,
// ascending, breaks ties so that every device lists and selects alike.
QList<RoomTableState> sortedNewestFirst(QList<RoomTableState> sessions);

// The selection kept, or moved to the first listed session when the kept one left
// the list (none when the list is empty).
std::optional<QString> followSelection(const QList<RoomTableState> &listed, const std::optional<QString> &selected);

// Left column and its cells, from the width the board has.
struct BoardColumn {
    double width = 0;
    double cellSize = 0;

    friend bool operator==(const BoardColumn &, const BoardColumn &) = default;
};
BoardColumn tablesColumn(double availableWidth);
BoardColumn takeawayColumn(double availableWidth);

struct TablesPageSummary {
    int openTableCount = 0;
    int coverCount = 0;
    int pendingTableCount = 0;
    double totalAmount = 0;

    friend bool operator==(const TablesPageSummary &, const TablesPageSummary &) = default;
};
TablesPageSummary tablesPageSummary(const QList<RoomTableState> &tables);

// "Autre nombre" when it reads as a whole number above 0, else the chosen chip (0: none).
qint64 effectiveCovers(const QString &otherNumberText, qint64 chosenChip);

// The big number of a cell: the daily number, else the display number, else "...".
QString boardNumberText(const RoomTableState &session);
// "Suivi 12", or "Suivi en attente" before the number is known.
QString trackingText(const RoomTableState &session);

// "1 echec cuisine - 2 echecs bar".
QString failedPrintPreviewLabel(const OrderSyncUiStatus &status);
// "1 ticket a sortir", "3 tickets a sortir".
QString dueTicketsLabel(int count);
// "1 echec", "3 echecs".
QString failureCountLabel(int count);

enum class BadgeKind { none, scheduled, failed, due };
struct StatusBadge {
    BadgeKind kind = BadgeKind::none;
    int count = 0;

    friend bool operator==(const StatusBadge &, const StatusBadge &) = default;
};
// "failed", "due", "scheduled" or empty, for the views.
QString badgeName(BadgeKind kind);
// Tables: a failure wins over jobs on their way; scheduled jobs show nothing.
StatusBadge tableStatusBadge(const OrderSyncUiStatus &status);
// Takeaway: scheduled, then failed, then jobs on their way.
StatusBadge takeawayStatusBadge(const OrderSyncUiStatus &status);

// "dd/MM HH:mm" in local time.
QString formatTakeawayShortDateTime(const QDateTime &when);

// The watermark shows on a settled session that is still open.
bool showsPaidWatermark(const RoomTableState &session);

} // namespace boards
