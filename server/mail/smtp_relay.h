#pragma once

#include "mail_settings.h"

#include <QByteArray>
#include <QString>

#include <atomic>

namespace server::mail {

// What the relay did with one mail.
struct RelayAnswer {
    enum class Outcome {
        Accepted,
        // Away, busy, a 4xx answer, a TLS problem: worth trying again later.
        Temporary,
        // A 5xx answer (address refused, sender refused, credentials refused): never.
        Permanent,
    };
    Outcome outcome = Outcome::Temporary;
    // For the server's log; never holds the relay's password.
    QString detail;
};

// Sends mails through the relay with libcurl's SMTP. STARTTLS is required on smtp:// unless
// the relay is on loopback; smtps:// is TLS from the start. The relay's certificate is
// checked against the machine's authorities. One thread at a time.
class SmtpRelay {
public:
    explicit SmtpRelay(const MailSettings &settings);

    // `stop`: set from another thread, ends a send under way (a Temporary answer).
    RelayAnswer send(const QString &to, const QByteArray &message, const std::atomic<bool> &stop) const;
    // Whether the relay would take a mail now (Accepted): it is reached, greets, and accepts
    // the session's TLS and credentials. Sends nothing; answers within checkTimeoutSeconds.
    RelayAnswer check() const;

    static constexpr int checkTimeoutSeconds = 5;

private:
    const MailSettings &m_settings;
};

} // namespace server::mail
