/*
 * Derives one yes-or-no answer from the list of room tables, recomputed whenever the watched list
 * changes.
 */
#include "pending_lines_provider.h"

#include "features/orders/application/room_order_providers.h"
#include "platform/state/provider_container.h"

namespace shell {

bool anyOpenRoomTableHasPendingLines(const QList<orders::RoomTableState> &tables)
{
    for (const auto &table : tables) {
        // All conditions must hold on the same table: an open table without pending lines and a
        // closed one with them give false together. An empty list also gives false.
        if (table.sessionKind == orders::OrderSessionKind::room && table.isOpen && !table.isClosed
            && table.hasPendingLines())
            return true;
    }
    return false;
}

const state::Provider<bool> hasPendingRoomLinesProvider(QStringLiteral("hasPendingRoomLinesProvider"),
                                                        [](state::Ref &ref) {
                                                            return anyOpenRoomTableHasPendingLines(
                                                                ref.watch(orders::roomTablesProvider));
                                                        });

} // namespace shell
