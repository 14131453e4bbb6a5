#pragma once

#include "features/orders/application/room_order_controller.h"
#include "features/orders/data/room_orders_normalization.h"
#include "features/orders/data/support/orders_fixture.h"
#include "support/run_task.h"

#include <memory>

namespace orderstest {

// One device's controller over the shared SQLite file; more devices on demand.
class ActionsFixture : public OrdersFixture {
protected:
    struct ControlledDevice {
        Device device;
        std::shared_ptr<orders::RoomOrderController> controller;
    };

    ~ActionsFixture() override
    {
        for (const auto &controller : m_controllers)
            controller->dispose();
    }

    ControlledDevice makeControlledDevice(const QString &uid)
    {
        ControlledDevice made{makeDevice(uid), nullptr};
        auto guard = std::make_shared<orders::SensitiveActionGuardService>(
            [repository = made.device.repository](orders::RoomOrdersSensitiveAction action, QString id) {
                return repository->evaluateSensitiveActionGuard(action, std::move(id));
            });
        made.controller = orders::RoomOrderController::create(
            made.device.repository, guard, [] { return restaurant::RestaurantProfile::defaults(); }, m_clock,
            m_clock);
        m_controllers.append(made.controller);
        return made;
    }

    void seed(const orders::RoomTableState &state) { writeRaw(tablePath(state.id), state.toMap()); }
    // Checks made on the device's copy need that copy to show the seeded session first;
    // a closed session is no longer listed, and is then read from the store.
    void seedSeen(const ControlledDevice &device, const orders::RoomTableState &state)
    {
        seed(state);
        const auto expected = orders::RoomTableState::fromMap(state.id, state.toMap()); // as stored
        ASSERT_TRUE(waitUntil([&] {
            for (const orders::RoomTableState &shown : device.controller->tables()) {
                if (shown.id == state.id)
                    return !state.isClosed && shown == expected;
            }
            return state.isClosed;
        }));
    }
    orders::RoomTableState stored(const QString &id)
    {
        const docdb::DocumentSnapshot snapshot = readRaw(tablePath(id));
        return orders::RoomTableState::fromMap(id, orders::normalizeFirestoreMap(snapshot.data));
    }
    QString lastAction(const QString &id)
    {
        return readRaw(tablePath(id)).data.value(QStringLiteral("lastAction")).toString();
    }

    QList<std::shared_ptr<orders::RoomOrderController>> m_controllers;
};

} // namespace orderstest

// Readable failures for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
