#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace workspace {

using MaybeDateTime = std::optional<QDateTime>;

// Local-time texts of the workspace; an absent date gives "".
QString formatShortDateTime(const MaybeDateTime &date); // "dd/MM HH:mm"
QString formatLongDateTime(const MaybeDateTime &date);  // "dd/MM/yyyy HH:mm"
QString dateKey(const MaybeDateTime &date);             // "yyyy-MM-dd"
// "Date inconnue", "Aujourd hui" on `today`, else "dd/MM/yyyy".
QString dateHeaderLabel(const MaybeDateTime &date, const QDate &today);

// When the session last mattered: closedAt, paidAt, updatedAt, then openedAt.
MaybeDateTime sessionMoment(const orders::RoomTableState &session);
// The same, counting a session without any date as 1 January 1970, 00:00 local time.
QDateTime sessionMomentOrEpoch(const orders::RoomTableState &session);

} // namespace workspace
