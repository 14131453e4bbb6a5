#pragma once

#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <chrono>
#include <stdexcept>

namespace server::mail {

// How the server sends the account mails (password reset, address check) through the
// restaurant's relay. Without a relay they are off and the requests are refused.
struct MailSettings {
    // smtps://host[:465], or smtp://host[:587] with STARTTLS required unless on loopback.
    QUrl smtpUrl;
    QString mailFrom;
    QString smtpUser;
    // Never printed.
    QString smtpPassword;
    // Where browsers reach this server; the links of the mails open its pages there.
    QUrl publicUrl;
    // The first wait after a failed attempt; each later one doubles, up to an hour.
    std::chrono::seconds firstRetry{30};
    // A mail the relay has not taken this long after it was asked for is given up.
    std::chrono::hours giveUpAfter{24};

    bool enabled() const { return !smtpUrl.isEmpty(); }
    // The relay as it may be printed (no credentials are ever in it).
    QString relayText() const { return smtpUrl.toString(); }
};

class MailSettingsError : public std::runtime_error {
public:
    explicit MailSettingsError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// True for localhost and the loopback addresses.
bool isLoopbackHost(const QString &host);

// `values`: the server's options by name (--smtp-url, --mail-from, --smtp-user,
// --smtp-password-file, --public-url, --mail-retry-seconds), the environment already merged
// in; the password may also come from ORVANEL_SERVER_SMTP_PASSWORD, never from an argument.
// `serverUsesTls`: the server listens with a certificate, so its pages are https.
MailSettings readMailSettings(const QHash<QString, QString> &values, const QProcessEnvironment &environment,
                              bool serverUsesTls);

} // namespace server::mail
