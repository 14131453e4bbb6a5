/*
 * Builds the device services through a provider container and checks how they are wired together.
 * The stores and the clock are replaced by ones the test controls, with files in a temporary
 * folder. Reading the service providers must open no box; taking a lease then opens two, in a
 * fixed order, and writes a document that is read back from the database.
 */
#include "core/device/device_providers.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;
using testsupport::runTask;

namespace {

// Counts the boxes asked of the real file store.
class CountingStore final : public kvstore::KeyValueStore {
public:
    explicit CountingStore(const QString &folder) : m_inner(std::make_shared<kvstore::FileKeyValueStore>(folder)) {}
    QCoro::Task<std::shared_ptr<kvstore::Box>> openBox(QString name) override
    {
        // The names are kept in the order of the requests, which lets the test check the order as
        // well as the number of openings.
        opened << name;
        co_return co_await m_inner->openBox(name);
    }
    QCoro::Task<void> deleteBox(QString name) override
    {
        co_await m_inner->deleteBox(name);
    }
    QStringList opened;

private:
    std::shared_ptr<kvstore::KeyValueStore> m_inner;
};

} // namespace

TEST(DeviceProviders, BoxesOpenOnFirstUseAndTheLeaseUsesTheIdentityBox)
{
    QTemporaryDir dir;
    auto boxes = std::make_shared<CountingStore>(dir.filePath(QStringLiteral("boxes")));
    state::ProviderContainer container;
    // The overrides come before the first read, so the services built below receive these stores.
    container.overrideWithValue(keyValueStoreProvider, std::shared_ptr<kvstore::KeyValueStore>(boxes));
    container.overrideWithValue(documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(
                                                           std::make_shared<docdb::SqliteDocumentStore>(
                                                               dir.filePath(QStringLiteral("store.sqlite")))));
    container.overrideWithValue(clockProvider, std::shared_ptr<const Clock>(std::make_shared<FakeClock>()));

    const auto local = container.read(localDeviceIdStoreProvider);
    const auto service = container.read(userDeviceSessionServiceProvider);
    EXPECT_EQ(container.read(localDeviceIdStoreProvider), local) << "one store for the life of the application";
    // Both objects exist by now, yet neither has asked for a box.
    EXPECT_TRUE(boxes->opened.isEmpty());

    AppSession session;
    session.uid = QStringLiteral("u1");
    // The restaurant and the user id make up the path of the lease document read at the end.
    session.activeRestaurantId = QStringLiteral("r1");
    const auto result = runTask(service->acquire(session));
    EXPECT_EQ(result.decision, UserDeviceSessionDecision::allowed);
    // The lease is taken with the identity box's id; its device is named by the installation id,
    // as the version page and the tickets' audit name it.
    EXPECT_EQ(boxes->opened, (QStringList{UserDeviceIdentityStore::boxName, LocalDeviceIdStore::boxName}));
    // Asked for only after the check of the opened boxes, since this request may itself add to
    // that list.
    EXPECT_EQ(runTask(container.read(userDeviceIdentityStoreProvider)->getOrCreateDeviceId()), result.deviceId);
    const QString installation = runTask(local->getOrCreateDeviceId());
    const auto lease = runTask(container.read(documentStoreProvider)
                                   ->getDocument(QStringLiteral("restaurants/r1/user_device_sessions/u1")));
    // The label ends with the first six characters of the installation id: one that starts with
    // 3f2a9c1b gives "Appareil 3f2a9c".
    EXPECT_EQ(lease.data.value(QStringLiteral("deviceLabel")).toText(), QStringLiteral("Appareil ") + installation.left(6));
}
