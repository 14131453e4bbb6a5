/*
 * Tallies order sessions from two lists and lets a page follow them. countOrderSessions does the
 * arithmetic on plain lists, readOrderSessionCounts feeds it from the providers, and
 * followOrderSessions signals when a new reading is due.
 */
#include "order_session_counts.h"

#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "platform/state/provider_container.h"

namespace general_settings {

OrderSessionCounts countOrderSessions(const QList<orders::RoomTableState> &live,
                                      const QList<orders::RoomTableState> &recentlyClosed)
{
    OrderSessionCounts counts;
    for (const auto &session : live) {
        // The condition adds 1 or 0. Pending lines are added whatever the session's status: two
        // open sessions with 3 and 0 lines plus a closed one with 1 give open 2 and pending 4.
        counts.open += session.isOpen && !session.isClosed;
        counts.pending += session.pendingLineCount();
    }
    for (const auto &session : recentlyClosed) {
        // A session in this list that is not marked closed adds neither to the count nor to the
        // amount.
        if (!session.isClosed)
            continue;
        ++counts.closed;
        counts.closedAmount += session.payableTotal();
    }
    return counts;
}

OrderSessionCounts readOrderSessionCounts(state::ProviderContainer *providers)
{
    if (!providers)
        return {};
    const auto closed = providers->read(orders::recentClosedRoomTablesProvider);
    const auto *closedList = closed.valueOrNull();
    return countOrderSessions(providers->read(orders::roomTablesProvider),
                              closedList ? *closedList : QList<orders::RoomTableState>());
}

// The callback gets no value, so it has to read the counts again. Whatever it captures must stay
// valid as long as the subscriptions do.
std::vector<state::Subscription> followOrderSessions(state::ProviderContainer &providers, std::function<void()> changed)
{
    std::vector<state::Subscription> subscriptions;
    subscriptions.push_back(providers.listen(orders::roomTablesProvider, [changed](const auto &) { changed(); }));
    subscriptions.push_back(providers.listen(orders::recentClosedRoomTablesProvider, [changed](const auto &) { changed(); }));
    return subscriptions;
}

} // namespace general_settings
