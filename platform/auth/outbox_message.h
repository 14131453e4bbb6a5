#pragma once

#include <QDateTime>
#include <QString>

namespace auth {

// A mail the system was asked to send; an administrator reads these and acts on them.
// It never holds a password, token or link secret.
struct OutboxMessage {
    static inline const QString verifyEmail = QStringLiteral("verify_email");
    static inline const QString passwordReset = QStringLiteral("password_reset");

    qint64 id = 0;
    QString kind;
    QString email;
    QString uid;
    QDateTime requestedAt; // UTC

    friend bool operator==(const OutboxMessage &, const OutboxMessage &) = default;
};

} // namespace auth
