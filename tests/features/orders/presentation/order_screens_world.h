/*
 * Wires the order stack by hand, from SQLite file up to controller, then publishes it through a
 * provider container that the screens read by way of the scope. The constructor does all the work:
 * it builds the services, overrides the providers, seeds the catalog and opens one table. Those
 * steps depend on each other, so their order matters. A finished world is ready for use, with the
 * table's id at hand.
 */
#pragma once

#include "features/catalog/data/catalog_providers.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/sync/numbering/lease_service.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "core/widgets/base/provider_scope.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"

#include "support/run_task.h"

#include <QTemporaryDir>

#include <memory>

namespace orderstest {

// The order screens over a real SQLite file with real time: a catalog of pizzas and
// drinks, one device's controller, and an open table. For Quick Tests and screenshots.
class OrderScreensWorld {
public:
    static inline const QString restaurantId = QStringLiteral("resto_1");

    OrderScreensWorld()
    {
        // The default member initialisers have already run here, so the directory, clock and
        // timers exist although they are declared last.
        auto documents = std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("orders.sqlite")));
        auto store = std::make_shared<orders::FirestoreRoomOrdersStore>(
            documents, restaurantId, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(QStringLiteral("u1")),
            m_clock);
        auto leases = std::make_shared<numbering::LeaseService>(documents, restaurantId);
        auto repository = std::make_shared<orders::RoomOrdersRepository>(store, leases, m_timers);
        // The guard's callback holds its own shared pointer to the repository, so the repository
        // lives at least as long as the guard does.
        auto guard = std::make_shared<orders::SensitiveActionGuardService>(
            [repository](orders::RoomOrdersSensitiveAction action, QString id) {
                return repository->evaluateSensitiveActionGuard(action, std::move(id));
            });
        controller = orders::RoomOrderController::create(
            repository, guard, [] { return restaurant::RestaurantProfile::defaults(); }, m_clock, m_timers);
        // The overrides must precede seedCatalog, which reads the catalog repository from this
        // container and so needs the document store and restaurant id in place.
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(documents));
        container.overrideWithValue(core::activeRestaurantScopeProvider, restaurantId);
        container.overrideWithValue(orders::roomOrderControllerProvider, controller);
        seedCatalog();
        // The id is taken from the task's result, so the table has been created before a screen
        // can ask for it.
        tableId = testsupport::runTask(controller->addTable()).state.id;
    }
    // The destructor body runs before the members are destroyed, so the controller is disposed
    // while its clock, timers and container still exist.
    ~OrderScreensWorld() { controller->dispose(); }

    std::shared_ptr<orders::RoomOrderController> controller;
    state::ProviderContainer container;
    // Takes the container by reference, so it must stay declared after it: built later, destroyed
    // earlier.
    shell::ProviderScope scope{container};
    QString tableId;

private:
    void seedCatalog()
    {
        const auto catalog = container.read(catalog::catalogRepositoryProvider);
        const auto addCategory = [&](QString name, int order, bool divisible, QStringList roles) {
            catalog::CatalogCategory category;
            category.name = name;
            category.displayOrder = order;
            category.hasCustomOrder = true;
            // One flag drives three settings: Pizzas is divisible, sold by the piece and cut in 4,
            // while the other two categories get a quantity of 1.
            category.isDivisibleInSupplements = divisible;
            category.pieceSaleEnabled = divisible;
            category.divisibilityQuantity = divisible ? 4 : 1;
            category.printerRoles = roles;
            testsupport::runTask(catalog->createCategory(category));
        };
        addCategory(QStringLiteral("Pizzas"), 0, true, {QStringLiteral("cuisine")});
        addCategory(QStringLiteral("Boissons"), 1, false, {QStringLiteral("bar")});
        addCategory(QStringLiteral("Desserts"), 2, false, {QStringLiteral("cuisine")});
        // Read back because the items need the ids of the stored categories. The indexes below
        // count on the fetch keeping the display order: 0 Pizzas, 1 Boissons, 2 Desserts.
        const auto categories = testsupport::runTask(catalog->fetchCategories());
        const auto addItem = [&](int categoryIndex, QString name, double price) {
            catalog::CatalogItem item;
            item.categoryId = categories[categoryIndex].id;
            item.name = name;
            item.priceOnSite = price;
            testsupport::runTask(catalog->createItem(item));
        };
        addItem(0, QStringLiteral("Reine"), 12.0);
        addItem(0, QStringLiteral("Margherita"), 10.0);
        addItem(0, QStringLiteral("Quatre fromages"), 13.5);
        addItem(1, QStringLiteral("Coca"), 3.5);
        addItem(1, QStringLiteral("Eau plate"), 2.0);
        addItem(2, QStringLiteral("Tiramisu"), 6.0);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<core::SystemClock> m_clock = std::make_shared<core::SystemClock>();
    std::shared_ptr<core::SystemTimerFactory> m_timers = std::make_shared<core::SystemTimerFactory>();
};

} // namespace orderstest
