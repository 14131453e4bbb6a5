/*
 * Sets up devices for the board tests, fed from the orders fixture's shared storage and clock.
 * makeBoardDevice creates the data side, then overrides the providers so that the board models
 * read that store, the fake clock and fixed profile, print-status and preview values. Tests hand
 * the device's scope to a model, and use seed to put table records in storage without going
 * through a controller.
 */
#pragma once

#include "features/orders/data/room_orders_repository.h"
#include "features/orders/data/support/orders_fixture.h"

#include "core/session/session_providers.h"
#include "core/widgets/view_model/provider_scope.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/kit/snack_bar_messenger.h"
#include "features/boards/presentation/board_providers.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/data/numbering/numbering_providers.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/provider_container.h"

#include <QStringList>

#include <memory>
#include <ostream>

// GoogleTest finds PrintTo through the argument's namespace, so it has to stay in the global one,
// where QString lives; failed comparisons then print readable text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace boardstest {

using orderstest::Device;
using orderstest::openTable;
using orderstest::waitUntil;

// The ticket the boards' previews draw in place of the print service's: the mode's
// heading, then the session's id.
inline printing::RoomTicketDocument fixtureDocument(printing::RoomTicketPreviewMode mode,
                                                    const orders::RoomTableState &session)
{
    using printing::RoomTicketAlign;
    using printing::TicketTextScale;
    // Any mode other than bar or cuisine gets NOTE.
    const QString heading = mode == printing::RoomTicketPreviewMode::bar       ? QStringLiteral("BAR")
                            : mode == printing::RoomTicketPreviewMode::cuisine ? QStringLiteral("CUISINE")
                                                                               : QStringLiteral("NOTE");
    return {{{heading, RoomTicketAlign::center, TicketTextScale::xlarge},
             {session.id, RoomTicketAlign::left, TicketTextScale::small}}};
}

// One device of the service floor: its own store on the shared SQLite file and its own
// providers, as the application builds them.
struct BoardDevice {
    Device device;
    // Held by pointer so that the container keeps its address when a BoardDevice is moved: scope
    // refers to it. Scope is declared after it and so is destroyed before it.
    std::unique_ptr<state::ProviderContainer> container = std::make_unique<state::ProviderContainer>();
    std::unique_ptr<view_model::ProviderScope> scope = std::make_unique<view_model::ProviderScope>(*container);

    std::shared_ptr<orders::RoomOrderController> controller()
    {
        return container->read(orders::roomOrderControllerProvider);
    }
    // Every message put on the snack bar queue, the one on screen first.
    QStringList shownMessages()
    {
        const auto messenger = container->read(kit::snackBarMessengerProvider);
        QStringList all;
        if (messenger->showing())
            all.append(messenger->currentMessage());
        return all + messenger->queued();
    }
};

class BoardsFixture : public orderstest::OrdersFixture {
protected:
    BoardDevice makeBoardDevice(const QString &uid = QStringLiteral("user-1"),
                                QMap<QString, printing::OrderSyncUiStatus> statuses = {})
    {
        BoardDevice made{makeDevice(uid)};
        auto &container = *made.container;
        // The overrides go in before the device is returned, so before a board model can read a
        // provider.
        container.overrideWithValue(orders::firestoreRoomOrdersStoreProvider, made.device.store);
        container.overrideWithValue(numbering::leaseServiceProvider, made.device.leases);
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        // The same fake clock serves as time source and timer factory, so one advance moves both
        // the time read and the timers.
        container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
        container.overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                    restaurant::RestaurantProfile::defaults());
        container.overrideWithValue(printing::orderSyncStatusByOrderProvider, std::move(statuses));
        container.overrideWithValue(boards::boardPreviewDocumentsProvider,
                                    boards::PreviewDocumentBuilder(&fixtureDocument));
        return made;
    }

    // A second seed with the same id stands for a change saved by another device.
    void seed(const orders::RoomTableState &state) { writeRaw(tablePath(state.id), state.toMap()); }
};

} // namespace boardstest
