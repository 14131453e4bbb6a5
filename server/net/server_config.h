#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <stdexcept>

namespace server::net {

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
