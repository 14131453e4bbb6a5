/*
 * Sets up order actions for tests that involve several devices: it builds controllers over
 * repositories sharing one SQLite file, seeds sessions and reads them back. Seeding goes straight
 * to the file and reading opens a new store on it, so neither depends on what a controller holds.
 * The free functions at the end build lines and sessions with known totals.
 */
#pragma once

#include "features/orders/data/room_orders_repository.h"
#include "features/orders/data/support/orders_fixture.h"
#include "tests/support/faulty_document_store.h"

#include "features/orders/application/room_order_controller.h"
#include "support/run_task.h"

#include <memory>
#include <ostream>

// Placed in QString's own namespace so that GoogleTest finds it, and inline because several test
// files may include this header.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace orders {
// Readable failures: the stored form of a session.
inline void PrintTo(const RoomTableState &state, std::ostream *os)
{
    *os << docdb::Value(state.toMap()).toText().toStdString();
}
} // namespace orders

namespace orderstest {

// What a device is told when it changes a session another device closed.
inline const QString kClosedMessage =
    QStringLiteral("Cette commande est deja cloturee dans Firestore et ne peut pas etre modifiee.");

// Order actions over real controllers: each device has its own store on the shared file.
class ControllerFixture : public OrdersFixture {
protected:
    // Disposes of the controllers while the clock, the directory and the other base members still
    // exist, since base members are destroyed after this body.
    ~ControllerFixture() override
    {
        for (const auto &controller : m_controllers)
            controller->dispose();
    }

    std::shared_ptr<orders::RoomOrderController> makeController(const Device &device)
    {
        // The guard asks the same repository that the controller writes through. The lambda holds
        // its own shared pointer, so the repository lives as long as the guard.
        auto guard = std::make_shared<orders::SensitiveActionGuardService>(
            [repository = device.repository](orders::RoomOrdersSensitiveAction action, QString id) {
                return repository->evaluateSensitiveActionGuard(action, std::move(id));
            });
        auto controller = orders::RoomOrderController::create(
            device.repository, guard, [] { return restaurant::RestaurantProfile::defaults(); }, m_clock, m_clock);
        // Kept so that the destructor can dispose of the controller even when the test has let go
        // of its own pointer.
        m_controllers.append(controller);
        return controller;
    }
    // A device whose transactions can be made to meet conflicts and run again.
    Device makeConflictingDevice(std::shared_ptr<testsupport::FaultyDocumentStore> *conflicting)
    {
        // Opens the same file as the other devices, so this one shares their sessions.
        auto sqlite = std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("orders.sqlite")));
        *conflicting = std::make_shared<testsupport::FaultyDocumentStore>(sqlite);
        Device device = makeDevice(QStringLiteral("user-c"));
        // The store, the leases and then the repository are built again on the wrapped store. The
        // repository comes last because it takes the other two; if one of the three were left out,
        // part of the device's traffic would bypass the wrapper.
        device.store = std::make_shared<orders::FirestoreRoomOrdersStore>(*conflicting, kRestaurantId,
                                                                          QStringLiteral("user-c::1"), m_clock);
        device.leases = std::make_shared<numbering::LeaseService>(*conflicting, kRestaurantId);
        device.repository = std::make_shared<orders::RoomOrdersRepository>(device.store, device.leases, m_clock);
        return device;
    }

    // Writes the document as it is, past the controllers and their guard, so even a closed session
    // can be set up.
    void seed(const orders::RoomTableState &state) { writeRaw(tablePath(state.id), state.toMap()); }
    std::optional<orders::RoomTableState> stored(const QString &id)
    {
        auto sqlite = std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("orders.sqlite")));
        // The temporary store lives until the end of the whole expression, and runTask finishes
        // the read within it.
        return testsupport::runTask(
            orders::FirestoreRoomOrdersStore(sqlite, kRestaurantId, QStringLiteral("reader"), m_clock).readTable(id));
    }
    QString lastAction(const QString &id) { return readRaw(tablePath(id)).data.value(QStringLiteral("lastAction")).toText(); }

    QList<std::shared_ptr<orders::RoomOrderController>> m_controllers;
};

// A product line of the given price routed to the given roles.
inline orders::RoomOrderLine productLine(const QString &id, double price, qint64 quantity = 1,
                                         QStringList roles = {QStringLiteral("cuisine")},
                                         orders::RoomLineSendStatus status = orders::RoomLineSendStatus::sentKitchen)
{
    // Item id and name derive from the line id: "a" gives "item_a" and "Plat a". Unless told
    // otherwise the line counts as already sent to the kitchen, so a test about pending lines must
    // pass another status.
    orders::RoomOrderLine line;
    line.id = id;
    line.itemId = QStringLiteral("item_") + id;
    line.name = QStringLiteral("Plat ") + id;
    line.quantity = quantity;
    line.unitPrice = price;
    line.printerRoles = std::move(roles);
    line.sendStatus = status;
    return line;
}

// An open dine-in session whose lines total `total`.
inline orders::RoomTableState tableWithTotal(const QString &id, double total, qint64 number = 1)
{
    // A single line of quantity 1 carries the whole amount, so a total of 30 is one line at 30.
    // Its id is the session's with "_l" added, which keeps lines of different sessions apart.
    return openTable(id, number).copyWith({.lines = QList<orders::RoomOrderLine>{productLine(id + QStringLiteral("_l"), total)}});
}

} // namespace orderstest
