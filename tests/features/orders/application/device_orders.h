/*
 * Wires the order classes of one device, from the store and the number leases through the
 * repository and the guard up to the controller. The store and the leases use the same documents,
 * so devices opened on one document store share their data, while each gets a session id made from
 * its device name. The caller's clock and timers are handed down, which lets a test drive time.
 */
#pragma once

#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/room_orders_repository.h"

#include <memory>

namespace orderstest {

// One device's orders over its own connection to the restaurant's documents.
struct DeviceOrders {
    std::shared_ptr<orders::FirestoreRoomOrdersStore> store;
    std::shared_ptr<numbering::LeaseService> leases;
    std::shared_ptr<orders::RoomOrderController> controller;
};

inline DeviceOrders openDeviceOrders(std::shared_ptr<docdb::DocumentStore> documents, const QString &restaurant,
                                     const QString &device, std::shared_ptr<const core::Clock> clock,
                                     std::shared_ptr<core::TimerFactory> timers)
{
    DeviceOrders made;
    made.store = std::make_shared<orders::FirestoreRoomOrdersStore>(
        documents, restaurant, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(device), clock);
    made.leases = std::make_shared<numbering::LeaseService>(documents, restaurant);
    auto repository = std::make_shared<orders::RoomOrdersRepository>(made.store, made.leases, timers);
    // The lambda owns a share of the repository, so the guard can still ask it after this function
    // returns.
    auto guard = std::make_shared<orders::SensitiveActionGuardService>(
        [repository](orders::RoomOrdersSensitiveAction action, QString id) {
            return repository->evaluateSensitiveActionGuard(action, std::move(id));
        });
    made.controller = orders::RoomOrderController::create(
        repository, guard, [] { return restaurant::RestaurantProfile::defaults(); }, clock, timers);
    return made;
}

} // namespace orderstest
