/*
 * Makes the random token that a mailed link carries, turns a token's text into its stored hash,
 * and sets how long a link lives. Making and checking share one text form, so the encoding, length
 * and alphabet must change together.
 */
#include "mail_links.h"

#include "platform/auth/sodium_ready.h"

#include <QCryptographicHash>

#include <sodium.h>

namespace server::mail_links {

namespace {

constexpr qsizetype tokenBytes = 32;
// 32 bytes are 256 bits at 6 per character: 42 full characters, and one more for the last 4 bits.
constexpr qsizetype tokenLength = 43;

} // namespace

std::chrono::seconds validity(const QString &kind)
{
    // An address check may wait for its owner longer than a reset, which someone locked out awaits.
    return kind == passwordReset ? std::chrono::hours(1) : std::chrono::hours(24);
}

QString newToken()
{
    auth::ensureSodium();
    QByteArray bytes(tokenBytes, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray tokenHash(const QString &token)
{
    if (token.size() != tokenLength)
        return {};
    // Past this loop the text is plain ASCII, so toLatin1 loses nothing.
    for (const QChar c : token) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!allowed)
            return {};
    }
    return QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256);
}

} // namespace server::mail_links
