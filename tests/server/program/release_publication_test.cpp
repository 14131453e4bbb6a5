/*
 * Checks the release publishing command at two levels. The first two tests call
 * readReleaseArguments in process: one follows a valid command line into the document map, the
 * other feeds it wrong options and then options taken from the environment. The last test starts
 * the real server binary with publish-release against PostgreSQL and reads the stored document
 * back over its own connection. All three build their command line with releaseArguments, which
 * starts from a complete valid set and applies pairs of changes, so a test states only what
 * differs.
 */
#include "server/program/release_publication.h"

#include "support/document_server_process.h"
#include "tests/platform/docdb/postgres/pg_test_schema.h"

#include "server/store/document_database.h"

#include <QProcess>

#include <gtest/gtest.h>

using server::program::readReleaseArguments;
using server::program::ReleaseArgumentError;

namespace {

// Written in upper case on purpose: the first test expects the document to hold hash.toLower(),
// which shows that the digest is normalised.
const QString hash = QStringLiteral("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08");

// `changes` alternates option and value, applied in order, so a later pair for the same option
// wins. A null value removes an option that is present, while an empty, non-null one would be kept
// as a value.
QStringList releaseArguments(const QStringList &changes = {})
{
    QStringList arguments{QStringLiteral("--database"),     QStringLiteral("postgresql:///postgres"),
                          QStringLiteral("--version-name"), QStringLiteral("1.0.7"),
                          QStringLiteral("--build"),        QStringLiteral("44"),
                          QStringLiteral("--download-url"), QStringLiteral("https://telechargements.exemple.fr/pos-1.0.7.apk"),
                          QStringLiteral("--sha256"),       hash};
    // The bound i + 1 leaves out a last option that has no value. With {"--build", "45"}, indexOf
    // finds 4 and entry 5 goes from 44 to 45; "--file-size" is not in the defaults, so its pair is
    // appended.
    for (qsizetype i = 0; i + 1 < changes.size(); i += 2) {
        const qsizetype at = arguments.indexOf(changes.at(i));
        if (at < 0)
            arguments << changes.at(i) << changes.at(i + 1);
        else if (changes.at(i + 1).isNull())
            arguments.remove(at, 2);
        else
            arguments[at + 1] = changes.at(i + 1);
    }
    return arguments;
}

} // namespace

TEST(ReleasePublicationTest, TheReleaseDocumentNamesAVerifiableHttpsPackage)
{
    const auto release = readReleaseArguments(
        releaseArguments({QStringLiteral("--file-size"), QStringLiteral("1048576"), QStringLiteral("--notes"),
                          QStringLiteral("Paiements plus rapides.")}),
        QProcessEnvironment());
    // Neither the arguments nor the empty environment name a schema, so this is the default one.
    EXPECT_EQ(release.schema, QStringLiteral("orvanel"));
    const docdb::Map map = release.toMap();
    EXPECT_EQ(map.value(QStringLiteral("versionName")).toString(), QStringLiteral("1.0.7"));
    EXPECT_EQ(map.value(QStringLiteral("buildNumber")).toInteger(), 44);
    EXPECT_EQ(map.value(QStringLiteral("sha256")).toString(), hash.toLower());
    EXPECT_EQ(map.value(QStringLiteral("fileSize")).toInteger(), 1048576);
    EXPECT_EQ(map.value(QStringLiteral("notes")).toString(), QStringLiteral("Paiements plus rapides."));
    EXPECT_FALSE(map.contains(QStringLiteral("releaseId")));
}

TEST(ReleasePublicationTest, ArgumentsThatDevicesWouldRefuseAreRefusedHere)
{
    const QString none; // removes the option
    // Each entry is a single change to a valid command line, so a refusal can only come from that
    // option.
    const QList<QStringList> refused{
        {QStringLiteral("--sha256"), none},
        {QStringLiteral("--sha256"), QStringLiteral("abc")},
        {QStringLiteral("--download-url"), QStringLiteral("http://telechargements.exemple.fr/pos.apk")},
        {QStringLiteral("--download-url"), QStringLiteral("file:///tmp/pos.apk")},
        {QStringLiteral("--download-url"), none},
        {QStringLiteral("--build"), QStringLiteral("0")},
        {QStringLiteral("--build"), QStringLiteral("quarante")},
        {QStringLiteral("--version-name"), QStringLiteral(" ")},
        {QStringLiteral("--file-size"), QStringLiteral("-1")},
        {QStringLiteral("--database"), none},
        {QStringLiteral("--channel"), QStringLiteral("beta")},
    };
    for (const QStringList &change : refused) {
        SCOPED_TRACE(change.join(QLatin1Char(' ')).toStdString());
        // The environment is empty, so a removed --database has nothing to fall back on.
        EXPECT_THROW(readReleaseArguments(releaseArguments(change), QProcessEnvironment()), ReleaseArgumentError);
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ORVANEL_SERVER_DATABASE"), QStringLiteral("postgresql:///autre"));
    environment.insert(QStringLiteral("ORVANEL_SERVER_SCHEMA"), QStringLiteral("resto"));
    // With --database removed and --schema never given, both values have to come from the
    // environment.
    const auto fromEnvironment = readReleaseArguments(releaseArguments({QStringLiteral("--database"), none}), environment);
    EXPECT_EQ(fromEnvironment.databaseUrl, QByteArray("postgresql:///autre"));
    EXPECT_EQ(fromEnvironment.schema, QStringLiteral("resto"));
}

TEST(ReleasePublicationTest, TheProgramPublishesTheReleaseOnTheDatabase)
{
    if (pgtest::serverUrl().isEmpty())
        GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
    pgtest::TestSchema schema(QStringLiteral("release"));
    // The test's database and schema come before `changes`. The lambda returns a value, so it can
    // use EXPECT but not ASSERT, which needs a void function.
    const auto run = [&](const QStringList &changes) {
        QProcess program;
        program.start(testsupport::DocumentServerProcess::serverBinary(),
                      QStringList{QStringLiteral("publish-release")}
                          + releaseArguments(QStringList{QStringLiteral("--database"), QString::fromUtf8(pgtest::serverUrl()),
                                                         QStringLiteral("--schema"), schema.name()}
                                             + changes));
        EXPECT_TRUE(program.waitForFinished(60000));
        return program.exitCode();
    };
    // Each call opens a new connection, so it sees what the other process left in the database.
    // ensureSchema comes before the read because the first call follows a refused run.
    const auto stored = [&] {
        docdb::PgConnection connection(pgtest::serverUrl(), schema.name());
        connection.connect();
        server::DocumentDatabase database(connection, schema.name());
        database.ensureSchema();
        return database.read({QStringLiteral("app_release/current")}).value(0).data;
    };

    // A bad argument ends the program with code 2 and leaves no release document behind.
    EXPECT_EQ(run({QStringLiteral("--sha256"), QStringLiteral("abc")}), 2);
    EXPECT_FALSE(stored().has_value());

    EXPECT_EQ(run({}), 0);
    const auto release = stored();
    // ASSERT rather than EXPECT: the lines below dereference the optional.
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->value(QStringLiteral("buildNumber")).toInteger(), 44);
    EXPECT_EQ(release->value(QStringLiteral("downloadUrl")).toString(),
              QStringLiteral("https://telechargements.exemple.fr/pos-1.0.7.apk"));

    // A later release replaces the document whole.
    EXPECT_EQ(run({QStringLiteral("--build"), QStringLiteral("45"), QStringLiteral("--version-name"), QStringLiteral("1.0.8")}), 0);
    EXPECT_EQ(stored()->value(QStringLiteral("buildNumber")).toInteger(), 45);
    EXPECT_EQ(stored()->value(QStringLiteral("versionName")).toString(), QStringLiteral("1.0.8"));
}
