#pragma once

#include "server/mail/mail_settings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <stdexcept>

namespace server::net {

// What one connection, or one network address, may take of the server. The README lists
// them with the options that change them.
struct ServerLimits {
    // Answers and pushes handed to a connection and not yet written to the network.
    qint64 maxUnwrittenBytes = 64LL * 1024 * 1024;
    // The same for all connections together: beyond, those furthest behind are cut first.
    qint64 maxTotalUnwrittenBytes = 256LL * 1024 * 1024;
    // Beyond this much unwritten, a connection starts no further request until it is written:
    // a device that asks without reading holds about this plus one answer, and costs the main
    // thread nothing meanwhile. Pushes still go, up to the cut above.
    qint64 requestPauseBytes = 1024LL * 1024;
    int maxListenersPerConnection = 2000;
    // From the connection's arrival to its hello.
    std::chrono::milliseconds helloTimeout{15000};
    int maxConnectionsPerAddress = 256;
    // TLS handshakes under way at once from one address.
    int maxHandshakesPerAddress = 16;
    // Password derivations (sign-in, account creation): threads of their own, and how many
    // may wait for one; beyond, "too-many-requests" at once.
    int passwordThreads = 2;
    int passwordQueue = 32;
    // Password-reset requests: one thread of their own, apart from reads and commits, and how
    // many may wait for it; beyond, "too-many-requests" at once.
    int resetQueue = 16;
    int signInsPerMinutePerAddress = 30;
    int signInsPerMinutePerConnection = 10;
    int accountsPerHourPerAddress = 20;
    int resetsPerHourPerAddress = 20;
    // A connection refused "too-many-requests" is not read for this long, and one refused this
    // many times without a request admitted between is cut: each refusal of a flood costs the
    // server a pause of the flooder rather than the time of the thread that serves every device.
    std::chrono::milliseconds refusedPause{1000};
    int refusalsBeforeCut = 20;
    // A password reset of one e-mail address is recorded at most once in this time.
    std::chrono::seconds passwordResetInterval{60};
};

// How one orvanel_server process runs: from its arguments, else ORVANEL_SERVER_* variables.
struct ServerConfig {
    QHostAddress listenAddress;
    quint16 port = 0; // 0: a free port
    QByteArray databaseUrl;
    QString schema = QStringLiteral("orvanel");
    QString authSchema = QStringLiteral("orvanel_auth");
    QString certificateFile;
    QString keyFile;
    int poolSize = 8;
    std::chrono::hours changeRetention{168};
    ServerLimits limits;
    // The account mails: off without a relay.
    mail::MailSettings mail;
    // Tests only: every request allowed, on a plain loopback listener only.
    bool openRules = false;

    bool isSecure() const { return !certificateFile.isEmpty(); }
    // The database address as it may be printed: without its password.
    QString redactedDatabaseUrl() const;
};

// A configuration that cannot run; the message is for the operator.
class ServerConfigError : public std::runtime_error {
public:
    explicit ServerConfigError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// `arguments` without the program name. Throws ServerConfigError.
ServerConfig readServerConfig(const QStringList &arguments, const QProcessEnvironment &environment);

// The usage text printed for --help and after a configuration error.
QString serverUsage();

} // namespace server::net
