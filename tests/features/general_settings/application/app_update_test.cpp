/*
 * Runs the update service and its platform against a local HTTPS server, then judges each attempt
 * by the final message, the files left and the requests received. release() describes what is
 * published, platform() joins the server's TLS settings, the fake-clock timers and a temporary
 * folder, and attempt() runs one installation to its end. Even a verified package ends in the
 * error phase, because the platform used here cannot install, so it is the message that tells how
 * far an attempt got. Network waits use real time, while download timeouts move only with the fake
 * clock.
 */
#include "features/general_settings/application/app_update_service.h"
#include "features/general_settings/application/io_app_update_platform.h"
#include "features/general_settings/application/update_folder.h"

#include "local_https_server.h"

#include "support/fake_clock.h"
#include "support/drain_events.h"
#include "support/run_task.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace general_settings;
using generalsettingstest::Answer;
using generalsettingstest::LocalHttpsServer;
using testsupport::runTask;

namespace {

// 22 bytes repeated 200 times, 4400 in all; the size cases below publish one byte more or one byte
// less.
const QByteArray package = QByteArray("orvanel package bytes ").repeated(200);

// The test's clock, telling the delay of the last timer started on it.
class TimersOnClock final : public core::TimerFactory {
public:
    explicit TimersOnClock(std::shared_ptr<core::FakeClock> clock) : m_clock(std::move(clock)) {}

    core::Timer singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        // Recorded before forwarding, so a test can tell which kind of timer was started last by
        // its delay.
        lastDelay = delay;
        return m_clock->singleShot(delay, std::move(callback));
    }
    core::Timer periodic(std::chrono::milliseconds interval, std::function<void()> callback) override
    {
        lastDelay = interval;
        return m_clock->periodic(interval, std::move(callback));
    }

    // Stays negative until a first timer is started, so it cannot be mistaken for a real delay.
    std::chrono::milliseconds lastDelay{-1};

private:
    std::shared_ptr<core::FakeClock> m_clock;
};

QString sha256Of(const QByteArray &bytes)
{
    // toHex gives lower-case digits; the upper-case variant is made by the test that needs it.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class AppUpdateTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    LocalHttpsServer server;
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>();
    std::shared_ptr<TimersOnClock> timers = std::make_shared<TimersOnClock>(clock);
    // Taken from the default settings, which platform() leaves unchanged, so the stall test
    // follows the default if it moves.
    const std::chrono::milliseconds idle = UpdateDownloadSettings().idleTimeout;

    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    // Each call builds a new platform over the same temporary folder, so files left by one attempt
    // are visible to the next. Only the hasher varies between tests.
    std::shared_ptr<IoAppUpdatePlatform> platform(std::shared_ptr<Sha256Hasher> hasher = std::make_shared<StreamingSha256Hasher>())
    {
        UpdateDownloadSettings download;
        download.tls = server.clientConfiguration();
        download.timers = timers;
        return std::make_shared<IoAppUpdatePlatform>(IoAppUpdatePlatform::Options{
            .temporaryRoot = temp.path(), .hasher = std::move(hasher), .download = download});
    }

    // Has to match the folder the platform creates under temporaryRoot. With another name
    // filesLeft() would list a folder that does not exist, return nothing, and make the "no file"
    // checks pass for no reason.
    QString updatesFolder() const { return temp.filePath(QStringLiteral("orvanel_updates")); }
    QStringList filesLeft() const
    {
        // Hidden files are included so that a partial download under a dotted name would be
        // noticed too.
        return QDir(updatesFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // An empty optional means that the release publishes no hash or no size, which differs from
    // publishing a wrong one.
    static AppReleaseInfo release(QUrl url, std::optional<QString> sha256, std::optional<qint64> fileSize = std::nullopt)
    {
        return AppReleaseInfo{.versionName = QStringLiteral("1.0.7"),
                              .buildNumber = 44,
                              .downloadUrl = url.toString(),
                              .sha256 = std::move(sha256),
                              .fileSize = fileSize};
    }

    // The state after one attempt of a fresh service.
    AppUpdateState attempt(const AppReleaseInfo &published, std::shared_ptr<AppUpdatePlatform> on)
    {
        // Calls installRelease and not maybeAutoInstall, which skips a release it has already
        // tried.
        auto service = std::make_shared<AppUpdateService>(std::move(on));
        runTask(service->installRelease(published));
        return service->state();
    }
};

TEST_F(AppUpdateTest, AVerifiedPackageReachesTheInstallStepOthersAreRejectedAndDeleted)
{
    server.answers[QStringLiteral("/a.apk")] = Answer{.body = package};
    const QUrl url = server.url(QStringLiteral("/a.apk"));
    // The first hash is correct but in upper case with spaces around it, so the comparison must
    // ignore both. Its message comes from the install step, which proves that verification passed,
    // and the package stays on disk.
    const struct {
        std::optional<QString> sha256;
        QString message;
        QStringList files;
    } cases[] = {
        {QStringLiteral(" ") + sha256Of(package).toUpper() + QStringLiteral(" "),
         QStringLiteral("Installation APK non disponible sur cette plateforme."), {QStringLiteral("release_1.0.7_44.apk")}},
        {sha256Of("autre chose"), QStringLiteral("Hash APK invalide. La release a ete rejetee."), {}},
        {std::nullopt, QStringLiteral("Hash APK manquant. La release a ete rejetee."), {}},
    };
    for (const auto &c : cases) {
        const AppUpdateState state = attempt(release(url, c.sha256, package.size()), platform());
        EXPECT_EQ(state.phase, AppUpdatePhase::error);
        EXPECT_EQ(state.message, c.message);
        // The cases share one folder and one file name, so the empty lists of the two later cases
        // also show that the package kept by the first is gone.
        EXPECT_EQ(filesLeft(), c.files);
    }
    // lstat does not follow a symbolic link, so the mode read is that of the folder itself. The
    // mask keeps the permission bits, and 0700 leaves access to the owner alone.
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(updatesFolder()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(AppUpdateTest, FailedDownloadsLeaveNoFile)
{
    server.answers[QStringLiteral("/short.apk")] = Answer{.body = package};
    server.answers[QStringLiteral("/endless.apk")] = Answer{.body = QByteArray(4096, 'x'), .endless = true};
    server.answers[QStringLiteral("/long.apk")] = Answer{.body = package};
    // The correct hash is published in each case, so a refusal of the complete body cannot come
    // from the hash.
    const QString sha = sha256Of(package);
    // The first path has no registered answer. The short case expects 4401 bytes, receives all
    // 4400 and fails the size check after the download. The long case expects 4399, and the
    // endless one 100000; a body that passes its published size ends with the download message,
    // not the size message.
    const struct {
        QString path;
        std::optional<qint64> fileSize;
        QString message;
    } cases[] = {
        {QStringLiteral("/absent.apk"), std::nullopt, QStringLiteral("Impossible de telecharger l'APK cible.")},
        {QStringLiteral("/short.apk"), package.size() + 1, QStringLiteral("Taille APK inattendue. Verification de la release echouee.")},
        {QStringLiteral("/long.apk"), package.size() - 1, QStringLiteral("Impossible de telecharger l'APK cible.")},
        {QStringLiteral("/endless.apk"), 100'000, QStringLiteral("Impossible de telecharger l'APK cible.")},
    };
    for (const auto &c : cases) {
        const AppUpdateState state = attempt(release(server.url(c.path), sha, c.fileSize), platform());
        EXPECT_EQ(state.message, c.message) << c.path.toStdString();
        EXPECT_EQ(filesLeft(), QStringList()) << c.path.toStdString();
    }
}

TEST_F(AppUpdateTest, AStalledBodyEndsWhenTheIdleTimerFires)
{
    // Sends 100 of the 4400 declared bytes and then goes silent, so the client keeps waiting for
    // the rest.
    server.answers[QStringLiteral("/stall.apk")] =
        Answer{.body = package.left(100), .declaredLength = package.size(), .stallAfterBody = true};
    auto service = std::make_shared<AppUpdateService>(platform());
    bool done = false;
    const auto published = release(server.url(QStringLiteral("/stall.apk")), sha256Of(package));
    // A coroutine lambda reaches its captures through the lambda object, so it is kept in a named
    // variable for as long as the task runs. Calling a temporary lambda would leave `done` and
    // `service` unreachable once it resumes.
    auto attempt = [&]() -> QCoro::Task<void> {
        auto installing = service->installRelease(published);
        co_await installing;
        done = true;
    };
    auto running = attempt();
    // Shows only that the server has sent something; the client may not have read it yet, hence
    // the second wait on the timers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.bodyBytesSent > 0; }, 10'000));
    // The head is read once the idle timer runs alone: the connect and head timers are gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return timers->lastDelay == idle && clock->pendingTimers() == 1; }, 10'000));
    // Letting pending events run without moving the clock must change nothing: the download is
    // still open and its idle timer still pending.
    testsupport::drainEvents();
    EXPECT_FALSE(done);
    EXPECT_EQ(clock->pendingTimers(), 1);
    // Goes past the idle timeout at once, without a real wait of a minute.
    clock->advance(std::chrono::seconds(61));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10'000));
    EXPECT_EQ(service->state().message, QStringLiteral("Impossible de telecharger l'APK cible."));
    EXPECT_EQ(filesLeft(), QStringList());
}

TEST_F(AppUpdateTest, OnlyHttpsIsFetchedAndRedirectsStayOnHttps)
{
    // A plain TCP listener on a port chosen by the system. It counts connections, so even an
    // attempt that never sends a request would be noticed.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    int plainConnections = 0;
    QObject::connect(&plain, &QTcpServer::newConnection, [&] { ++plainConnections; });
    const QByteArray plainUrl = "http://127.0.0.1:" + QByteArray::number(plain.serverPort()) + "/a.apk";
    // The redirect itself is served over HTTPS; only its target is plain HTTP.
    server.answers[QStringLiteral("/moved.apk")] = Answer{.status = 302, .location = plainUrl};
    const QUrl links[] = {QUrl(QString::fromLatin1(plainUrl)), QUrl(QStringLiteral("file:///etc/passwd")),
                          server.url(QStringLiteral("/moved.apk"))};
    for (const QUrl &link : links) {
        const AppUpdateState state = attempt(release(link, sha256Of(package)), platform());
        EXPECT_EQ(state.message, QStringLiteral("Impossible de telecharger l'APK cible.")) << link.toString().toStdString();
    }
    // A connection is reported through the event loop, so pending events are run before the count
    // is trusted to be zero.
    testsupport::drainEvents();
    EXPECT_EQ(plainConnections, 0);
    // Only the redirecting link reaches the HTTPS server, and it does so once; the other two are
    // refused on their scheme.
    EXPECT_EQ(server.requests, QStringList{QStringLiteral("/moved.apk")});
    EXPECT_EQ(filesLeft(), QStringList());
}

TEST_F(AppUpdateTest, TheDesktopHashSeamFailsNamingItsMethodAndChannel)
{
    // The release publishes no hash, yet the error is the hasher's and not "Hash APK manquant":
    // the file is hashed before the published hash is looked at.
    server.answers[QStringLiteral("/a.apk")] = Answer{.body = package};
    const AppUpdateState state = attempt(release(server.url(QStringLiteral("/a.apk")), std::nullopt),
                                         platform(std::make_shared<UnansweredChannelSha256Hasher>()));
    EXPECT_EQ(state.phase, AppUpdatePhase::error);
    // The message is optional, so it must be present before the lines below dereference it.
    ASSERT_TRUE(state.message);
    EXPECT_TRUE(state.message->contains(QStringLiteral("sha256File")));
    EXPECT_TRUE(state.message->contains(QStringLiteral("orvanel_pos/app_update")));
}

TEST_F(AppUpdateTest, OneReleaseIsTriedOncePerRun)
{
    server.answers[QStringLiteral("/a.apk")] = Answer{.body = package};
    auto service = std::make_shared<AppUpdateService>(platform());
    QList<AppUpdateState> seen;
    auto watching = service->watchState().listen([&](const AppUpdateState &s) { seen << s; });
    const auto published = release(server.url(QStringLiteral("/a.apk")), sha256Of(package));
    // The second call starts while the first is still under way, and a third follows after the
    // failure. One request in total shows that both repeats are turned away.
    auto first = service->maybeAutoInstall(published);
    auto second = service->maybeAutoInstall(published);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->state().phase == AppUpdatePhase::error; }, 10'000));
    runTask(service->maybeAutoInstall(published));
    EXPECT_EQ(server.requests, QStringList{QStringLiteral("/a.apk")});
    // Guards the indexes below. They count from the end so that states reported before the
    // download do not matter.
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.at(seen.size() - 3).message, QStringLiteral("Telechargement de 1.0.7+44..."));
    EXPECT_EQ(seen.at(seen.size() - 2).message, QStringLiteral("Lancement de l'installation de 1.0.7+44..."));
    EXPECT_EQ(seen.last().message, QStringLiteral("Installation APK non disponible sur cette plateforme."));
}

TEST_F(AppUpdateTest, ALinkMissingOrUnparsableEndsTheAttemptWithoutARequest)
{
    auto service = std::make_shared<AppUpdateService>(platform());
    AppReleaseInfo noLink{.versionName = QStringLiteral("1.0.7"), .buildNumber = 44};
    runTask(service->maybeAutoInstall(noLink));
    EXPECT_EQ(service->state().message, QStringLiteral("Aucun lien cloud n'est configure pour cette release."));
    // The same version and build, now with a link: the former message stays, so a release counts
    // as tried even when its attempt ended for lack of a link.
    noLink.downloadUrl = QStringLiteral("https://exemple.fr/a.apk");
    runTask(service->maybeAutoInstall(noLink));
    EXPECT_EQ(service->state().message, QStringLiteral("Aucun lien cloud n'est configure pour cette release."));

    // A new version and build are needed here, or the attempt would be skipped as already made.
    // The link is present but invalid, so its error must differ from the missing-link message.
    AppReleaseInfo unparsable{.versionName = QStringLiteral("1.0.8"), .buildNumber = 45, .downloadUrl = QStringLiteral("https://exe mple.fr/%zz")};
    runTask(service->maybeAutoInstall(unparsable));
    EXPECT_EQ(service->state().phase, AppUpdatePhase::error);
    EXPECT_NE(service->state().message, QStringLiteral("Aucun lien cloud n'est configure pour cette release."));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(AppUpdateTest, TheUpdateFolderIsRefusedWhenNotOurOwn)
{
    // The plus sign, the space, the slash and the accented letter each become an underscore, so a
    // version name cannot add a folder level to the path.
    EXPECT_EQ(updatePackageFileName(QStringLiteral("1.0.7+44 beta/é")), QStringLiteral("release_1.0.7_44_beta__.apk"));
    QTemporaryDir elsewhere;
    // Puts a symbolic link where the update folder should be, before the platform first looks
    // there.
    ASSERT_TRUE(QFile::link(elsewhere.path(), updatesFolder()));
    server.answers[QStringLiteral("/a.apk")] = Answer{.body = package};
    const AppUpdateState state = attempt(release(server.url(QStringLiteral("/a.apk")), sha256Of(package)), platform());
    EXPECT_EQ(state.phase, AppUpdatePhase::error);
    EXPECT_TRUE(state.message->startsWith(QStringLiteral("Dossier de mise a jour refuse")));
    // The folder is checked before the download: no request leaves, and nothing is written through
    // the link into its target.
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

} // namespace
