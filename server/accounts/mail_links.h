#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace server {

// The tokens in the links of the account mails. A token is 256 random bits; the database
// keeps only its SHA-256, so that a copy of it opens no link.
namespace mail_links {

inline const QString passwordReset = QStringLiteral("password_reset");
inline const QString verifyEmail = QStringLiteral("verify_email");

// How long a link works after its mail was sent.
std::chrono::seconds validity(const QString &kind);

// 32 random bytes, base64url without padding: 43 characters.
QString newToken();
// The SHA-256 of the token's text; empty for a text that cannot be a token.
QByteArray tokenHash(const QString &token);

} // namespace mail_links

// What a link is worth when it is opened.
enum class LinkState { Valid, Used, Expired, Unknown };

struct MailLink {
    LinkState state = LinkState::Unknown;
    // The account's address, for a valid link only.
    QString email;
};

} // namespace server
