#pragma once

#include "tests/support/faulty_document_store.h"

#include "support/fake_clock.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/room_orders_repository.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace orderstest {

inline const QString kRestaurantId = QStringLiteral("resto_1");

// One device: its own connection to the shared file and its own order store.
struct Device {
    std::shared_ptr<testsupport::FaultyDocumentStore> documents;
    std::shared_ptr<orders::FirestoreRoomOrdersStore> store;
    std::shared_ptr<numbering::LeaseService> leases;
    std::shared_ptr<orders::RoomOrdersRepository> repository;
};

// A real SQLite file in a temporary folder, a fake clock and timers.
class OrdersFixture : public ::testing::Test {
protected:
    OrdersFixture();

    Device makeDevice(const QString &uid = QStringLiteral("user-1"));
    QString tablePath(const QString &tableId) const;
    QString counterPath(const QString &ns) const;
    QString leasePath(const QString &ns) const;
    // Raw access beside the stores under test.
    docdb::DocumentSnapshot readRaw(const QString &path);
    void writeRaw(const QString &path, const docdb::Map &data);

    QTemporaryDir m_dir;
    std::shared_ptr<core::FakeClock> m_clock;
    std::shared_ptr<docdb::SqliteDocumentStore> m_raw;
};

// An open dine-in session with numbers n, opened at the fixture's start.
orders::RoomTableState openTable(const QString &id, qint64 number = 1);

// Starts the task and puts its value into *out when it ends.
template <typename T>
QCoro::Task<void> storeInto(QCoro::Task<T> task, std::optional<T> *out)
{
    *out = co_await task;
}

// Pumps the event loop until the condition holds (or a generous wait ends).
bool waitUntil(const std::function<bool()> &condition);

} // namespace orderstest
