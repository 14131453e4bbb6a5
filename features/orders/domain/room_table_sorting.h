#pragma once

#include "room_table_state.h"

#include <QDateTime>
#include <QList>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace orders {

// Sessions newest first by an instant (milliseconds since the epoch), the id ascending breaking
// ties; stable. Each session's instant is computed once: converting local date-times on every
// comparison is what sorting hundreds of sessions used to cost.
template <typename InstantOf>
QList<RoomTableState> sortedByInstantNewestFirst(QList<RoomTableState> sessions, InstantOf instantOf)
{
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(sessions.size()));
    for (qsizetype i = 0; i < sessions.size(); ++i)
        order.emplace_back(instantOf(sessions.at(i)), i);
    std::stable_sort(order.begin(), order.end(), [&sessions](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return sessions.at(a.second).id < sessions.at(b.second).id;
    });
    QList<RoomTableState> sorted;
    sorted.reserve(sessions.size());
    for (const auto &entry : order)
        sorted.append(std::move(sessions[entry.second]));
    return sorted;
}

// An optional date-time as such an instant: a missing one is the fallback, an invalid one comes
// before every valid one, as in QDateTime's own ordering.
inline qint64 instantOrFallback(const std::optional<QDateTime> &at, qint64 fallback)
{
    if (!at)
        return fallback;
    return at->isValid() ? at->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace orders
