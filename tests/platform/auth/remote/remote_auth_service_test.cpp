#include "support/document_server_process.h"
#include "support/run_task.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/remote/remote_auth_service.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/kvstore/file_key_value_store.h"
#include "tests/support/wait_limit.h"

#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using auth::RemoteAuthService;
using docdb::CloudError;
using docdb::remote::RemoteLink;
using testsupport::runTask;

namespace {

const QString chefEmail = QStringLiteral("chef@bistro.fr");
const QString chefPassword = QStringLiteral("Tr3s-Secret!");
// A reconnection waits for the server with a growing pause; a loaded machine needs its time.
constexpr int reconnectWaitMs = 60000;

template <typename T>
QString failureCode(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const CloudError &error) {
        return error.code();
    }
    return {};
}

// One device: its link to the server, its kept-session box and its account service.
struct Device {
    Device(const QUrl &url, const QString &dataDir)
        : link(std::make_shared<RemoteLink>(docdb::remote::LinkOptions{url, {}})),
          localStore(std::make_unique<kvstore::FileKeyValueStore>(dataDir)),
          auth(std::make_unique<RemoteAuthService>(link, *localStore))
    {
    }
    ~Device()
    {
        auth.reset();
        localStore.reset();
    }

    QString keptSecret()
    {
        auto opening = localStore->openBox(RemoteAuthService::sessionBoxName);
        const std::shared_ptr<kvstore::Box> box = runTask(std::move(opening));
        return box->get(QStringLiteral("refresh_secret")).toString();
    }

    std::shared_ptr<RemoteLink> link;
    std::unique_ptr<kvstore::FileKeyValueStore> localStore;
    std::unique_ptr<RemoteAuthService> auth;
};

// Accounts on a real document server with its real account tables. Devices talk to a
// second server process on the same database, which can stop and come back on its port.
class RemoteAuthTest : public ::testing::Test {
protected:
    using Server = testsupport::DocumentServerProcess;

    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        owner.emplace();
        serving.emplace(servingOptions(QStringLiteral("127.0.0.1:0")));
        url = serving->url();
    }

    Server::Options servingOptions(const QString &listen) const
    {
        Server::Options options;
        options.sameDatabaseAs = &*owner;
        options.extraArguments = {QStringLiteral("--listen"), listen};
        return options;
    }

    std::unique_ptr<Device> device(const QTemporaryDir &dir) { return std::make_unique<Device>(url, dir.path()); }

    void stopServer() { serving.reset(); }
    // The server comes back on the same address.
    void startServer()
    {
        serving.emplace(servingOptions(QStringLiteral("127.0.0.1:%1").arg(url.port())));
    }
    // Every connection breaks, and the devices find the server again.
    void restartServer()
    {
        stopServer();
        startServer();
    }

    std::optional<Server> owner;
    std::optional<Server> serving;
    QUrl url;
    QTemporaryDir firstDir;
    QTemporaryDir secondDir;
};

TEST_F(RemoteAuthTest, AccountsAreCreatedSignedInAndKeptAcrossARestartOfTheDevice)
{
    auto first = device(firstDir);
    EXPECT_EQ(failureCode(first->auth->createUserWithEmailAndPassword(chefEmail, QStringLiteral("abc"))),
              auth::codes::weakPassword);
    QSignalSpy userChanges(first->auth.get(), &auth::AuthService::userChanged);
    const auth::AuthUser created =
        runTask(first->auth->createUserWithEmailAndPassword(QStringLiteral("  Chef@Bistro.FR "), chefPassword));
    EXPECT_EQ(created.email, chefEmail);
    EXPECT_EQ(created.providerIds, QStringList{QStringLiteral("password")});
    EXPECT_EQ(userChanges.count(), 1);
    EXPECT_EQ(failureCode(first->auth->createUserWithEmailAndPassword(chefEmail, chefPassword)),
              auth::codes::emailAlreadyInUse);

    runTask(first->auth->signOut());
    EXPECT_FALSE(first->auth->currentUser());
    // A wrong password and an unknown address answer alike.
    EXPECT_EQ(failureCode(first->auth->signInWithEmailAndPassword(chefEmail, QStringLiteral("Tr3s-Secret?"))),
              auth::codes::invalidCredential);
    EXPECT_EQ(failureCode(first->auth->signInWithEmailAndPassword(QStringLiteral("nobody@bistro.fr"), chefPassword)),
              auth::codes::invalidCredential);
    EXPECT_EQ(runTask(first->auth->signInWithEmailAndPassword(chefEmail, chefPassword)).uid, created.uid);
    runTask(first->auth->updateDisplayName(QStringLiteral("Chef Léa")));
    EXPECT_EQ(first->auth->currentUser()->displayName, QStringLiteral("Chef Léa"));
    // This server has no mail relay: an address check and a reset say so rather than answering sent.
    EXPECT_EQ(failureCode(first->auth->sendEmailVerification()), auth::codes::mailNotConfigured);
    EXPECT_EQ(failureCode(first->auth->sendPasswordResetEmail(QStringLiteral("nobody@bistro.fr"))),
              auth::codes::mailNotConfigured);
    // Devices never read the mail requests.
    EXPECT_EQ(failureCode(first->auth->readOutbox()), auth::codes::internal);

    // The program starts again: a new link and service on the same data folder.
    first.reset();
    auto again = device(firstDir);
    QSignalSpy restored(again->auth.get(), &auth::AuthService::idTokenChanged);
    runTask(again->auth->restoreSession());
    ASSERT_TRUE(again->auth->currentUser());
    EXPECT_EQ(restored.count(), 1);
    EXPECT_EQ(again->auth->currentUser()->uid, created.uid);
    EXPECT_EQ(again->auth->currentUser()->displayName, QStringLiteral("Chef Léa"));
    runTask(again->auth->reload());
    EXPECT_EQ(again->auth->currentUser()->email, chefEmail);
}

TEST_F(RemoteAuthTest, TheServersLockReachesTheLoginPageWithItsOwnCode)
{
    auto first = device(firstDir);
    runTask(first->auth->createUserWithEmailAndPassword(chefEmail, chefPassword));
    runTask(first->auth->signOut());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(failureCode(first->auth->signInWithEmailAndPassword(chefEmail, QStringLiteral("mauvais"))),
                  auth::codes::invalidCredential);
    // Another device, with the right password, is refused too.
    auto other = device(secondDir);
    EXPECT_EQ(failureCode(other->auth->signInWithEmailAndPassword(chefEmail, chefPassword)),
              auth::codes::tooManyRequests);
    EXPECT_FALSE(other->auth->currentUser());
}

TEST_F(RemoteAuthTest, SigningOutEndsTheSessionOnTheServer)
{
    auto first = device(firstDir);
    runTask(first->auth->createUserWithEmailAndPassword(chefEmail, chefPassword));
    const QString secret = first->keptSecret();
    ASSERT_FALSE(secret.isEmpty());
    runTask(first->auth->signOut());
    EXPECT_TRUE(first->keptSecret().isEmpty());

    // Someone who copied the secret before cannot bring the session back.
    auto other = device(secondDir);
    try {
        runTask(other->link->call(QStringLiteral("resume"), QCborMap{{QStringLiteral("secret"), secret}}));
        FAIL() << "the session outlived its sign-out";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.tag(), auth::authErrorTag);
    }
    auto restarted = device(firstDir);
    runTask(restarted->auth->restoreSession());
    EXPECT_FALSE(restarted->auth->currentUser());
}

TEST_F(RemoteAuthTest, AfterAServerRestartTheLinkActsForTheAccountAgainByItself)
{
    auto first = device(firstDir);
    const auth::AuthUser created = runTask(first->auth->createUserWithEmailAndPassword(chefEmail, chefPassword));
    QSignalSpy reconnected(first->link.get(), &RemoteLink::connected);
    QSignalSpy userChanges(first->auth.get(), &auth::AuthService::userChanged);
    restartServer();
    ASSERT_TRUE(reconnected.wait(reconnectWaitMs));
    // These need an account bound to the connection: the link resumed it, the service did nothing.
    runTask(first->auth->updateDisplayName(QStringLiteral("Chef Léa")));
    runTask(first->auth->reload());
    ASSERT_TRUE(first->auth->currentUser());
    EXPECT_EQ(first->auth->currentUser()->uid, created.uid);
    EXPECT_EQ(first->auth->currentUser()->displayName, QStringLiteral("Chef Léa"));
    EXPECT_EQ(userChanges.count(), 1);
}

TEST_F(RemoteAuthTest, ASessionEndedElsewhereSignsTheDeviceOutAtOnceOrWhenItReconnects)
{
    // Connected, the device is told at once; away meanwhile, its resume is refused on its return.
    for (const bool away : {false, true}) {
        SCOPED_TRACE(away ? "away" : "connected");
        QTemporaryDir firstData;
        QTemporaryDir otherData;
        auto first = device(firstData);
        runTask(first->auth->createUserWithEmailAndPassword(away ? QStringLiteral("loin@bistro.fr") : chefEmail, chefPassword));
        QSignalSpy refused(first->link.get(), &RemoteLink::sessionRefused);
        QSignalSpy signedOut(first->auth.get(), &auth::AuthService::idTokenChanged);
        if (away)
            stopServer();
        // Ended through the other server on the same database.
        auto other = std::make_unique<Device>(owner->url(), otherData.path());
        runTask(other->link->call(QStringLiteral("resume"), QCborMap{{QStringLiteral("secret"), first->keptSecret()}}));
        runTask(other->link->call(QStringLiteral("signOut")));
        if (away)
            startServer();
        ASSERT_TRUE(signedOut.wait(reconnectWaitMs));
        // Heard by the spy in the same emission as by the service.
        EXPECT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, testsupport::kWaitLimitMs));
        EXPECT_FALSE(first->auth->currentUser());
        EXPECT_FALSE(first->auth->endedSessionNotice().isEmpty());
        // The kept session is forgotten too: the next start is signed out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return first->keptSecret().isEmpty(); }, testsupport::kWaitLimitMs));
        first.reset();
        auto restarted = device(firstData);
        runTask(restarted->auth->restoreSession());
        EXPECT_FALSE(restarted->auth->currentUser());
    }
}

TEST_F(RemoteAuthTest, AStartWithoutTheServerSignsTheKeptAccountInAndTheLinkResumesItLater)
{
    const QString uid = [&] {
        auto first = device(firstDir);
        const QString created = runTask(first->auth->createUserWithEmailAndPassword(chefEmail, chefPassword)).uid;
        runTask(first->auth->updateDisplayName(QStringLiteral("Chef Léa")));
        return created;
    }();
    stopServer();
    auto offline = device(firstDir);
    runTask(offline->auth->restoreSession());
    ASSERT_TRUE(offline->auth->currentUser());
    EXPECT_EQ(offline->auth->currentUser()->uid, uid);
    EXPECT_EQ(offline->auth->currentUser()->displayName, QStringLiteral("Chef Léa"));
    EXPECT_EQ(offline->auth->currentUser()->email, chefEmail);

    QSignalSpy reconnected(offline->link.get(), &RemoteLink::connected);
    startServer();
    ASSERT_TRUE(reconnected.wait(reconnectWaitMs));
    // Needs the account bound to the connection: the link resumed the kept session.
    runTask(offline->auth->reload());
    EXPECT_EQ(offline->auth->currentUser()->uid, uid);
}

TEST_F(RemoteAuthTest, AStartWithoutTheServerAndWithoutAKnownAccountStaysSignedOutButKeepsTheSession)
{
    auto first = device(firstDir);
    runTask(first->auth->createUserWithEmailAndPassword(chefEmail, chefPassword));
    const QString secret = first->keptSecret();
    first.reset();
    // As an older version kept it: the session without the account.
    {
        kvstore::FileKeyValueStore store(firstDir.path());
        const std::shared_ptr<kvstore::Box> box = runTask(store.openBox(RemoteAuthService::sessionBoxName));
        runTask(box->remove(QStringLiteral("account")));
    }
    stopServer();
    auto offline = device(firstDir);
    EXPECT_EQ(failureCode(offline->auth->restoreSession()), QStringLiteral("network-request-failed"));
    EXPECT_FALSE(offline->auth->currentUser());
    EXPECT_EQ(offline->keptSecret(), secret);
}

TEST(RemoteAuthOffline, AnUnreachableServerIsANetworkError)
{
    QTemporaryDir dir;
    // Nothing listens on port 1.
    Device device(QUrl(QStringLiteral("ws://127.0.0.1:1")), dir.path());
    EXPECT_EQ(failureCode(device.auth->signInWithEmailAndPassword(chefEmail, chefPassword)),
              QStringLiteral("network-request-failed"));
    EXPECT_FALSE(device.auth->currentUser());
}

} // namespace
