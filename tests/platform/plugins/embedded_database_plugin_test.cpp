/*
 * Checks the start-up of the embedded document store: the plug-in has no store until initializeApp
 * succeeds, and a failed start leaves it without one. A second plug-in on the same path stands for
 * another process sharing the data.
 */
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/document_store.h"
#include "platform/plugins/embedded/embedded_database_plugin.h"
#include "support/run_task.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

TEST(EmbeddedDatabasePlugin, InitialiseCreatesTheFileAndGivesAWorkingStore)
{
    QTemporaryDir dir;
    // Neither folder exists yet, so initialisation has to create the parents too.
    const QString path = dir.filePath(QStringLiteral("new/folder/orvanel.sqlite"));
    plugins::EmbeddedDatabasePlugin plugin(path);
    EXPECT_EQ(plugin.store(), nullptr);

    runTask(plugin.initializeApp({}));
    runTask(plugin.configureSettings({.persistenceEnabled = true}));

    ASSERT_NE(plugin.store(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(path));
    const QString documentPath = QStringLiteral("restaurants/r1");
    runTask(plugin.store()->set(documentPath, docdb::Map{{QStringLiteral("name"), docdb::Value(QStringLiteral("Chez Lou"))}}));

    // A second process (here: a second plug-in) sees the same data.
    plugins::EmbeddedDatabasePlugin other(path);
    // The first plug-in is still open, so both hold the database at the same time.
    runTask(other.initializeApp({}));
    const auto snapshot = runTask(other.store()->getDocument(documentPath));
    EXPECT_TRUE(snapshot.exists);
}

TEST(EmbeddedDatabasePlugin, UnusableFileFailsWithACloudErrorAndNoStore)
{
    QTemporaryDir dir;
    // A folder where the database file should be.
    const QString path = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(path));
    plugins::EmbeddedDatabasePlugin plugin(path);

    EXPECT_THROW(runTask(plugin.initializeApp({})), docdb::CloudError);
    // Callers can tell a failed start by the null store as well as by the exception.
    EXPECT_EQ(plugin.store(), nullptr);
}

} // namespace
