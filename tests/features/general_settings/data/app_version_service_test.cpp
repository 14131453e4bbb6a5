/*
 * Runs the version service over an SQLite document store wrapped in one that fails chosen reads.
 * Releases are published straight into the inner store, while the service sees only the wrapper,
 * so a failure can be set for the server read and the cache read separately. The cases settle
 * which errors mean that no release is known and which must reach the caller.
 */
#include "features/general_settings/data/app_version_service.h"

#include "tests/support/faulty_document_store.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using general_settings::AppVersionService;
using testsupport::runTask;

namespace {

class AppVersionServiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The order of these members matters: the file lies in dir, store wraps real and service takes
    // store, and members are initialised in the order of declaration.
    std::shared_ptr<docdb::DocumentStore> real =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    std::shared_ptr<testsupport::FaultyDocumentStore> store = std::make_shared<testsupport::FaultyDocumentStore>(real);
    AppVersionService service{store};
    const QString path = AppVersionService::releaseDocumentPath();

    void publish(const docdb::Map &release) { runTask(real->set(path, release)); }
};

TEST_F(AppVersionServiceTest, ReadsThePublishedReleaseOrNone)
{
    EXPECT_EQ(runTask(service.fetchCurrentRelease()), std::nullopt);
    publish({{"targetBuildNumber", 44}, {"targetVersionName", "1.0.7"}});
    const auto release = runTask(service.fetchCurrentRelease());
    ASSERT_TRUE(release);
    EXPECT_EQ(release->targetLabel(), QStringLiteral("1.0.7+44"));
}

TEST_F(AppVersionServiceTest, RefusalsAndUnreachableServersMeanNoReleaseOtherErrorsPropagate)
{
    publish({{"buildNumber", 44}});
    // The server and cache columns hold the error code injected for each read, empty for none.
    // When the server is unavailable the release still comes from the cache; a refusal by the
    // server gives no release although the cache could be read. An internal error propagates from
    // either read.
    const struct {
        QString server;
        QString cache;
        bool release;
        bool fails;
    } cases[] = {
        {QStringLiteral("permission-denied"), {}, false, false},
        {QStringLiteral("unavailable"), {}, true, false},
        {QStringLiteral("unavailable"), QStringLiteral("permission-denied"), false, false},
        {QStringLiteral("deadline-exceeded"), QStringLiteral("unavailable"), false, false},
        {QStringLiteral("internal"), {}, false, true},
        {QStringLiteral("unavailable"), QStringLiteral("internal"), false, true},
    };
    for (const auto &c : cases) {
        store->serverFailures = {{path, c.server}};
        // The store is shared by all cases, so a cache failure left from the previous one would
        // change the next.
        store->cacheFailures.clear();
        if (!c.cache.isEmpty())
            store->cacheFailures = {{path, c.cache}};
        if (c.fails) {
            EXPECT_THROW(runTask(service.fetchCurrentRelease()), docdb::CloudError) << c.server.toStdString();
            continue;
        }
        const auto release = runTask(service.fetchCurrentRelease());
        EXPECT_EQ(release.has_value(), c.release) << c.server.toStdString() << " / " << c.cache.toStdString();
    }
}

TEST_F(AppVersionServiceTest, ATextBuildNumberFailsTheRead)
{
    // Text is not parsed as a number even when it looks like one. The error is an
    // invalid_argument, not a CloudError, so the service does not take it for an unreachable
    // server.
    publish({{"buildNumber", "43"}});
    EXPECT_THROW(runTask(service.fetchCurrentRelease()), std::invalid_argument);
}

} // namespace
