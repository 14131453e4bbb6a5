#pragma once

#include <QString>

namespace auth::login {

// The page's own test of an address: an "@" and a "." anywhere.
bool looksLikeEmail(const QString &text);

// The French message for a failure, from the error's text form ("[client/code] message").
QString friendlyError(const QString &errorText);

} // namespace auth::login
