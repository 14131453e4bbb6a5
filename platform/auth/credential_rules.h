#pragma once

#include <QString>

namespace auth {

// The form in which e-mails are stored and compared: trimmed, lower-cased.
QString normalizeEmail(const QString &email);

// One "@", something before it, and a domain of dot-separated labels after it; no blanks.
bool isValidEmail(const QString &normalizedEmail);

inline constexpr int minimumPasswordLength = 6;
bool isStrongEnoughPassword(const QString &password);

// Throws the "invalid-email" error unless the e-mail is valid; yields its normal form.
QString checkedEmail(const QString &email);

} // namespace auth
