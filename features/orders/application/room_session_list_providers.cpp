#include "room_session_list_providers.h"

#include "room_order_providers.h"

#include "features/orders/application/orders_data_providers.h"
#include "features/orders/domain/room_session_lists.h"
#include "platform/state/provider_container.h"

namespace orders {

namespace {

using Sessions = QList<RoomTableState>;

state::Provider<Sessions>::Create derivedFromOpenSessions(Sessions (*select)(const Sessions &))
{
    return [select](state::Ref &ref) { return select(ref.watch(roomTablesProvider)); };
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
        const state::Stream<Sessions> closed = ref.watch(roomOrdersRepositoryProvider)->watchRecentlyClosedTables();
        return state::Stream<Sessions>([closed](state::StreamSink<Sessions> sink) {
            return closed.listen([sink](const Sessions &sessions) { sink.add(recentClosedRoomTables(sessions)); },
                                 [sink](std::exception_ptr error) { sink.addError(error); });
        });
    });

} // namespace orders
