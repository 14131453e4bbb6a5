#pragma once

#include <QString>

namespace auth::login {

// The page's own test of an address: an "@" and a "." anywhere.
bool looksLikeEmail(const QString &text);

// The French message for a failure: a known wording in its English detail ("[client/code]
// message") picks a message of its own, any other failure shows its French text.
QString friendlyError(const QString &errorDetail, const QString &frenchText);

} // namespace auth::login
