/*
 * Selects and orders sessions for display. Every list but recentClosedRoomTables goes through
 * sortedSelection, which filters with one callable, computes a sort key with the other and copies
 * the chosen sessions out after sorting. Absent times are replaced by the epoch, so keys can
 * always be compared and such sessions sort ahead of later times.
 */
#include "room_session_lists.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace orders {

namespace {

const QDateTime kEpochUtc = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
const QDateTime kEpochLocal(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);

bool isListedOpen(const RoomTableState &state, OrderSessionKind kind)
{
    return state.sessionKind == kind && state.isOpen && !state.isClosed;
}

// Each session's key is computed once; equal keys fall back to the id.
template <typename Keep, typename Key>
QList<RoomTableState> sortedSelection(const QList<RoomTableState> &sessions, Keep keep, Key key)
{
    using SortKey = decltype(key(std::declval<const RoomTableState &>()));
    // Holding pointers spares moving whole sessions during the sort; they stay valid because
    // `sessions` is not changed before the copies are taken.
    std::vector<std::pair<SortKey, const RoomTableState *>> keyed;
    for (const RoomTableState &state : sessions) {
        if (keep(state))
            keyed.emplace_back(key(state), &state);
    }
    // std::sort does not keep the order of equal elements, so the id must settle ties: two
    // sessions with the same key and ids "b" and "a" come out as "a", "b" whatever the input
    // order.
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first < b.first)
            return true;
        if (b.first < a.first)
            return false;
        return a.second->id < b.second->id;
    });
    QList<RoomTableState> selected;
    selected.reserve(qsizetype(keyed.size()));
    for (const auto &entry : keyed)
        selected.append(*entry.second);
    return selected;
}

QDateTime deliverySortTime(const RoomTableState &state)
{
    // The times of different origin are compared with each other: an order opened at 18:30 without
    // a delivery time sorts before one due at 19:00 with the same status.
    return state.deliveryAt.value_or(state.openedAt.value_or(state.updatedAt.value_or(kEpochLocal)));
}

} // namespace

QList<RoomTableState> openRoomTables(const QList<RoomTableState> &sessions)
{
    // The number leads: table 2 opened at 20:00 comes before table 3 opened at 19:00.
    return sortedSelection(
        sessions, [](const RoomTableState &s) { return isListedOpen(s, OrderSessionKind::room); },
        [](const RoomTableState &s) { return std::tuple(s.displayNumber, s.openedAt.value_or(kEpochUtc)); });
}

QList<RoomTableState> openTakeawayOrders(const QList<RoomTableState> &sessions)
{
    return sortedSelection(
        sessions, [](const RoomTableState &s) { return isListedOpen(s, OrderSessionKind::takeaway); },
        [](const RoomTableState &s) { return s.openedAt.value_or(kEpochUtc); });
}

QList<RoomTableState> deliveryTakeawayOrders(const QList<RoomTableState> &sessions)
{
    // Open and closed are not tested, so a closed takeaway with delivery tracking is listed too.
    // The status is compared by its enumerator value, so reordering the enumerators would reorder
    // this list.
    return sortedSelection(
        sessions,
        [](const RoomTableState &s) { return s.sessionKind == OrderSessionKind::takeaway && s.hasDeliveryTracking(); },
        [](const RoomTableState &s) { return std::tuple(int(s.deliveryStatus()), deliverySortTime(s)); });
}

// Nothing here tests that a session is closed; the caller must pass closed ones.
QList<RoomTableState> recentClosedRoomTables(const QList<RoomTableState> &sessions)
{
    // Closed sessions nearly all hold something: the list is shared, not copied, when none drops out.
    const auto empty = [](const RoomTableState &state) { return !state.hasMeaningfulData(); };
    if (std::none_of(sessions.cbegin(), sessions.cend(), empty))
        return sessions;
    QList<RoomTableState> kept;
    std::remove_copy_if(sessions.cbegin(), sessions.cend(), std::back_inserter(kept), empty);
    return kept;
}

} // namespace orders

namespace orders {

QList<RoomTableState> sortedByNumberAndOpening(const QList<RoomTableState> &sessions)
{
    return sortedSelection(
        sessions, [](const RoomTableState &) { return true; },
        [](const RoomTableState &s) { return std::tuple(s.displayNumber, s.openedAt.value_or(kEpochUtc)); });
}

} // namespace orders
