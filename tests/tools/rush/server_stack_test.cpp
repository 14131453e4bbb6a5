#include "tools/rush/server_stack.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool accepts(const QUrl &url)
{
    QTcpSocket probe;
    probe.connectToHost(url.host(), quint16(url.port()));
    return probe.waitForConnected(5000);
}

// The rush's ctest profile names its working folder relative to the build folder, while
// PostgreSQL runs from its data folder: the stack must hand it paths that hold there.
TEST(RushServerStack, StartsAndRestartsFromARelativeWorkFolder)
{
    if (!QFile::exists(QStringLiteral("/usr/lib/postgresql/15/bin/initdb")))
        GTEST_SKIP() << "PostgreSQL 15 absent (installed by scripts/setup)";
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // PostgreSQL's own user reaches the folder when the test runs as root.
    QFile::setPermissions(base.path(), QFile::permissions(base.path()) | QFile::ExeGroup | QFile::ExeOther);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base.path()));
    {
        rush::ServerStack stack(QStringLiteral("run"));
        EXPECT_EQ(stack.start().toStdString(), "");
        EXPECT_TRUE(accepts(stack.url()));
        EXPECT_EQ(stack.restartPostgres().toStdString(), "");
        stack.killServer();
        EXPECT_EQ(stack.startServer().toStdString(), "");
        EXPECT_TRUE(accepts(stack.url()));
    }
    QDir::setCurrent(before);
}

} // namespace
