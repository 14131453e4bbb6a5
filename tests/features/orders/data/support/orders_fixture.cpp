/*
 * Builds the test devices, and the raw access used to check them, over one SQLite file in a
 * temporary folder. Each device gets its own connection and fault wrapper, with its order store,
 * leases and repository layered on top. Devices share only the file and the fake clock.
 */
#include "orders_fixture.h"

#include "features/orders/data/room_orders_repository.h"
#include "features/orders/data/numbering/order_counter.h"
#include "support/run_task.h"

#include <QTest>

namespace orderstest {

OrdersFixture::OrdersFixture()
    : m_clock(std::make_shared<core::FakeClock>()),
      m_raw(std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("orders.sqlite"))))
{
}

Device OrdersFixture::makeDevice(const QString &uid)
{
    Device device;
    // Opening the path anew instead of reusing m_raw makes devices meet only through the file. The
    // order store and the leases use the same wrapper, so a fault set on it reaches both.
    auto sqlite = std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("orders.sqlite")));
    device.documents = std::make_shared<testsupport::FaultyDocumentStore>(sqlite);
    device.store = std::make_shared<orders::FirestoreRoomOrdersStore>(
        device.documents, kRestaurantId, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(uid), m_clock);
    device.leases = std::make_shared<numbering::LeaseService>(device.documents, kRestaurantId);
    device.repository = std::make_shared<orders::RoomOrdersRepository>(device.store, device.leases, m_clock);
    return device;
}

QString OrdersFixture::tablePath(const QString &tableId) const
{
    return QStringLiteral("restaurants/%1/room_orders/%2").arg(kRestaurantId, tableId);
}

QString OrdersFixture::counterPath(const QString &ns) const
{
    return numbering::orderCounterPath(kRestaurantId, ns);
}

QString OrdersFixture::leasePath(const QString &ns) const
{
    return numbering::orderLeasePath(kRestaurantId, ns);
}

docdb::DocumentSnapshot OrdersFixture::readRaw(const QString &path)
{
    return testsupport::runTask(m_raw->getDocument(path, docdb::Source::Server));
}

void OrdersFixture::writeRaw(const QString &path, const docdb::Map &data)
{
    testsupport::runTask(m_raw->set(path, data));
}

// The display, continuous and daily numbers all get the same value, so a caller that needs them to
// differ must overwrite one afterwards. The opening time is fixed and does not follow the fake
// clock.
orders::RoomTableState openTable(const QString &id, qint64 number)
{
    orders::RoomTableState state;
    state.id = id;
    state.label = QStringLiteral("Table ") + QString::number(number);
    state.displayNumber = number;
    state.continuousNumber = number;
    state.dailyNumber = number;
    state.isOpen = true;
    state.openedAt = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime);
    return state;
}

// Returns false if the condition still fails after 20000 ms, so callers have to check the result.
bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 20000);
}

} // namespace orderstest
