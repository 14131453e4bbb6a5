/*
 * Runs the application's real startup steps over embedded plug-ins in a temporary folder and
 * checks what they leave behind: the stores, the default locale and a log line. registerPlugins
 * must come before runSteps, because the steps are made from the registry and the services object
 * of the fixture. The database path decides the outcome, a free path for success and a folder for
 * failure.
 */
#include "app/startup/startup_steps.h"
#include "support/fake_clock.h"
#include "message_capture.h"
#include "platform/plugins/embedded/embedded_database_plugin.h"
#include "platform/plugins/plugin_registry.h"
#include "tests/support/wait_limit.h"

#include <QDir>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Status = app::StartupSequence::Status;

// The real steps over the embedded plug-ins in a temporary folder.
class StartupStepsTest : public testing::Test {
protected:
    // The default locale belongs to the whole process and the steps set it to French. Resetting it
    // on both sides keeps a test from passing on the locale of an earlier one.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void registerPlugins(const QString &databasePath)
    {
        registry.registerDatabase(std::make_unique<plugins::EmbeddedDatabasePlugin>(databasePath));
        registry.registerCore(std::make_unique<plugins::CorePlugin>(plugins::CloudOptions{}, localDir()));
    }

    QString localDir() const { return dir.filePath(QStringLiteral("till-1")); }

    Status runSteps()
    {
        app::StartupSequence sequence(app::makeStartupSteps(registry, services), clock);
        QSignalSpy changed(&sequence, &app::StartupSequence::statusChanged);
        sequence.start();
        // start() may have reached its end already. Waiting then would miss the signal and last
        // until the limit.
        if (sequence.status() == Status::Loading)
            changed.wait(testsupport::kWaitLimitMs);
        // Copied out because the sequence ends with this function, while the tests read the text
        // afterwards.
        errorText = sequence.errorText();
        return sequence.status();
    }

    QTemporaryDir dir;
    MessageCapture messages;
    // Not moved by these tests, so time limits measured on it do not run out; the real limit is
    // the one in runSteps.
    core::FakeClock clock;
    plugins::PluginRegistry registry;
    app::StartupServices services;
    QString errorText;
};

const QString appCheckLine = QStringLiteral("Firebase App Check disabled (APP_CHECK_ENABLED=false).");

TEST_F(StartupStepsTest, OpenTheLocalStoreTheFrenchLocaleAndTheDatabase)
{
    registerPlugins(dir.filePath(QStringLiteral("orvanel.sqlite")));

    ASSERT_EQ(runSteps(), Status::Running) << errorText.toStdString();

    EXPECT_NE(services.keyValueStore, nullptr);
    EXPECT_TRUE(QDir(localDir()).exists());
    EXPECT_EQ(QLocale().name(), QStringLiteral("fr_FR"));
    EXPECT_NE(registry.database()->store(), nullptr);
    EXPECT_EQ(MessageCapture::lines().count(appCheckLine), 1);
}

TEST_F(StartupStepsTest, AnUnusableDatabaseStopsAtTheDatabaseStep)
{
    // SQLite cannot open a folder as a database file, so a folder at this path makes the database
    // step fail.
    const QString folderInTheWay = dir.filePath(QStringLiteral("orvanel.sqlite"));
    ASSERT_TRUE(QDir().mkpath(folderInTheWay));
    registerPlugins(folderInTheWay);

    ASSERT_EQ(runSteps(), Status::Failed);

    // The store's failure in French; its English detail stays in the log.
    EXPECT_TRUE(errorText.startsWith(QStringLiteral("Echec au demarrage (Base de donnees): ")))
        << errorText.toStdString();
    EXPECT_FALSE(errorText.contains(QStringLiteral("cloud_firestore"))) << errorText.toStdString();
    // The locale step comes before the database and is not undone by the failure, so the error
    // page can still be in French.
    EXPECT_EQ(QLocale().name(), QStringLiteral("fr_FR"));
    EXPECT_FALSE(MessageCapture::lines().contains(appCheckLine));
}

} // namespace
