#include "host/qt/host_config.h"
#include "host/qt/plugin_setup.h"
#include "host/qt/qt_plugin_registry.h"
#include "platform/plugins/embedded/embedded_database_plugin.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/plugins/remote/remote_database_plugin.h"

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

// As the program does: the plug-ins made from the configuration, then registered into the engine.
void registerHostPlugins(plugins::PluginRegistry &registry, const host::HostConfig &config)
{
    host::QtPluginRegistry engine(registry);
    host::RegisterNativePlugins(engine, host::nativePluginsFor(config));
}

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
    registerHostPlugins(registry, host::readHostConfig(environmentWith(QString::fromUtf8(param.address)), appData));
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
        registerHostPlugins(registry, config);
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

struct RemoteCase {
    const char *name;
    const char *address;
    const char *expectedLocation;
    friend void PrintTo(const RemoteCase &value, std::ostream *out) { *out << value.name; }
};

class RemoteAddress : public testing::TestWithParam<RemoteCase> {};

// Building the plug-ins does not connect, so no server is needed here.
TEST_P(RemoteAddress, ChoosesTheDocumentServer)
{
    const auto &param = GetParam();
    plugins::PluginRegistry registry;
    registerHostPlugins(registry, host::readHostConfig(environmentWith(QString::fromUtf8(param.address)), appData));
    ASSERT_NE(dynamic_cast<plugins::RemoteDatabasePlugin *>(registry.database()), nullptr);
    EXPECT_EQ(registry.database()->location(), QString::fromUtf8(param.expectedLocation));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RemoteAddress,
    testing::Values(RemoteCase{"Tls", "wss://pos-server:8443", "wss://pos-server:8443"},
                    RemoteCase{"TlsUpperCaseScheme", "WSS://pos-server:8443", "wss://pos-server:8443"},
                    RemoteCase{"PlainToLoopback", "ws://127.0.0.1:9000", "ws://127.0.0.1:9000"},
                    RemoteCase{"PlainToLocalhost", "ws://localhost:9000", "ws://localhost:9000"},
                    RemoteCase{"PlainToIpv6Loopback", "ws://[::1]:9000", "ws://[::1]:9000"}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DeviceDirectOrUnencrypted, RefusedAddress,
    testing::Values(RefusedCase{"Postgresql", "postgresql://bob:s3cret@db.local:5433/pos", "orvanel_server", "s3cret"},
                    RefusedCase{"PostgresPasswordInQuery", "postgres:///pos?host=/run/pg&password=s3cret",
                                "serveur de documents", "s3cret"},
                    RefusedCase{"PlainToAnotherMachine", "ws://pos-server:8443", "wss://pos-server:8443", nullptr},
                    RefusedCase{"PlainToALookAlikeOfLoopback", "ws://127.0.0.1.example.fr:80", "wss://", nullptr},
                    RefusedCase{"NoHost", "wss://:8443", "illisible", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

struct PinCase {
    const char *name;
    const char *text;
    const char *expected;
    friend void PrintTo(const PinCase &value, std::ostream *out) { *out << value.name; }
};

class CertificatePin : public testing::TestWithParam<PinCase> {};

TEST_P(CertificatePin, IsReadAsLowerCaseHex)
{
    const auto &param = GetParam();
    EXPECT_EQ(host::parseCertificatePin(QString::fromUtf8(param.text)), QByteArray(param.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CertificatePin,
    testing::Values(
        PinCase{"None", "", ""},
        PinCase{"PlainHex", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
                "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"},
        PinCase{"OpensslFingerprint",
                "9F:86:D0:81:88:4C:7D:65:9A:2F:EA:A0:C5:5A:D0:15:A3:BF:4F:1B:2B:0B:82:2C:D1:5D:6C:15:B0:F0:0A:08",
                "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CertificatePinText, ThatIsNotASha256IsRefusedBeforeAnyConnection)
{
    for (const char *text : {"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a", "sha256 Fingerprint=9F:86",
                             "zz86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}) {
        EXPECT_THROW(host::parseCertificatePin(QString::fromUtf8(text)), host::HostConfigError) << text;
    }
    QProcessEnvironment environment = environmentWith(QStringLiteral("wss://pos-server:8443"));
    environment.insert(QStringLiteral("ORVANEL_SERVER_CERT_SHA256"), QStringLiteral("9F:86:D0"));
    plugins::PluginRegistry registry;
    try {
        registerHostPlugins(registry, host::readHostConfig(environment, appData));
        FAIL() << "accepted a short pin";
    } catch (const host::HostConfigError &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("ORVANEL_SERVER_CERT_SHA256"))) << error.what();
    }
    EXPECT_TRUE(registry.registrationOrder().isEmpty());
}

TEST(HostConfig, DataFolderComesFromTheEnvironmentOrTheApplicationFolder)
{
    EXPECT_EQ(host::readHostConfig(environmentWith({}, QStringLiteral("/srv/till-2")), appData).dataDir,
              QStringLiteral("/srv/till-2"));
    EXPECT_EQ(host::readHostConfig(environmentWith({}), appData).dataDir, appData);
}

TEST(HostPlugins, AreRegisteredInTheirFixedOrder)
{
    plugins::PluginRegistry registry;
    registerHostPlugins(registry, host::readHostConfig(environmentWith({}, QStringLiteral("/srv/till-2")), appData));
    EXPECT_EQ(registry.registrationOrder(),
              (QStringList{"database", "authentication", "core", "share", "url_launcher"}));
    ASSERT_NE(registry.core(), nullptr);
    EXPECT_EQ(registry.core()->dataDir(), QStringLiteral("/srv/till-2"));
    EXPECT_FALSE(registry.core()->options().projectId.isEmpty());
    EXPECT_NE(registry.share(), nullptr);
    EXPECT_NE(registry.urlLauncher(), nullptr);
}

} // namespace
