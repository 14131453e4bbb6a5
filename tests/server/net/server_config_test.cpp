// What orvanel_server accepts to run with, and what it refuses before it serves anything.
#include "server/net/server_config.h"

#include "support/document_server_process.h"

#include <QProcess>

#include <gtest/gtest.h>

using server::net::readServerConfig;
using server::net::ServerConfig;
using server::net::ServerConfigError;

namespace {

const QString database = QStringLiteral("--database=postgresql:///orvanel");

QStringList split(const char *arguments)
{
    return QString::fromUtf8(arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct RefusedCase {
    const char *name;
    const char *arguments;
    const char *messagePart;
};

void PrintTo(const RefusedCase &refused, std::ostream *out)
{
    *out << refused.arguments;
}

class RefusedConfigTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedConfigTest, IsRefusedWithAClearMessage)
{
    QStringList arguments = split(GetParam().arguments);
    arguments << database;
    try {
        readServerConfig(arguments, QProcessEnvironment());
        FAIL() << "accepted: " << GetParam().arguments;
    } catch (const ServerConfigError &error) {
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(GetParam().messagePart)))
            << error.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedConfigTest,
    ::testing::Values(RefusedCase{"PlainOnAnyAddress", "--listen 0.0.0.0:8443", "sans TLS"},
                      RefusedCase{"PlainOnTheLan", "--listen 192.168.1.10:8443", "sans TLS"},
                      RefusedCase{"CertificateWithoutKey", "--listen 127.0.0.1:8443 --cert c.pem", "vont ensemble"},
                      RefusedCase{"OpenRulesOffLoopback", "--listen 0.0.0.0:0 --insecure-open-rules --cert c.pem --key k.pem", "reserve aux tests"},
                      RefusedCase{"OpenRulesWithTls", "--listen 127.0.0.1:0 --insecure-open-rules --cert c.pem --key k.pem", "reserve aux tests"},
                      RefusedCase{"NoPort", "--listen 127.0.0.1", "ADRESSE:PORT"},
                      RefusedCase{"PortTooLarge", "--listen 127.0.0.1:70000", "ADRESSE:PORT"},
                      RefusedCase{"HostName", "--listen server.example:80", "adresse IP invalide"},
                      RefusedCase{"SchemaNotPlain", "--listen 127.0.0.1:0 --schema Bad;Name", "nom de schema invalide"},
                      RefusedCase{"SameSchemas", "--listen 127.0.0.1:0 --schema same --auth-schema same", "doivent differer"},
                      RefusedCase{"EmptyPool", "--listen 127.0.0.1:0 --pool 0", "--pool"},
                      RefusedCase{"UnknownOption", "--listen 127.0.0.1:0 --verbose", "Option inconnue"}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST(ServerConfigTest, ArgumentsWinOverTheEnvironmentWhichFillsTheRest)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ORVANEL_SERVER_LISTEN"), QStringLiteral("0.0.0.0:9000"));
    environment.insert(QStringLiteral("ORVANEL_SERVER_DATABASE"), QStringLiteral("postgresql:///shop"));
    environment.insert(QStringLiteral("ORVANEL_SERVER_CERT"), QStringLiteral("/etc/c.pem"));
    environment.insert(QStringLiteral("ORVANEL_SERVER_KEY"), QStringLiteral("/etc/k.pem"));
    environment.insert(QStringLiteral("ORVANEL_SERVER_POOL"), QStringLiteral("3"));
    const ServerConfig config = readServerConfig(split("--listen [::1]:8443 --change-retention-hours 24"), environment);
    EXPECT_EQ(config.listenAddress, QHostAddress(QHostAddress::LocalHostIPv6));
    EXPECT_EQ(config.port, 8443);
    EXPECT_EQ(config.databaseUrl, QByteArray("postgresql:///shop"));
    EXPECT_TRUE(config.isSecure());
    EXPECT_EQ(config.poolSize, 3);
    EXPECT_EQ(config.changeRetention, std::chrono::hours(24));
    EXPECT_EQ(config.schema, QStringLiteral("orvanel"));
    EXPECT_FALSE(config.openRules);
}

TEST(ServerConfigTest, OpenRulesComeOnlyFromTheCommandLineOnLoopback)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ORVANEL_SERVER_INSECURE_OPEN_RULES"), QStringLiteral("1"));
    EXPECT_FALSE(readServerConfig(split("--listen 127.0.0.1:0") << database, environment).openRules);
    EXPECT_TRUE(readServerConfig(split("--listen 127.0.0.1:0 --insecure-open-rules") << database, environment).openRules);
}

// The program itself, before it reaches any database.
class ServerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testsupport::DocumentServerProcess::serverBinary().isEmpty())
            GTEST_SKIP() << "orvanel_server not built";
    }

    // Runs the program to its end; returns its exit code and its whole output.
    static std::pair<int, QString> run(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(testsupport::DocumentServerProcess::serverBinary(), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
    }
};

TEST_F(ServerProgramTest, RefusesPlainWebSocketsOffLoopback)
{
    const auto [code, output] = run(split("--listen 0.0.0.0:0") << database);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.contains(QStringLiteral("sans TLS"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("listening on")));
}

TEST_F(ServerProgramTest, NeverPrintsTheDatabasePassword)
{
    // Port 1 on loopback: nothing listens there, the start fails on the database.
    const auto [code, output] = run(split("--listen 127.0.0.1:0")
                                    << QStringLiteral("--database=postgresql://orvanel:Pa55-w0rd-x@127.0.0.1:1/orvanel"));
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.contains(QStringLiteral("127.0.0.1:1"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Pa55-w0rd-x"))) << output.toStdString();
}

} // namespace
