/*
 * Offers ready-made session lists from two sources. The open, takeaway and delivery lists are
 * computed from the controller's current list and follow its changes, local results included. The
 * two lists of closed sessions are streams from the repository and pass through one shared filter.
 */
#include "room_session_list_providers.h"

#include "features/orders/data/room_orders_repository.h"

#include "room_order_providers.h"

#include "features/orders/application/orders_data_providers.h"
#include "features/orders/domain/room_session_lists.h"
#include "platform/state/provider_container.h"

namespace orders {

namespace {

using Sessions = QList<RoomTableState>;

// Takes a plain function pointer, so a selection can carry no state of its own: its result depends
// on the watched list alone.
state::Provider<Sessions>::Create derivedFromOpenSessions(Sessions (*select)(const Sessions &))
{
    return [select](state::Ref &ref) { return select(ref.watch(roomTablesProvider)); };
}

// Empty sessions dropped out of each list of the store.
state::Stream<Sessions> holdingSomething(const state::Stream<Sessions> &listed)
{
    // Each listener of the new stream opens its own subscription to the source, and the
    // registration returned here is the one that ends it. Errors are forwarded, so a failed query
    // reaches the provider instead of looking like silence.
    return state::Stream<Sessions>([listed](state::StreamSink<Sessions> sink) {
        return listed.listen([sink](const Sessions &sessions) { sink.add(recentClosedRoomTables(sessions)); },
                             [sink](std::exception_ptr error) { sink.addError(error); });
    });
}

} // namespace

const state::Provider<Sessions> openRoomTablesProvider(QStringLiteral("openRoomTablesProvider"),
                                                       derivedFromOpenSessions(openRoomTables));

const state::Provider<Sessions> openTakeawayOrdersProvider(QStringLiteral("openTakeawayOrdersProvider"),
                                                           derivedFromOpenSessions(openTakeawayOrders));

const state::Provider<Sessions> deliveryTakeawayOrdersProvider(QStringLiteral("deliveryTakeawayOrdersProvider"),
                                                               derivedFromOpenSessions(deliveryTakeawayOrders));

const state::StreamProvider<Sessions> recentClosedRoomTablesProvider(
    QStringLiteral("recentClosedRoomTablesProvider"), [](state::Ref &ref) {
        return holdingSomething(ref.watch(roomOrdersRepositoryProvider)->watchRecentlyClosedTables());
    });

const state::StreamProvider<Sessions> recentClosedRoomTablesHeadProvider(
    QStringLiteral("recentClosedRoomTablesHeadProvider"), [](state::Ref &ref) {
        // The count goes to the repository's query while empty sessions are dropped afterwards, so
        // this list can be shorter than kRecentClosedHeadCount even when more closed sessions
        // exist.
        return holdingSomething(ref.watch(roomOrdersRepositoryProvider)->watchRecentlyClosedHead(kRecentClosedHeadCount));
    });

} // namespace orders
