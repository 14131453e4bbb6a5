#include "host/host_config.h"
#include "host/plugin_setup.h"
#include "platform/plugins/embedded/embedded_database_plugin.h"
#include "platform/plugins/plugin_registry.h"

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

QProcessEnvironment environmentWith(const QString &database, const QString &dataDir = {})
{
    QProcessEnvironment environment;
    if (!database.isNull())
        environment.insert(QStringLiteral("ORVANEL_DATABASE"), database);
    if (!dataDir.isNull())
        environment.insert(QStringLiteral("ORVANEL_DATA_DIR"), dataDir);
    return environment;
}

const QString appData = QStringLiteral("/home/u/.local/share/orvanel_pos");

struct EmbeddedCase {
    const char *name;
    const char *address;
    QString expectedFile;
    friend void PrintTo(const EmbeddedCase &value, std::ostream *out) { *out << value.name; }
};

class EmbeddedAddress : public testing::TestWithParam<EmbeddedCase> {};

TEST_P(EmbeddedAddress, ChoosesTheSqliteFile)
{
    const auto &param = GetParam();
    plugins::PluginRegistry registry;
    host::registerHostPlugins(registry, host::readHostConfig(environmentWith(QString::fromUtf8(param.address)), appData));
    auto *database = dynamic_cast<plugins::EmbeddedDatabasePlugin *>(registry.database());
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->filePath(), param.expectedFile);
    EXPECT_EQ(database->location(), param.expectedFile);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, EmbeddedAddress,
    testing::Values(EmbeddedCase{"Unset", nullptr, appData + QStringLiteral("/orvanel.sqlite")},
                    EmbeddedCase{"Empty", "", appData + QStringLiteral("/orvanel.sqlite")},
                    EmbeddedCase{"Path", "/srv/pos/shop.sqlite", QStringLiteral("/srv/pos/shop.sqlite")},
                    EmbeddedCase{"SqliteUrl", "sqlite:///srv/pos/shop.sqlite", QStringLiteral("/srv/pos/shop.sqlite")},
                    EmbeddedCase{"SqlitePrefix", "sqlite:/srv/pos/shop.sqlite", QStringLiteral("/srv/pos/shop.sqlite")},
                    EmbeddedCase{"RelativePath", "shop.sqlite",
                                 QDir::current().absoluteFilePath(QStringLiteral("shop.sqlite"))}),
    [](const auto &info) { return std::string(info.param.name); });

struct RefusedCase {
    const char *name;
    const char *address;
    const char *expectedInMessage;
    const char *secret;
    friend void PrintTo(const RefusedCase &value, std::ostream *out) { *out << value.name; }
};

class RefusedAddress : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAddress, FailsWithAClearMessageThatHidesThePassword)
{
    const auto &param = GetParam();
    plugins::PluginRegistry registry;
    const auto config = host::readHostConfig(environmentWith(QString::fromUtf8(param.address)), appData);
    try {
        host::registerHostPlugins(registry, config);
        FAIL() << "accepted " << param.address;
    } catch (const host::HostConfigError &error) {
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(param.expectedInMessage))) << error.what();
        if (param.secret) {
            EXPECT_FALSE(error.message().contains(QString::fromUtf8(param.secret))) << error.what();
        }
    }
    EXPECT_TRUE(registry.registrationOrder().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RefusedAddress,
    testing::Values(RefusedCase{"UnknownScheme", "mysql://root:s3cret@db/pos", "\"mysql\"", "s3cret"},
                    RefusedCase{"SqliteWithoutPath", "sqlite:", "SQLite", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

struct SharedCase {
    const char *name;
    const char *address;
    const char *expectedLocation;
    friend void PrintTo(const SharedCase &value, std::ostream *out) { *out << value.name; }
};

class SharedAddress : public testing::TestWithParam<SharedCase> {};

// Building the plug-ins does not connect, so no server is needed here.
TEST_P(SharedAddress, ChoosesPostgresqlAndNeverShowsThePassword)
{
    const auto &param = GetParam();
    plugins::PluginRegistry registry;
    host::registerHostPlugins(registry, host::readHostConfig(environmentWith(QString::fromUtf8(param.address)), appData));
    ASSERT_NE(registry.database(), nullptr);
    EXPECT_EQ(registry.database()->location(), QString::fromUtf8(param.expectedLocation));
    EXPECT_FALSE(registry.database()->location().contains(QStringLiteral("s3cret")));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SharedAddress,
    testing::Values(SharedCase{"PasswordInUserInfo", "postgres://bob:s3cret@db.local:5433/pos",
                               "postgres://bob:***@db.local:5433/pos"},
                    SharedCase{"PasswordInQuery", "postgresql:///pos?host=/run/pg&password=s3cret",
                               "postgresql:///pos?host=/run/pg&password=***"},
                    SharedCase{"NoPassword", "postgresql://db.local/pos", "postgresql://db.local/pos"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HostConfig, DataFolderComesFromTheEnvironmentOrTheApplicationFolder)
{
    EXPECT_EQ(host::readHostConfig(environmentWith({}, QStringLiteral("/srv/till-2")), appData).dataDir,
              QStringLiteral("/srv/till-2"));
    EXPECT_EQ(host::readHostConfig(environmentWith({}), appData).dataDir, appData);
}

TEST(HostPlugins, AreRegisteredInTheirFixedOrder)
{
    plugins::PluginRegistry registry;
    host::registerHostPlugins(registry, host::readHostConfig(environmentWith({}, QStringLiteral("/srv/till-2")), appData));
    EXPECT_EQ(registry.registrationOrder(),
              (QStringList{"database", "authentication", "core", "share", "url_launcher"}));
    ASSERT_NE(registry.core(), nullptr);
    EXPECT_EQ(registry.core()->dataDir(), QStringLiteral("/srv/till-2"));
    EXPECT_FALSE(registry.core()->options().projectId.isEmpty());
    EXPECT_NE(registry.share(), nullptr);
    EXPECT_NE(registry.urlLauncher(), nullptr);
}

} // namespace
