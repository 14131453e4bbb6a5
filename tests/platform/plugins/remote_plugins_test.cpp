/*
 * Runs the remote database and authentication plug-ins against a real document server process, and
 * once with no server at all. Both plug-ins take the same RemoteBackend, which carries the link,
 * so signing in or out through one changes what the other may read. The TLS test makes its own
 * certificate with the openssl tool and is skipped where that fails.
 */
#include "platform/auth/auth_service.h"
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/document_store.h"
#include "platform/plugins/remote/remote_authentication_plugin.h"
#include "platform/plugins/remote/remote_backend.h"
#include "platform/plugins/remote/remote_database_plugin.h"
#include "support/document_server_process.h"
#include "support/run_task.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using testsupport::runTask;

// Turns the outcome of a read into one comparable string: the error's code when it is refused,
// "read" when it goes through, whether or not the document exists.
QString readRefusal(docdb::DocumentStore &store, const QString &path)
{
    try {
        // Asks the server explicitly, so an answer held in the local cache cannot hide a refusal.
        runTask(store.getDocument(path, docdb::Source::Server));
    } catch (const docdb::CloudError &error) {
        return error.code();
    }
    return QStringLiteral("read");
}

// The two plug-ins of one process over one link: the store acts for whoever signed in.
TEST(RemotePlugins, ShareOneLinkSoTheStoreActsForTheSignedInAccount)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    testsupport::DocumentServerProcess server;
    QTemporaryDir dir;
    // Held by shared pointer and handed to both plug-ins below. With a backend each, the store
    // would not know who signed in.
    auto backend = std::make_shared<plugins::RemoteBackend>(docdb::remote::LinkOptions{server.url(), {}});
    plugins::RemoteDatabasePlugin database(backend, dir.filePath(QStringLiteral("docdb_cache")));
    plugins::RemoteAuthenticationPlugin authentication(backend, dir.path());
    EXPECT_EQ(database.location(), server.url().toString());

    runTask(database.initializeApp({}));
    ASSERT_NE(database.store(), nullptr);
    const std::shared_ptr<auth::AuthService> accounts = authentication.authService();
    const auth::AuthUser user = runTask(
        accounts->createUserWithEmailAndPassword(QStringLiteral("chef@bistro.fr"), QStringLiteral("Tr3s-Secret!")));
    const QString ownDocument = QStringLiteral("users/") + user.uid;
    // The account has no document yet, but the read itself is allowed: it returns a snapshot that
    // does not exist and throws nothing.
    EXPECT_FALSE(runTask(database.store()->getDocument(ownDocument, docdb::Source::Server)).exists);

    runTask(accounts->signOut());
    // Same store and same path as before. Only the sign-out in between explains the refusal.
    EXPECT_EQ(readRefusal(*database.store(), ownDocument), docdb::codes::permissionDenied);
}

// The server's certificate and its fingerprint, made as the README says.
struct SelfSigned {
    QString certificate;
    QString key;
    QByteArray sha256;
};

// Runs openssl twice, first to make the key and certificate in the given folder, then to print the
// certificate's fingerprint. It returns nothing if the tool is absent, fails or takes longer than
// a minute. The paths in the result are valid only as long as the folder lives.
std::optional<SelfSigned> makeSelfSigned(const QTemporaryDir &dir)
{
    SelfSigned made{dir.filePath(QStringLiteral("server.crt")), dir.filePath(QStringLiteral("server.key")), {}};
    QProcess request;
    // The -nodes option leaves the key without a passphrase, so nothing has to be typed when the
    // server loads it.
    request.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=pos-server",
                   "-addext", "subjectAltName=DNS:pos-server", "-keyout", made.key, "-out", made.certificate});
    // waitForFinished is also false when the program could not be started, so a missing tool takes
    // this path too.
    if (!request.waitForFinished(60000) || request.exitCode() != 0)
        return std::nullopt;
    QProcess fingerprint;
    fingerprint.start(QStringLiteral("openssl"),
                      {"x509", "-in", made.certificate, "-noout", "-fingerprint", "-sha256"});
    if (!fingerprint.waitForFinished(60000) || fingerprint.exitCode() != 0)
        return std::nullopt;
    // "sha256 Fingerprint=AB:CD:...", kept with its colons.
    made.sha256 = fingerprint.readAllStandardOutput().trimmed().split('=').value(1);
    return made;
}

TEST(RemotePlugins, ReachTheServerOverTlsWithItsSelfSignedCertificatePinned)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    QTemporaryDir dir;
    const std::optional<SelfSigned> made = makeSelfSigned(dir);
    if (!made)
        GTEST_SKIP() << "the openssl tool cannot make a certificate here";
    testsupport::DocumentServerProcess::Options options;
    options.extraArguments = {QStringLiteral("--cert"), made->certificate, QStringLiteral("--key"), made->key};
    testsupport::DocumentServerProcess server(options);
    // The secure scheme confirms that the server took the certificate. Over plain ws the pin
    // checks below would prove nothing.
    ASSERT_EQ(server.url().scheme(), QStringLiteral("wss"));

    // Gives the new account's address on success and the error's code on failure, so each case is
    // a single string comparison. Every call builds its own backend, so no case can reuse a link
    // opened with another pin.
    const auto signUp = [&](const QByteArray &pin, const QString &folder) {
        auto backend = std::make_shared<plugins::RemoteBackend>(docdb::remote::LinkOptions{server.url(), pin});
        plugins::RemoteAuthenticationPlugin authentication(backend, dir.filePath(folder));
        try {
            return runTask(authentication.authService()->createUserWithEmailAndPassword(
                               QStringLiteral("chef@bistro.fr"), QStringLiteral("Tr3s-Secret!")))
                .email.value_or(QString());
        } catch (const docdb::CloudError &error) {
            return error.code();
        }
    };
    // Neither an unknown certificate nor another pin is trusted.
    EXPECT_EQ(signUp({}, QStringLiteral("unpinned")), QStringLiteral("network-request-failed"));
    // Well formed but wrong: a SHA-256 digest is 32 bytes, hence 64 hexadecimal digits.
    EXPECT_EQ(signUp(QByteArray(64, 'a'), QStringLiteral("wrong-pin")), QStringLiteral("network-request-failed"));
    // The same address is used in all three cases, so this sign-up also depends on the two before
    // it not having created the account.
    EXPECT_EQ(signUp(made->sha256, QStringLiteral("pinned")), QStringLiteral("chef@bistro.fr"));
}

TEST(RemotePlugins, StartsOfflineWithItsCacheFolder)
{
    QTemporaryDir dir;
    // Nothing listens on port 1.
    auto backend = std::make_shared<plugins::RemoteBackend>(
        docdb::remote::LinkOptions{QUrl(QStringLiteral("ws://127.0.0.1:1")), {}});
    // The parent folder does not exist either, so the plug-in has to create the whole path.
    const QString cacheFolder = dir.filePath(QStringLiteral("data/docdb_cache"));
    plugins::RemoteDatabasePlugin database(backend, cacheFolder);
    // Must complete although the server cannot be reached, so that the application can start
    // without a network.
    runTask(database.initializeApp({}));
    ASSERT_NE(database.store(), nullptr);
    EXPECT_TRUE(QDir(cacheFolder).exists());
}

} // namespace
