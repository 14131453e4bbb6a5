#pragma once

#include "features/orders/domain/room_table_state.h"

#include "platform/state/subscription.h"

#include <QList>

#include <functional>
#include <vector>

namespace state {
class ProviderContainer;
}

namespace general_settings {

// What the settings pages count over the order sessions.
struct OrderSessionCounts {
    int open = 0;
    // The closed sessions the tickets workspace lists.
    int closed = 0;
    // Lines still to send, over every session of the live list.
    int pending = 0;
    // Sum of what those closed sessions had to pay.
    double closedAmount = 0;
};

// Open and pending over the live list (open: open and not closed); closed over the recently
// closed sessions, so that "cloturees" counts what the tickets workspace shows.
OrderSessionCounts countOrderSessions(const QList<orders::RoomTableState> &live,
                                      const QList<orders::RoomTableState> &recentlyClosed);

// The counts of the container's two session lists; closed ones read 0 while they load.
OrderSessionCounts readOrderSessionCounts(state::ProviderContainer *providers);

// Keeps both lists followed; `changed` runs after each new value of either.
std::vector<state::Subscription> followOrderSessions(state::ProviderContainer &providers, std::function<void()> changed);

} // namespace general_settings
