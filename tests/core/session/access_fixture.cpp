#include "access_fixture.h"

#include <QCoreApplication>
#include <QThread>

namespace testsupport {

void FaultyDocumentStore::failReads(const QString &path, docdb::Source source, const docdb::CloudError &error,
                                    int times)
{
    m_readFaults[path + QLatin1Char('#') + QString::number(int(source))].append(Fault{error, times});
}

void FaultyDocumentStore::failWrites(const QString &path, const docdb::CloudError &error, int times)
{
    m_writeFaults[path].append(Fault{error, times});
}

int FaultyDocumentStore::readsUnder(const QString &pathPrefix) const
{
    return int(std::count_if(m_readPaths.begin(), m_readPaths.end(),
                             [&pathPrefix](const QString &path) { return path.startsWith(pathPrefix); }));
}

std::optional<docdb::CloudError> FaultyDocumentStore::takeFault(QHash<QString, QList<Fault>> &faults,
                                                                const QString &key)
{
    auto found = faults.find(key);
    if (found == faults.end() || found->isEmpty())
        return std::nullopt;
    Fault &fault = found->first();
    const docdb::CloudError error = fault.error;
    if (--fault.remaining <= 0)
        found->removeFirst();
    return error;
}

QCoro::Task<docdb::DocumentSnapshot> FaultyDocumentStore::getDocument(const QString &path, docdb::Source source)
{
    m_readPaths.append(path);
    if (auto fault = takeFault(m_readFaults, path + QLatin1Char('#') + QString::number(int(source))))
        throw *fault;
    m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
    try {
        auto snapshot = co_await m_inner->getDocument(path, source);
        --m_inFlight;
        co_return snapshot;
    } catch (...) {
        --m_inFlight;
        throw;
    }
}

QCoro::Task<docdb::QuerySnapshot> FaultyDocumentStore::getQuery(const docdb::Query &query, docdb::Source source)
{
    m_readPaths.append(query.collectionPath);
    if (auto fault = takeFault(m_readFaults, query.collectionPath + QLatin1Char('#') + QString::number(int(source))))
        throw *fault;
    co_return co_await m_inner->getQuery(query, source);
}

QCoro::Task<void> FaultyDocumentStore::commit(const QList<docdb::Write> &writes)
{
    for (const auto &write : writes) {
        if (auto fault = takeFault(m_writeFaults, write.path))
            throw *fault;
    }
    co_await m_inner->commit(writes);
}

bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 20000);
}

QString errorText(const std::function<void()> &call)
{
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
