/*
 * Checks how two stores create, keep and read back their device ids, over real files in a
 * temporary folder. The coroutines are run to their end one request at a time, except where two
 * requests must overlap. Many requests go to a fresh id store, so nothing remembered inside an
 * earlier one can give the answer. A wrapper that refuses its first openings shows that a failure
 * is not remembered either.
 */
#include "core/device/local_device_id_store.h"
#include "core/device/user_device_identity_store.h"

#include "platform/kvstore/file_key_value_store.h"
#include "support/run_task.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace core;
using testsupport::runTask;

namespace {

// The real file store; the first `failures` openings fail as an unreadable box would.
class FlakyStore final : public kvstore::KeyValueStore {
public:
    FlakyStore(QString folder, int failures)
        : m_inner(std::make_shared<kvstore::FileKeyValueStore>(std::move(folder))), m_failures(failures)
    {
    }
    QCoro::Task<std::shared_ptr<kvstore::Box>> openBox(QString name) override
    {
        // Counted before the failure is thrown, so refused openings are part of the total.
        ++opens;
        if (m_failures > 0) {
            --m_failures;
            throw kvstore::StoreError(QStringLiteral("Boite illisible : ") + name);
        }
        co_return co_await m_inner->openBox(name);
    }
    QCoro::Task<void> deleteBox(QString name) override
    {
        co_await m_inner->deleteBox(name);
    }
    int opens = 0;

private:
    std::shared_ptr<kvstore::KeyValueStore> m_inner;
    int m_failures;
};

bool isV4Uuid(const QString &id)
{
    // QUuid also reads the form in braces, which is 38 characters long, so the length and the case
    // are checked on the text itself. The version must be 4, the random kind.
    const QUuid uuid(id);
    return id.size() == 36 && id == id.toLower() && !uuid.isNull() && uuid.version() == QUuid::Random;
}

class DeviceIdentityStoresTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above files,
    // which needs its path.
    std::shared_ptr<kvstore::FileKeyValueStore> files = std::make_shared<kvstore::FileKeyValueStore>(dir.path());

    void store(const QString &box, const QVariant &value)
    {
        // The inner runTask opens the box and the outer one completes the write. The value goes in
        // directly, past the id stores and whatever checks they make.
        runTask(runTask(files->openBox(box))->put(QStringLiteral("device_id"), value));
    }
};

} // namespace

TEST_F(DeviceIdentityStoresTest, FirstRequestCreatesTheIdAndEveryLaterOneYieldsIt)
{
    const QString local = runTask(LocalDeviceIdStore(files).getOrCreateDeviceId());
    const QString user = runTask(UserDeviceIdentityStore(files).getOrCreateDeviceId());
    EXPECT_TRUE(isV4Uuid(local)) << local.toStdString();
    EXPECT_TRUE(isV4Uuid(user)) << user.toStdString();
    EXPECT_NE(local, user);

    // A restart: a new store over the same folder.
    const auto restarted = std::make_shared<kvstore::FileKeyValueStore>(dir.path());
    EXPECT_EQ(runTask(LocalDeviceIdStore(restarted).getOrCreateDeviceId()), local);
    EXPECT_EQ(runTask(UserDeviceIdentityStore(restarted).getOrCreateDeviceId()), user);
}

TEST_F(DeviceIdentityStoresTest, ConcurrentFirstRequestsShareOneCreation)
{
    LocalDeviceIdStore local(files);
    // Opened through the same file store that the id store uses, so the write made by that store
    // is counted here.
    const auto box = runTask(files->openBox(LocalDeviceIdStore::boxName));
    int writes = 0;
    QObject::connect(box.get(), &kvstore::Box::changed, [&writes] { ++writes; });

    auto first = local.getOrCreateDeviceId();
    // Asked for before the first request is awaited. Two separate creations would show as two
    // writes or as two different ids.
    auto second = local.getOrCreateDeviceId();
    const QString a = runTask(std::move(first));
    const QString b = runTask(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(runTask(local.getOrCreateDeviceId()), a);
    // The later request is answered without writing again.
    EXPECT_EQ(writes, 1);
}

TEST_F(DeviceIdentityStoresTest, BlankValuesAreReplacedAndPaddedOnesKept)
{
    // A value made only of spaces counts as no id, and both stores replace it with a new one.
    store(LocalDeviceIdStore::boxName, "   ");
    store(UserDeviceIdentityStore::boxName, "   ");
    EXPECT_TRUE(isV4Uuid(runTask(LocalDeviceIdStore(files).getOrCreateDeviceId())));
    EXPECT_TRUE(isV4Uuid(runTask(UserDeviceIdentityStore(files).getOrCreateDeviceId())));

    store(LocalDeviceIdStore::boxName, "  abc  ");
    store(UserDeviceIdentityStore::boxName, "  abc  ");
    // Neither store makes a new id for a padded value, but they answer differently: the local one
    // gives the text as stored, the user one gives it trimmed.
    EXPECT_EQ(runTask(LocalDeviceIdStore(files).getOrCreateDeviceId()), "  abc  ");
    EXPECT_EQ(runTask(UserDeviceIdentityStore(files).getOrCreateDeviceId()), "abc");
}

TEST_F(DeviceIdentityStoresTest, AFailedOpenIsTriedAgainByTheNextRequest)
{
    // Two failures, one for the first request of each store. The second requests then succeed,
    // which makes the 4 openings checked at the end.
    const auto flaky = std::make_shared<FlakyStore>(dir.path(), 2);
    LocalDeviceIdStore local(flaky);
    UserDeviceIdentityStore user(flaky, [] { return QStringLiteral("generated-id"); });
    EXPECT_THROW(runTask(local.getOrCreateDeviceId()), kvstore::StoreError);
    EXPECT_THROW(runTask(user.getOrCreateDeviceId()), kvstore::StoreError);
    EXPECT_FALSE(runTask(local.getOrCreateDeviceId()).isEmpty());
    EXPECT_EQ(runTask(user.getOrCreateDeviceId()), "generated-id");
    EXPECT_EQ(flaky->opens, 4);
}

TEST_F(DeviceIdentityStoresTest, TheTwoIdsAreIndependent)
{
    const QString local = runTask(LocalDeviceIdStore(files).getOrCreateDeviceId());
    const QString user = runTask(UserDeviceIdentityStore(files).getOrCreateDeviceId());
    // Empties the box of the user identity only. The next request there has to create an id, while
    // the local one must stay as it was.
    runTask(runTask(files->openBox(UserDeviceIdentityStore::boxName))->clear());

    const QString newUser = runTask(UserDeviceIdentityStore(files).getOrCreateDeviceId());
    EXPECT_NE(newUser, user);
    EXPECT_EQ(runTask(LocalDeviceIdStore(files).getOrCreateDeviceId()), local);
}

TEST_F(DeviceIdentityStoresTest, RepeatedRequestsOnOneStoreKeepAnsweringTheSameId)
{
    // The same two objects answer each request here, so what they keep between calls is put to the
    // test as well.
    LocalDeviceIdStore local(files);
    UserDeviceIdentityStore user(files);
    const QString firstLocal = runTask(local.getOrCreateDeviceId());
    const QString firstUser = runTask(user.getOrCreateDeviceId());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runTask(local.getOrCreateDeviceId()), firstLocal) << i;
        EXPECT_EQ(runTask(user.getOrCreateDeviceId()), firstUser) << i;
    }
}
