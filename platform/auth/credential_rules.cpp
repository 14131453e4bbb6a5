/*
 * Normalises and checks the e-mail and password a user types, before they are used for an account.
 */
#include "credential_rules.h"

#include "auth_error.h"

#include <QRegularExpression>

namespace auth {

QString normalizeEmail(const QString &email)
{
    return email.trimmed().toLower();
}

bool isValidEmail(const QString &normalizedEmail)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)+$)"));
    return pattern.match(normalizedEmail).hasMatch();
}

bool isStrongEnoughPassword(const QString &password)
{
    return password.size() >= minimumPasswordLength;
}

QString checkedEmail(const QString &email)
{
    QString normalized = normalizeEmail(email);
    if (!isValidEmail(normalized))
        throw authError(codes::invalidEmail);
    return normalized;
}

} // namespace auth
