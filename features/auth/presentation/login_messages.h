#pragma once

#include "platform/auth/auth_service.h"

#include <QString>

#include <optional>

namespace auth::login {

// The page's own test of an address: an "@" and a "." anywhere.
bool looksLikeEmail(const QString &text);

// The French message for a failure: a known wording in its English detail ("[client/code]
// message") picks a message of its own, any other failure shows its French text.
QString friendlyError(const QString &errorDetail, const QString &frenchText);

// What the page says once a reset mail was asked for: sent, or waiting for the mail relay.
QString resetMailMessage(MailDelivery delivery);
// What it says once an account is made, after its address check (none asked or possible).
QString accountCreatedMessage(std::optional<MailDelivery> check);

} // namespace auth::login
