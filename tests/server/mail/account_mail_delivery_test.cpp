// The account mails as they really leave: a real orvanel_server on a real PostgreSQL sends
// them through a local SMTP relay (aiosmtpd), and the links they carry open the server's own
// pages over TLS, in a headless browser when chromium is installed.

#include "server_test_frames.h"
#include "support/build_paths.h"
#include "support/document_server_process.h"
#include "support/run_task.h"
#include "wire_test_client.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/remote/remote_auth_service.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/kvstore/file_key_value_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using servertest::errorCodeOf;
using servertest::WireTestClient;
using testsupport::DocumentServerProcess;
using testsupport::runTask;

// Holds the test certificate and its key: the server is started with both, and certificatePin()
// reads the certificate for the devices.
const QString fixtures = testsupport::buildPath("ORVANEL_SERVER_FIXTURES");
const QString scripts = testsupport::buildPath("ORVANEL_MAIL_TEST_SCRIPTS");
// Debian's: the one with aiosmtpd and selenium, whatever python3 comes first on the PATH.
const QString python = QStringLiteral("/usr/bin/python3");

// The default of credentials(), so a call without a password signs in with the one the account was
// created with. Both passwords are longer than the 6 characters the reset page asks for.
const QString oldPassword = QStringLiteral("ancien-secret-1");
const QString newPassword = QStringLiteral("nouveau-secret-2");

bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    // Runs the event loop between checks instead of sleeping, because sockets and processes of
    // this thread only progress through it. The condition is asked once more at the end, so one
    // that came true in the last round counts; it must therefore bear being called again after it
    // has held.
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// Events handled meanwhile: the devices' sockets keep answering.
void pause(int ms)
{
    // Used to show that something does not happen: after the expected mail, the tests leave time
    // for an unwanted one before counting again.
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

quint16 freePort(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
{
    // Port 0 lets the system choose. The probe stops listening when it goes out of scope, which
    // leaves the number for the server or the relay to bind later.
    QTcpServer probe;
    probe.listen(address, 0);
    return probe.serverPort();
}

QByteArray certificatePin()
{
    QFile file(fixtures + QStringLiteral("/test_server_cert.pem"));
    file.open(QIODevice::ReadOnly);
    // SHA-256 of the whole certificate, in lower case hexadecimal: the form in which both
    // WireTestClient and AppDevice receive their pin.
    return QSslCertificate(file.readAll()).digest(QCryptographicHash::Sha256).toHex();
}

QCborMap credentials(const QString &email, const QString &password = oldPassword)
{
    return servertest::textArguments({{"email", email}, {"password", password}});
}

QCborMap addressOnly(const QString &email)
{
    return servertest::textArguments({{"email", email}});
}

// aiosmtpd on a port of this machine, keeping every mail in a folder.
class SmtpListener {
public:
    SmtpListener(const QHostAddress &host, quint16 port, QString maildir, const QString &killPidFile = {})
        : m_maildir(std::move(maildir))
    {
        // The list form hands each argument over as it is, with no shell in between, so a folder
        // name with spaces needs no quoting.
        QStringList arguments{scripts + QStringLiteral("/smtp_listener.py"), QStringLiteral("--host"), host.toString(),
                              QStringLiteral("--port"), QString::number(port), QStringLiteral("--maildir"), m_maildir};
        if (!killPidFile.isEmpty())
            arguments << QStringLiteral("--kill-pid-file") << killPidFile;
        m_process.start(python, arguments);
        // The script prints "ready" once it can be used. Output is collected piece by piece, since
        // the word may arrive late or split. The wait also ends when the process stops, so a
        // script that fails at once does not cost the whole 20 seconds; the last check then tells
        // the two endings apart.
        m_ready = m_process.waitForStarted(10000) && waitUntil([this] {
            m_process.waitForReadyRead(50);
            m_output += m_process.readAllStandardOutput();
            return m_output.contains("ready") || m_process.state() == QProcess::NotRunning;
        }, 20000) && m_output.contains("ready");
    }
    ~SmtpListener()
    {
        // Asks the script to end and kills it only after 10 seconds. The last wait lets the
        // process finish before m_process is destroyed.
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool ready() const { return m_ready; }
    // Reading standard error consumes it, so a second call no longer returns what the first one
    // took from there; m_output stays.
    QString problem() { return QString::fromUtf8(m_output + m_process.readAllStandardError()); }

    // The plain text of each mail taken, in order.
    QStringList texts() const
    {
        // Read from the folder at each call, so waitUntil() can poll it while the listener writes.
        // Sorting by name is what gives the order the tests rely on with first() and last().
        QStringList texts;
        const QDir dir(m_maildir);
        for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::ReadOnly);
            texts << QString::fromUtf8(file.readAll());
        }
        return texts;
    }
    QByteArray rawMessage(int index) const
    {
        // Files are numbered from 1 with three digits, while the index starts at 0: index 0 reads
        // "001.eml".
        QFile file(QDir(m_maildir).filePath(QStringLiteral("%1.eml").arg(index + 1, 3, 10, QLatin1Char('0'))));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    QString m_maildir;
    QProcess m_process;
    QByteArray m_output;
    bool m_ready = false;
};

QUrl linkIn(const QString &text, const QString &path)
{
    // A link runs up to the next white space. Only its path is compared, so the token in the query
    // does not matter. With no match the returned URL is empty, which the tests catch with
    // isValid().
    static const QRegularExpression link(QStringLiteral("https://[^\\s]+"));
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QUrl url(it.next().captured(0));
        if (url.path() == path)
            return url;
    }
    return {};
}

struct PageAnswer {
    // Stays 0 when the TLS connection could not be made, so a test expecting a status fails on it.
    int status = 0;
    QByteArray head;
    QString body;
};

// One request to the server's port, as a browser makes it, over TLS.
PageAnswer exchange(quint16 port, const QByteArray &request)
{
    QSslSocket socket;
    // The certificate is accepted unchecked here; the devices are the ones that compare it with a
    // pin.
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForEncrypted(10000))
        return {};
    socket.write(request);
    QByteArray received;
    const QDeadlineTimer deadline(30000);
    // Reads until the server closes. Both kinds of request send "Connection: close", so the end of
    // the connection marks the end of the answer and no Content-Length has to be parsed. A server
    // that kept the connection open would hold this loop for 30 seconds.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(100);
        received += socket.readAll();
    }
    // Takes what arrived together with the closing, after the last read of the loop.
    received += socket.readAll();
    PageAnswer answer;
    const qsizetype end = received.indexOf("\r\n\r\n");
    answer.head = received.left(end);
    // The status line begins with "HTTP/1.1 ", nine characters, so the three from position 9 are
    // the code: "HTTP/1.1 410 Gone" gives 410.
    answer.status = received.mid(9, 3).toInt();
    answer.body = QString::fromUtf8(received.mid(end + 4));
    return answer;
}

PageAnswer getPage(quint16 port, const QUrl &link)
{
    return exchange(port, "GET " + link.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded).toLatin1()
                              + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

PageAnswer postPage(quint16 port, const QString &path, const QUrlQuery &form)
{
    // Percent-encoding leaves only ASCII, so toLatin1() loses nothing and the size of the body is
    // the byte count that Content-Length needs.
    const QByteArray body = form.toString(QUrl::FullyEncoded).toLatin1();
    return exchange(port, "POST " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                              "application/x-www-form-urlencoded\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

QUrlQuery resetForm(const QUrl &link, const QString &password, const QString &confirmation)
{
    QUrlQuery form;
    // The token goes back as a form field, as the page's own form would send it. The field names
    // are part of what the server expects and have to match it.
    form.addQueryItem(QStringLiteral("jeton"), QUrlQuery(link).queryItemValue(QStringLiteral("jeton")));
    form.addQueryItem(QStringLiteral("motdepasse"), password);
    form.addQueryItem(QStringLiteral("confirmation"), confirmation);
    return form;
}

// A device as the program has it: its link to the server and its account service.
struct AppDevice {
    AppDevice(const QUrl &url, const QByteArray &pin, const QString &dataDir)
        : link(std::make_shared<docdb::remote::RemoteLink>(docdb::remote::LinkOptions{url, pin})),
          localStore(std::make_unique<kvstore::FileKeyValueStore>(dataDir)),
          auth(std::make_unique<auth::RemoteAuthService>(link, *localStore))
    {
    }
    ~AppDevice()
    {
        // The account service was given a reference to the store, so it has to go first. The link
        // is shared and is released last, with the members.
        auth.reset();
        localStore.reset();
    }

    // The members are initialised in this order, and the service takes the two before it: moving
    // it up would hand it a link and a store that do not exist yet.
    std::shared_ptr<docdb::remote::RemoteLink> link;
    std::unique_ptr<kvstore::FileKeyValueStore> localStore;
    std::unique_ptr<auth::RemoteAuthService> auth;
};

class AccountMailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skips come before the connection, so a machine without the database or without
        // Python skips the test instead of failing it.
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        ASSERT_TRUE(m_dir.isValid());
        if (!QFileInfo::exists(python))
            GTEST_SKIP() << "no /usr/bin/python3 (scripts/setup installs it with python3-aiosmtpd)";
        m_admin.connect();
    }

    // A server on a port known beforehand: its pages' public address names it.
    std::unique_ptr<DocumentServerProcess> startServer(const QString &smtpUrl, const DocumentServerProcess *sameDatabaseAs = nullptr,
                                                      const QStringList &moreArguments = {})
    {
        DocumentServerProcess::Options options;
        // When set, the new server works on the database of an earlier one, which is how a restart
        // is played. A null pointer leaves that option unset.
        options.sameDatabaseAs = sameDatabaseAs;
        const QString listen = QStringLiteral("127.0.0.1:%1").arg(m_serverPort);
        options.extraArguments = {QStringLiteral("--listen"), listen,
                                  QStringLiteral("--cert"), fixtures + QStringLiteral("/test_server_cert.pem"),
                                  QStringLiteral("--key"), fixtures + QStringLiteral("/test_server_key.pem")};
        // Without a relay none of the mail options is passed, and the server runs with mail not
        // configured. The retry interval of one second keeps the tests that wait for another try
        // short.
        if (!smtpUrl.isEmpty())
            options.extraArguments << QStringLiteral("--smtp-url") << smtpUrl << QStringLiteral("--mail-from")
                                   << QStringLiteral("caisse@bistro.test") << QStringLiteral("--public-url")
                                   << QStringLiteral("https://") + listen << QStringLiteral("--mail-retry-seconds")
                                   << QStringLiteral("1");
        options.extraArguments << moreArguments;
        return std::make_unique<DocumentServerProcess>(options);
    }

    std::unique_ptr<AppDevice> appDevice(const QString &name)
    {
        // Each device has its own folder, named after it, so two devices of one test would not
        // share a saved session.
        return std::make_unique<AppDevice>(QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(m_serverPort)), certificatePin(),
                                           m_dir.filePath(name));
    }

    qint64 count(const DocumentServerProcess &server, const QByteArray &query)
    {
        // "@." stands for the schema of this server: with a schema named s1, "@.outbox" becomes
        // "s1".outbox, quotes included. The query must return at least one row, whose first column
        // is read as a number.
        return m_admin.exec(QByteArray(query).replace("@.", '"' + server.authSchema().toUtf8() + "\".").constData()).int64(0, 0);
    }

    QString loopbackRelay() const { return QStringLiteral("smtp://127.0.0.1:%1").arg(m_smtpPort); }

    std::unique_ptr<WireTestClient> device()
    {
        // Each call opens a new connection that is not signed in. A test that needs its session to
        // last keeps the returned client; one used within a single statement is closed at the end
        // of it.
        auto client = std::make_unique<WireTestClient>(certificatePin());
        EXPECT_TRUE(client->open(QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(m_serverPort))));
        return client;
    }

    std::unique_ptr<SmtpListener> listener(const QHostAddress &host = QHostAddress(QHostAddress::LocalHost),
                                           const QString &killPidFile = {})
    {
        // The port is fixed when the fixture is built, not when the listener starts. A server can
        // thus be given the relay's address while nothing listens there, and the relay can appear
        // later.
        auto started = std::make_unique<SmtpListener>(host, m_smtpPort, m_dir.filePath(QStringLiteral("mails")), killPidFile);
        EXPECT_TRUE(started->ready()) << started->problem().toStdString();
        return started;
    }

    // attempts, sent, given up, last error of the latest mail request.
    struct OutboxRow {
        // Tells "no request at all" from a request not tried yet, which has 0.
        qint64 attempts = -1;
        bool sent = false;
        bool givenUp = false;
        QString lastError;
    };
    OutboxRow latestRequest(const DocumentServerProcess &server)
    {
        // The highest id is the newest request, so after a test adds another one this describes
        // the new row and no longer the earlier one. It reads the database directly and works even
        // when the server is dead. PostgreSQL writes a true boolean as "t".
        const docdb::PgResult rows = m_admin.exec(
            QByteArray("SELECT attempts, sent_at IS NOT NULL, given_up_at IS NOT NULL, coalesce(last_error, '') FROM \""
                       + server.authSchema().toUtf8() + "\".outbox ORDER BY id DESC LIMIT 1")
                .constData());
        if (rows.rows() == 0)
            return {};
        return {rows.int64(0, 0), rows.bytes(0, 1) == "t", rows.bytes(0, 2) == "t", rows.text(0, 3)};
    }

    QTemporaryDir m_dir;
    // Kept for the whole test, so a restarted server answers at the address already written in the
    // mails.
    quint16 m_serverPort = freePort();
    quint16 m_smtpPort = freePort();
    docdb::PgConnection m_admin{DocumentServerProcess::databaseUrl(), QString()};
};

TEST_F(AccountMailTest, TheResetMailsLinkSetsANewPasswordInABrowserAndSignsTheAccountOutEverywhere)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString driver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
    if (chromium.isEmpty() || driver.isEmpty())
        GTEST_SKIP() << "chromium or chromedriver not installed (scripts/setup installs chromium and chromium-driver)";
    // The relay is declared before the server and so is destroyed after it: the server does not
    // lose its relay while it is still running.
    const auto relay = listener();
    const auto server = startServer(loopbackRelay());
    const QString email = QStringLiteral("lea@bistro.test");
    const auto signedInBefore = device();
    // The secret is what this device could later resume its session with. It is kept to check that
    // the reset makes it worthless.
    const QString secret = signedInBefore->ok(QStringLiteral("createAccount"), credentials(email))
                               .toMap()
                               .value(QLatin1String("secret"))
                               .toString();

    // A second connection that never signs in: a reset is asked by someone who cannot open the
    // account.
    const auto asking = device();
    EXPECT_TRUE(asking->call(QStringLiteral("sendPasswordReset"), addressOnly(email)).contains(QLatin1String("ok")));
    ASSERT_TRUE(waitUntil([&] { return relay->texts().size() == 1; })) << server->errorOutput().toStdString();
    const QString text = relay->texts().first();
    EXPECT_TRUE(text.contains(QStringLiteral("Zelto Restaurants"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Si vous n'avez rien demandé, ignorez ce mail"))) << text.toStdString();
    const QByteArray raw = relay->rawMessage(0);
    EXPECT_TRUE(raw.contains("Content-Type: multipart/alternative")) << raw.constData();
    EXPECT_TRUE(raw.contains("text/html")) << raw.constData();
    const QUrl link = linkIn(text, QStringLiteral("/reinitialisation"));
    ASSERT_TRUE(link.isValid()) << text.toStdString();
    const QString token = QUrlQuery(link).queryItemValue(QStringLiteral("jeton"));
    // At least 32 decoded bytes, which is 256 bits of token, or 43 characters in Base64 without
    // padding.
    EXPECT_GE(QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    // The relay holds the mail before the server has noted it as sent, so seeing the mail is not
    // enough to read the row.
    ASSERT_TRUE(waitUntil([&] { return latestRequest(*server).sent; }));
    // Only a hash of the token is kept.
    const docdb::PgResult kept = m_admin.exec(
        QByteArray("SELECT encode(token_hash, 'hex') FROM \"" + server->authSchema().toUtf8() + "\".mail_tokens").constData());
    ASSERT_EQ(kept.rows(), 1);
    // The hash covers the token's text as it stands in the link, not the bytes it decodes to.
    EXPECT_EQ(kept.text(0, 0),
              QString::fromLatin1(QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex()));

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    const QString shots = qEnvironmentVariable("ORVANEL_SCREENSHOT_DIR", m_dir.filePath(QStringLiteral("shots")));
    // The script receives the link, a password too short to be accepted, the one to end with, and
    // a folder for its screenshots.
    browser.start(python, {scripts + QStringLiteral("/open_reset_link.py"), link.toString(QUrl::FullyEncoded),
                           QStringLiteral("abc"), newPassword, shots});
    // waitUntil() and not waitForFinished(): the events of the connected devices have to be
    // handled while the browser works.
    ASSERT_TRUE(waitUntil([&] { return browser.state() == QProcess::NotRunning; }, 120000));
    const QString said = QString::fromUtf8(browser.readAll());
    ASSERT_EQ(browser.exitCode(), 0) << said.toStdString() << (server->isRunning() ? "" : "server ended\n")
                                     << server->errorOutput().toStdString();

    // The device signed in before is signed out; the old password is refused, the new one opens.
    // Its connection's session is ended (or, read before the server heard of it, no longer found).
    const QString refused = errorCodeOf(signedInBefore->call(QStringLiteral("reload")));
    EXPECT_TRUE(refused == QStringLiteral("permission-denied") || refused == QStringLiteral("user-not-found"))
        << refused.toStdString();
    const auto later = device();
    // On a fresh connection, so the answer depends on the stored session alone and not on the
    // state of the connection that was cut off.
    EXPECT_EQ(errorCodeOf(later->call(QStringLiteral("resume"), servertest::textArguments({{"secret", secret}}))),
              QStringLiteral("invalid-credential"));
    EXPECT_EQ(errorCodeOf(later->call(QStringLiteral("signIn"), credentials(email))), QStringLiteral("invalid-credential"));
    EXPECT_TRUE(later->call(QStringLiteral("signIn"), credentials(email, newPassword)).contains(QLatin1String("ok")));
}

TEST_F(AccountMailTest, ThePagesRefuseAWeakPasswordAndUsedExpiredOrUnknownLinks)
{
    const auto relay = listener();
    const auto server = startServer(loopbackRelay());
    const QString email = QStringLiteral("marc@bistro.test");
    device()->ok(QStringLiteral("createAccount"), credentials(email));
    const auto asking = device();
    asking->ok(QStringLiteral("sendPasswordReset"), addressOnly(email));
    ASSERT_TRUE(waitUntil([&] { return relay->texts().size() == 1; })) << server->errorOutput().toStdString();
    const QUrl link = linkIn(relay->texts().first(), QStringLiteral("/reinitialisation"));
    ASSERT_TRUE(link.isValid());

    const PageAnswer form = getPage(m_serverPort, link);
    EXPECT_EQ(form.status, 200);
    // The token is in the address of the page. Without this header a browser could pass that
    // address on to another site as the referrer.
    EXPECT_TRUE(form.head.contains("Referrer-Policy: no-referrer")) << form.head.constData();
    // Header names may come in any case, hence the lower case before the search.
    EXPECT_FALSE(form.head.toLower().contains("set-cookie")) << form.head.constData();
    EXPECT_TRUE(form.body.contains(email)) << form.body.toStdString();

    // Each row breaks one rule only: the first pair is equal but too short, the second is long
    // enough but differs. The message then shows which check refused it.
    const struct {
        const char *password;
        const char *confirmation;
        const char *message;
    } refusals[] = {
        {"abc", "abc", "Le mot de passe doit contenir au moins 6 caracteres."},
        {"assez-long-1", "assez-long-2", "Les deux mots de passe ne sont pas identiques."},
    };
    for (const auto &refusal : refusals) {
        const PageAnswer answer = postPage(m_serverPort, QStringLiteral("/reinitialisation"),
                                           resetForm(link, QLatin1String(refusal.password), QLatin1String(refusal.confirmation)));
        // A refused password is an ordinary page with a message, not an error status. The link is
        // not used up by it: further down it is refused as expired, not as already used.
        EXPECT_EQ(answer.status, 200) << refusal.message;
        EXPECT_TRUE(answer.body.contains(QLatin1String(refusal.message))) << answer.body.toStdString();
    }
    // Nothing changed: the old password still opens.
    EXPECT_TRUE(device()->call(QStringLiteral("signIn"), credentials(email)).contains(QLatin1String("ok")));

    // Expired: the hour is over.
    m_admin.exec(QByteArray("UPDATE \"" + server->authSchema().toUtf8()
                            + "\".mail_tokens SET expires_at = clock_timestamp() - interval '1 second'")
                     .constData());
    const PageAnswer expired = getPage(m_serverPort, link);
    EXPECT_EQ(expired.status, 410);
    EXPECT_TRUE(expired.body.contains(QStringLiteral("Ce lien a expire"))) << expired.body.toStdString();
    // The form itself is also refused, not just the page: someone may open the link in time and
    // send the form after it has expired.
    const PageAnswer lateForm = postPage(m_serverPort, QStringLiteral("/reinitialisation"), resetForm(link, newPassword, newPassword));
    EXPECT_EQ(lateForm.status, 410);
    EXPECT_TRUE(device()->call(QStringLiteral("signIn"), credentials(email)).contains(QLatin1String("ok")));

    // A fresh link works once; a second use and a made-up token are refused, escaped.
    m_admin.exec(QByteArray("DELETE FROM \"" + server->authSchema().toUtf8() + "\".reset_requests").constData());
    asking->ok(QStringLiteral("sendPasswordReset"), addressOnly(email));
    // The folder keeps the earlier mail, so the count goes from 1 to 2 and last() is the new one.
    ASSERT_TRUE(waitUntil([&] { return relay->texts().size() == 2; })) << server->errorOutput().toStdString();
    const QUrl fresh = linkIn(relay->texts().last(), QStringLiteral("/reinitialisation"));
    EXPECT_EQ(postPage(m_serverPort, QStringLiteral("/reinitialisation"), resetForm(fresh, newPassword, newPassword)).status, 200);
    // A third password is sent on purpose. The sign-in with newPassword that follows shows that
    // the second use changed nothing.
    const PageAnswer used = postPage(m_serverPort, QStringLiteral("/reinitialisation"),
                                     resetForm(fresh, QStringLiteral("troisieme-3"), QStringLiteral("troisieme-3")));
    EXPECT_EQ(used.status, 410);
    EXPECT_TRUE(used.body.contains(QStringLiteral("Ce lien a deja servi"))) << used.body.toStdString();
    EXPECT_TRUE(device()->call(QStringLiteral("signIn"), credentials(email, newPassword)).contains(QLatin1String("ok")));

    QUrl madeUp = link;
    // Decoded, the token reads "><script>alert(1)</script>, which would close an attribute and
    // open a tag if the page wrote it back as it came.
    madeUp.setQuery(QStringLiteral("jeton=%22%3E%3Cscript%3Ealert(1)%3C/script%3E"));
    const PageAnswer unknown = getPage(m_serverPort, madeUp);
    // A token the server never gave out is 404, while a known one that expired or was used is 410.
    EXPECT_EQ(unknown.status, 404);
    EXPECT_FALSE(unknown.body.contains(QStringLiteral("<script>")));
}

TEST_F(AccountMailTest, TheAddressCheckLinkMarksTheAddressVerified)
{
    const auto relay = listener();
    const auto server = startServer(loopbackRelay());
    const auto signedIn = device();
    const QString email = QStringLiteral("nina@bistro.test");
    signedIn->ok(QStringLiteral("createAccount"), credentials(email));
    // No address is sent: the check concerns the account this connection signed in to when it
    // created it.
    signedIn->ok(QStringLiteral("sendEmailVerification"));
    ASSERT_TRUE(waitUntil([&] { return relay->texts().size() == 1; })) << server->errorOutput().toStdString();
    const QString text = relay->texts().first();
    EXPECT_TRUE(text.contains(QStringLiteral("Si vous n'avez pas créé ce compte, ignorez ce mail"))) << text.toStdString();
    const QUrl link = linkIn(text, QStringLiteral("/verification"));
    ASSERT_TRUE(link.isValid()) << text.toStdString();

    // Opening the link shows a button; a mail scanner fetching it verifies nothing.
    EXPECT_EQ(getPage(m_serverPort, link).status, 200);
    // Asks the server again at each call, so the same lambda shows the state before and after the
    // form is sent.
    const auto verified = [&] {
        return signedIn->ok(QStringLiteral("reload")).toMap().value(QLatin1String("user")).toMap().value(QLatin1String("emailVerified")).toBool();
    };
    EXPECT_FALSE(verified());
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("jeton"), QUrlQuery(link).queryItemValue(QStringLiteral("jeton")));
    // Only the POST confirms the address. The form carries the token alone, as there is nothing
    // else to fill in.
    const PageAnswer done = postPage(m_serverPort, QStringLiteral("/verification"), form);
    EXPECT_EQ(done.status, 200);
    EXPECT_TRUE(done.body.contains(QStringLiteral("Adresse confirmee"))) << done.body.toStdString();
    EXPECT_TRUE(verified());
    // The same form a second time: this link also works once, and 410 says it was used.
    EXPECT_EQ(postPage(m_serverPort, QStringLiteral("/verification"), form).status, 410);
}

TEST_F(AccountMailTest, AMailWaitsForARelayThatIsAwayAndLeavesOnceWhenItIsBack)
{
    // Started with no listener on purpose. The relay's port is closed, so each attempt is refused
    // at once, and with a retry every second the two attempts waited for come quickly.
    const auto server = startServer(loopbackRelay());
    const QString email = QStringLiteral("paul@bistro.test");
    device()->ok(QStringLiteral("createAccount"), credentials(email));
    device()->ok(QStringLiteral("sendPasswordReset"), addressOnly(email));
    // Tried, refused by the closed port, and waiting for its next try.
    ASSERT_TRUE(waitUntil([&] { return latestRequest(*server).attempts >= 2; })) << server->errorOutput().toStdString();
    EXPECT_FALSE(latestRequest(*server).sent);
    EXPECT_FALSE(latestRequest(*server).givenUp);

    // The listener takes the port the server has been trying since the start, so nothing has to be
    // restarted for the mail to leave.
    const auto relay = listener();
    ASSERT_TRUE(waitUntil([&] { return relay->texts().size() == 1; }, 60000)) << server->errorOutput().toStdString();
    ASSERT_TRUE(waitUntil([&] { return latestRequest(*server).sent; }));
    // Three seconds cover several retry intervals of one second, enough for a mail wrongly left in
    // the queue to go out again.
    pause(3000);
    EXPECT_EQ(relay->texts().size(), 1) << "sent more than once";

    // Refused for good by the relay, or older than a day: given up, never sent.
    device()->ok(QStringLiteral("createAccount"), credentials(QStringLiteral("refuse@bistro.test")));
    device()->ok(QStringLiteral("sendPasswordReset"), addressOnly(QStringLiteral("refuse@bistro.test")));
    ASSERT_TRUE(waitUntil([&] { return latestRequest(*server).givenUp; })) << server->errorOutput().toStdString();
    // SMTP codes beginning with 5 are final, so one attempt ends the request, where the closed
    // port above led to at least two.
    EXPECT_EQ(latestRequest(*server).attempts, 1);
    EXPECT_TRUE(latestRequest(*server).lastError.contains(QStringLiteral("550"))) << latestRequest(*server).lastError.toStdString();
    // Written straight into the table with a date 25 hours back, since no test can wait a day.
    // Selecting from the accounts gives the row a real uid, so its age is what sets it apart.
    m_admin.exec(QByteArray("INSERT INTO \"" + server->authSchema().toUtf8()
                            + "\".outbox (kind, email, uid, requested_at) SELECT 'password_reset', email, uid, "
                              "clock_timestamp() - interval '25 hours' FROM \""
                            + server->authSchema().toUtf8() + "\".accounts WHERE email = 'paul@bistro.test'")
                     .constData());
    // This row is newer than the refused one, so latestRequest() now reads it and the earlier
    // given_up_at cannot end the wait too soon.
    ASSERT_TRUE(waitUntil([&] { return latestRequest(*server).givenUp; })) << server->errorOutput().toStdString();
    // No attempt at all: the age is judged before the relay is contacted.
    EXPECT_EQ(latestRequest(*server).attempts, 0);
    // Still the single mail of the beginning: neither the refused request nor the old one reached
    // the folder.
    EXPECT_EQ(relay->texts().size(), 1);
}

TEST_F(AccountMailTest, AServerKilledBetweenTheRelaysAcceptanceAndItsRecordSendsAtMostOnceMore)
{
    // The path is given to the listener before the file exists, because the server's process
    // number is known only once it runs. The account is created before the file is written.
    const QString killFile = m_dir.filePath(QStringLiteral("kill.pid"));
    const auto relay = listener(QHostAddress(QHostAddress::LocalHost), killFile);
    auto server = startServer(loopbackRelay());
    const QString email = QStringLiteral("zoe@bistro.test");
    device()->ok(QStringLiteral("createAccount"), credentials(email));
    QFile pid(killFile);
    ASSERT_TRUE(pid.open(QIODevice::WriteOnly));
    pid.write(QByteArray::number(server->processId()));
    // Closing writes the number out, so it is complete on disk before the mail that leads to the
    // kill is asked for.
    pid.close();

    device()->ok(QStringLiteral("sendPasswordReset"), addressOnly(email));
    // Both have to hold: the mail was taken, and the server ended before it could note that.
    ASSERT_TRUE(waitUntil([&] { return relay->texts().size() == 1 && !server->isRunning(); })) << server->errorOutput().toStdString();
    EXPECT_FALSE(latestRequest(*server).sent) << "the dead server recorded it";

    // The first process object stays alive, although its process is dead, because it tells the new
    // server which database to go on with.
    const auto restarted = startServer(loopbackRelay(), server.get());
    ASSERT_TRUE(waitUntil([&] { return latestRequest(*restarted).sent; })) << restarted->errorOutput().toStdString();
    pause(3000);
    // One mail from before the kill and one from the restart. The row did not say "sent", so the
    // new server had to send again rather than risk losing the mail.
    EXPECT_EQ(relay->texts().size(), 2) << "one extra mail at most, none missing";
    // The mail sent again carries a link that works.
    const QUrl link = linkIn(relay->texts().last(), QStringLiteral("/reinitialisation"));
    EXPECT_EQ(getPage(m_serverPort, link).status, 200);
}

TEST_F(AccountMailTest, ARelayOffThisMachineWithoutTlsGetsNoMail)
{
    QHostAddress outside;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            outside = address;
    }
    if (outside.isNull())
        GTEST_SKIP() << "this machine has no address outside loopback";
    // Listens on that address itself, so the server sees a relay that is not on loopback and is
    // not offered encryption.
    const auto relay = listener(outside);
    const auto server = startServer(QStringLiteral("smtp://%1:%2").arg(outside.toString()).arg(m_smtpPort));
    const QString email = QStringLiteral("hugo@bistro.test");
    device()->ok(QStringLiteral("createAccount"), credentials(email));
    device()->ok(QStringLiteral("sendPasswordReset"), addressOnly(email));
    ASSERT_TRUE(waitUntil([&] { return latestRequest(*server).attempts >= 1; })) << server->errorOutput().toStdString();
    // The recorded reason has to be the missing encryption: a relay that could not be reached
    // would also send nothing, but for another cause.
    EXPECT_TRUE(latestRequest(*server).lastError.contains(QStringLiteral("STARTTLS"))) << latestRequest(*server).lastError.toStdString();
    EXPECT_FALSE(latestRequest(*server).sent);
    EXPECT_TRUE(relay->texts().isEmpty()) << "a mail left in clear text";
}

TEST_F(AccountMailTest, WithoutARelayResetsAndAddressChecksAreRefusedInFrenchAndNothingIsKept)
{
    const auto server = startServer(QString());
    const QString email = QStringLiteral("ines@bistro.test");
    const auto signedIn = device();
    signedIn->ok(QStringLiteral("createAccount"), credentials(email));
    // An address with an account and one without must get the same refusal. The empty address
    // marks the request that takes none and works on the signed-in account.
    const struct {
        const char *op;
        QString address;
    } requests[] = {
        {"sendPasswordReset", email},
        {"sendPasswordReset", QStringLiteral("inconnu@bistro.test")},
        {"sendEmailVerification", QString()},
    };
    for (const auto &request : requests) {
        const QCborMap answer = signedIn->call(QLatin1String(request.op), request.address.isEmpty() ? QCborMap() : addressOnly(request.address));
        EXPECT_EQ(errorCodeOf(answer), QStringLiteral("mail-not-configured")) << request.op;
        EXPECT_EQ(answer.value(QLatin1String("error")).toMap().value(QLatin1String("message")).toString(),
                  QStringLiteral("L'envoi de mails n'est pas configure sur ce serveur : demandez a l'administrateur."));
    }
    // Nothing waits to be sent by a later server that has a relay.
    EXPECT_EQ(count(*server, "SELECT count(*) FROM @.outbox"), 0);
    EXPECT_TRUE(server->errorOutput().contains(QStringLiteral("Mails des comptes desactives")));
    // Its port serves devices only: a browser's request gets no page.
    EXPECT_NE(getPage(m_serverPort, QUrl(QStringLiteral("https://127.0.0.1/reinitialisation?jeton=x"))).status, 200);
}

TEST_F(AccountMailTest, AMailAskedWhileTheRelayIsAwayIsAnnouncedAsWaitingAndLeavesWhenItIsBack)
{
    const auto server = startServer(loopbackRelay());
    const QString email = QStringLiteral("remi@bistro.test");
    const auto phone = appDevice(QStringLiteral("phone"));
    runTask(phone->auth->createUserWithEmailAndPassword(email, oldPassword));
    // Asks for one of the two mails and returns what the device is told about its delivery, so
    // both halves of the test put the same requests.
    const auto ask = [&](bool reset) {
        return runTask(reset ? phone->auth->sendPasswordResetEmail(email) : phone->auth->sendEmailVerification());
    };
    // Nothing listens on the relay's port: both wait in the outbox and the device is told so.
    for (const bool reset : {true, false})
        EXPECT_EQ(ask(reset), auth::MailDelivery::Queued) << (reset ? "reset" : "address check");
    // One row for the reset and one for the address check, both still open: neither sent nor given
    // up.
    EXPECT_EQ(count(*server, "SELECT count(*) FROM @.outbox WHERE sent_at IS NULL AND given_up_at IS NULL"), 2);

    // From here the waiting requests can leave. Both mails have to arrive before the requests are
    // repeated, so that "sent" is then true.
    const auto relay = listener();
    ASSERT_TRUE(waitUntil([&] { return relay->texts().size() == 2; }, 60000)) << server->errorOutput().toStdString();
    // With the relay there, the same requests (taken or not within their interval) say sent.
    for (const bool reset : {true, false})
        EXPECT_EQ(ask(reset), auth::MailDelivery::Sent) << (reset ? "reset" : "address check");
}

TEST_F(AccountMailTest, AFloodOfAddressChecksFromOneConnectionSendsOneMailAndIsRefusedBeyondItsBounds)
{
    const auto relay = listener();
    const auto server = startServer(loopbackRelay(), nullptr, {QStringLiteral("--refused-pause-ms"), QStringLiteral("50")});
    const QString email = QStringLiteral("flore@bistro.test");
    const auto flooder = device();
    flooder->ok(QStringLiteral("createAccount"), credentials(email));
    constexpr int flood = 200;
    QList<qint64> ids;
    // All 200 requests are posted before any answer is read, so they reach the server as a burst
    // and not at the pace of its replies.
    for (int i = 0; i < flood; ++i)
        ids << flooder->post(QStringLiteral("sendEmailVerification"));
    int taken = 0;
    int refused = 0;
    for (const qint64 id : ids) {
        // Each answer is fetched by the id of its request, so every request is counted as taken or
        // refused at most once.
        const QCborMap answer = flooder->answerTo(id);
        if (answer.isEmpty())
            break; // cut after its refusals in a row
        if (answer.contains(QLatin1String("ok")))
            ++taken;
        else if (errorCodeOf(answer) == QStringLiteral("too-many-requests"))
            ++refused;
    }
    // As many as resets per hour from one address, one of them recorded within the interval.
    EXPECT_EQ(taken, 20);
    // No exact number: the connection may be cut before the other 180 requests have all been
    // answered.
    EXPECT_GT(refused, 0);
    // Twenty requests were answered with "ok" but only one left a row, so the other nineteen were
    // accepted without causing a mail.
    EXPECT_EQ(count(*server, "SELECT count(*) FROM @.outbox"), 1);
    ASSERT_TRUE(waitUntil([&] { return relay->texts().size() == 1; })) << server->errorOutput().toStdString();
    pause(2000);
    EXPECT_EQ(relay->texts().size(), 1) << "the address got more than one mail";
}

TEST_F(AccountMailTest, ABacklogOfOneMailForOneAccountLeftByAnOlderServerLeavesAsOneMail)
{
    const auto relay = listener();
    const auto server = startServer(loopbackRelay());
    const QString email = QStringLiteral("basile@bistro.test");
    device()->ok(QStringLiteral("createAccount"), credentials(email));
    // As servers before the bounds kept them while mail was off, found by one with a relay.
    m_admin.exec(QByteArray("INSERT INTO \"" + server->authSchema().toUtf8()
                            + "\".outbox (kind, email, uid) SELECT 'verify_email', email, uid FROM \""
                            + server->authSchema().toUtf8() + "\".accounts, generate_series(1, 300)")
                     .constData());
    // generate_series adds 300 rows for the one account. The wait ends when none is open any more,
    // each being either sent or given up.
    ASSERT_TRUE(waitUntil([&] { return count(*server, "SELECT count(*) FROM @.outbox WHERE sent_at IS NULL AND given_up_at IS NULL") == 0; }))
        << server->errorOutput().toStdString();
    ASSERT_TRUE(waitUntil([&] { return relay->texts().size() == 1; })) << server->errorOutput().toStdString();
    pause(2000);
    EXPECT_EQ(relay->texts().size(), 1) << "the backlog flooded the address";
    // The 300 rows end as 1 sent and 299 given up, so none is lost from the count and none stays
    // waiting.
    EXPECT_EQ(count(*server, "SELECT count(*) FROM @.outbox WHERE given_up_at IS NOT NULL"), 299);
}

TEST_F(AccountMailTest, AResetThroughTheMailsPageSignsTheOtherDeviceOutAtOnceAndSaysWhy)
{
    const auto relay = listener();
    const auto server = startServer(loopbackRelay());
    const QString email = QStringLiteral("odile@bistro.test");
    // The full account service and not a bare connection, because the test is about what the
    // program shows and keeps when its session is ended from outside.
    const auto till = appDevice(QStringLiteral("till"));
    runTask(till->auth->createUserWithEmailAndPassword(email, oldPassword));
    ASSERT_TRUE(till->auth->currentUser().has_value());
    EXPECT_TRUE(till->auth->endedSessionNotice().isEmpty());

    // Asked and completed elsewhere: the till takes no part in the reset and has to learn of it
    // from the server.
    device()->ok(QStringLiteral("sendPasswordReset"), addressOnly(email));
    ASSERT_TRUE(waitUntil([&] { return relay->texts().size() == 1; })) << server->errorOutput().toStdString();
    const QUrl link = linkIn(relay->texts().first(), QStringLiteral("/reinitialisation"));
    const PageAnswer done = postPage(m_serverPort, QStringLiteral("/reinitialisation"), resetForm(link, newPassword, newPassword));
    ASSERT_EQ(done.status, 200) << done.body.toStdString();

    // Told by the server on its open connection, not at its next reconnection.
    ASSERT_TRUE(waitUntil([&] { return !till->auth->currentUser().has_value(); })) << "the device stays signed in";
    EXPECT_TRUE(till->auth->endedSessionNotice().contains(QStringLiteral("reconnectez-vous")))
        << till->auth->endedSessionNotice().toStdString();
    // Nothing kept brings the account back at the next start; the new password opens it again.
    auto opening = till->localStore->openBox(auth::RemoteAuthService::sessionBoxName);
    // An empty box means no saved session is left on this device. The task is moved because it is
    // waited for once.
    EXPECT_TRUE(runTask(std::move(opening))->keys().isEmpty());
    runTask(till->auth->signInWithEmailAndPassword(email, newPassword));
    EXPECT_TRUE(till->auth->currentUser().has_value());
    // The notice goes away with the new sign-in, so the reason for an old sign-out is not shown to
    // someone who is signed in.
    EXPECT_TRUE(till->auth->endedSessionNotice().isEmpty());
}

} // namespace
