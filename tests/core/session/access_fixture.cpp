/*
 * Builds the setting for the session tests: one SQLite file per test, with any number of devices
 * on top of it. SetUp must run first, since newDevice, put and read all need m_database. put, read
 * and exists go straight to that database, past the device's FaultyDocumentStore, so failures set
 * on a device do not touch them.
 */
#include "access_fixture.h"

#include <QCoreApplication>
#include <QThread>

namespace testsupport {

bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 20000);
}

QString errorText(const std::function<void()> &call)
{
    // Only CloudError becomes text; any other exception passes through and fails the test.
    try {
        call();
    } catch (const docdb::CloudError &error) {
        return error.toText();
    }
    return QStringLiteral("no error");
}

void runAdvancing(QCoro::Task<void> task, core::FakeClock &clock)
{
    bool done = false;
    std::exception_ptr failure;
    // The task is a parameter, not a capture, so it lives in the coroutine's own frame. done is
    // set after success and failure alike, or the loop below would not end.
    auto wrapper = [&done, &failure](QCoro::Task<void> inner) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper(std::move(task));
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Fake time moves only while a timer waits on it. Otherwise the loop sleeps one real
        // millisecond, leaving other threads time to finish.
        if (!done && clock.pendingTimers() > 0)
            clock.advance(std::chrono::milliseconds(10));
        else if (!done)
            QThread::msleep(1);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void AccessTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_database = std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("orvanel.sqlite")));
}

std::shared_ptr<Device> AccessTest::newDevice()
{
    auto device = std::make_shared<Device>();
    // The counter gives device-1, device-2 and so on, so devices of one test do not share local
    // storage.
    const QString folder = m_dir.filePath(QStringLiteral("device-%1").arg(++m_devices));
    device->store = std::make_shared<FaultyDocumentStore>(m_database);
    device->local = std::make_shared<kvstore::FileKeyValueStore>(folder);
    device->auth = std::make_shared<auth::SqliteAuthService>(m_dir.filePath(QStringLiteral("orvanel.sqlite")),
                                                             *device->local);
    device->clock = std::make_shared<core::FakeClock>(QDateTime(QDate(2026, 12, 14), QTime(15, 0), Qt::LocalTime));
    return device;
}

auth::AuthUser AccessTest::signUp(Device &device, const QString &email, const QString &displayName)
{
    runTask(device.auth->createUserWithEmailAndPassword(email, password));
    if (!displayName.isEmpty())
        runTask(device.auth->updateDisplayName(displayName));
    return *device.auth->currentUser();
}

void AccessTest::put(const QString &path, const docdb::Map &data)
{
    runTask(m_database->set(path, data));
}

docdb::Map AccessTest::read(const QString &path)
{
    return runTask(m_database->getDocument(path, docdb::Source::Default)).data;
}

bool AccessTest::exists(const QString &path)
{
    return runTask(m_database->getDocument(path, docdb::Source::Default)).exists;
}

} // namespace testsupport
