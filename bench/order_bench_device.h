/*
 * Builds the order stack of one device from real parts, so a bench measures the same path the
 * program takes. The members feed each other in declaration order: the directory holds the
 * database, the store and lease service work on that database, the repository joins them, and the
 * controller sits on top. Reordering them would use members before they are initialised.
 */
#pragma once

#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/room_orders_repository.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"

#include <QTemporaryDir>

#include <memory>

namespace benchfixtures {

// One device of restaurant "bench" on a fresh SQLite file, with the store, repository and
// controller the order screens and actions run on.
struct OrderBenchDevice {
    static inline const QString restaurant = QStringLiteral("bench");

    // Declared first, so it is destroyed last, after the members that use the database file in it.
    QTemporaryDir dir;
    std::shared_ptr<docdb::SqliteDocumentStore> documents =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("orders.db")));
    std::shared_ptr<core::SystemClock> clock = std::make_shared<core::SystemClock>();
    std::shared_ptr<core::SystemTimerFactory> timers = std::make_shared<core::SystemTimerFactory>();
    std::shared_ptr<orders::FirestoreRoomOrdersStore> store = std::make_shared<orders::FirestoreRoomOrdersStore>(
        documents, restaurant, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(QStringLiteral("bench")), clock);
    std::shared_ptr<orders::RoomOrdersRepository> repository = std::make_shared<orders::RoomOrdersRepository>(
        store, std::make_shared<numbering::LeaseService>(documents, restaurant), timers);
    std::shared_ptr<orders::RoomOrderController> controller = orders::RoomOrderController::create(
        repository,
        std::make_shared<orders::SensitiveActionGuardService>(
            [repository = repository](orders::RoomOrdersSensitiveAction action, QString id) {
                // The lambda holds its own shared pointer to the repository, so it does not depend
                // on the device struct itself.
                return repository->evaluateSensitiveActionGuard(action, std::move(id));
            }),
        [] { return restaurant::RestaurantProfile::defaults(); }, clock, timers);
};

} // namespace benchfixtures
