#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <stdexcept>

namespace host {

// The configuration the host reads from the environment when it builds the plug-ins.
struct HostConfig {
    // ORVANEL_DATABASE as given, or empty for the default embedded file.
    QString databaseAddress;
    // ORVANEL_DATA_DIR: this installation's local data; two folders on one database are two devices.
    QString dataDir;
    // The application data folder, home of the defaults.
    QString appDataDir;
    // ORVANEL_SERVER_CERT_SHA256 as given: the pinned certificate of the document server.
    QString serverCertificateSha256;
};

HostConfig readHostConfig(const QProcessEnvironment &environment, const QString &appDataDir);

// A database address fit to be shown: any password is masked.
QString redactDatabaseAddress(const QString &address);

// The pinned certificate's SHA-256 in lower-case hex; colons and blanks between the digits
// are allowed. Empty when none is given; throws HostConfigError for anything else.
QByteArray parseCertificatePin(const QString &text);

class HostConfigError : public std::runtime_error {
public:
    explicit HostConfigError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace host
