/*
 * Checks the providers that compare this build with the published release and that start an
 * automatic update, over an SQLite store in a temporary folder. publish() writes the release
 * document, and the providers then read it through the container, whose overrides must be set
 * before the first read. Once a release has been read, a new one needs an invalidate to be seen.
 */
#include "features/general_settings/application/app_update_providers.h"
#include "features/general_settings/application/app_version_providers.h"
#include "features/general_settings/data/app_version_service.h"
#include "features/general_settings/application/io_app_update_platform.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_watcher.h"
#include "support/drain_events.h"
#include "support/run_task.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace general_settings;
using testsupport::runTask;

namespace {

class AppVersionProvidersTest : public ::testing::Test {
protected:
    // Declared before the store so that the folder is removed only after the store using it is
    // gone.
    QTemporaryDir dir;
    std::shared_ptr<docdb::DocumentStore> store =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    state::ProviderContainer container;

    void SetUp() override { container.overrideWithValue(core::documentStoreProvider, store); }
    void publish(const docdb::Map &release) { runTask(store->set(AppVersionService::releaseDocumentPath(), release)); }

    // The status once the release read has ended.
    AppVersionStatus settledStatus()
    {
        // Watches the status while the release read is under way, so the provider stays in use
        // during the wait. The wait uses EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        state::ProviderWatcher watcher(container, currentAppVersionStatusProvider);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !container.read(appReleaseInfoProvider).isLoading(); }, 10'000));
        return container.read(currentAppVersionStatusProvider);
    }
};

TEST_F(AppVersionProvidersTest, ThisBuildIsComparedWithTheReleaseAnUnreadableOneCountsAsNone)
{
    // The build number is given as text and the target fields are absent, so the read ends in an
    // error. The status then shows the same label as when nothing is published.
    publish({{"buildNumber", "43"}});
    const auto unreadable = settledStatus();
    EXPECT_TRUE(container.read(appReleaseInfoProvider).hasError());
    EXPECT_EQ(unreadable.statusLabel(), QStringLiteral("Aucune release globale publiee"));
    EXPECT_EQ(unreadable.currentLabel(), QStringLiteral("1.0.6+43"));

    // Build 44 against this build's 43 makes the update required.
    publish({{"targetVersionName", "1.0.7"}, {"targetBuildNumber", 44}});
    container.invalidate(appReleaseInfoProvider);
    const auto newer = settledStatus();
    EXPECT_TRUE(newer.requiresUpdate());
    EXPECT_EQ(newer.statusLabel(), QStringLiteral("Mise a jour requise"));
}

TEST_F(AppVersionProvidersTest, TheBootstrapTriesANewerReleaseOnce)
{
    QTemporaryDir temp;
    auto clock = std::make_shared<core::FakeClock>();
    UpdateDownloadSettings download;
    download.timers = clock;
    auto service = std::make_shared<AppUpdateService>(std::make_shared<IoAppUpdatePlatform>(IoAppUpdatePlatform::Options{
        .temporaryRoot = temp.path(), .hasher = std::make_shared<StreamingSha256Hasher>(), .download = download}));
    container.overrideWithValue(appUpdateServiceProvider, service);
    // No download link is published, so the attempt ends in an error without touching the network.
    publish({{"targetVersionName", "1.0.7"}, {"targetBuildNumber", 44}});

    int errors = 0;
    // Adds one for each error state, which makes the total the number of failed attempts.
    auto counting = service->watchState().listen([&](const AppUpdateState &s) { errors += s.phase == AppUpdatePhase::error; });
    state::ProviderWatcher bootstrap(container, appAutoUpdateBootstrapProvider);
    state::ProviderWatcher states(container, appUpdateStateProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return container.read(appAutoUpdateBootstrapProvider); }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors == 1; }, 10'000));
    // Makes the bootstrap run again for the same release. The service remembers having tried it,
    // so the error count must stay at 1 once pending events have run.
    container.invalidate(appAutoUpdateBootstrapProvider);
    container.read(appAutoUpdateBootstrapProvider);
    testsupport::drainEvents();
    EXPECT_EQ(errors, 1);
    const auto shown = container.read(appUpdateStateProvider);
    ASSERT_TRUE(shown.hasValue());
    EXPECT_EQ(shown.value().message, QStringLiteral("Aucun lien cloud n'est configure pour cette release."));
}

} // namespace
