/*
 * Draws session secrets and id tokens from libsodium's random generator and hashes secrets for
 * storage.
 */
#include "session_tokens.h"

#include "sodium_ready.h"

#include <QCryptographicHash>

#include <sodium.h>

namespace auth {

namespace {

QString randomText(int bytes)
{
    ensureSodium();
    QByteArray buffer(bytes, '\0');
    randombytes_buf(buffer.data(), size_t(buffer.size()));
    // 32 bytes become 43 URL-safe characters once the padding is left off.
    return QString::fromLatin1(buffer.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QString newSessionSecret()
{
    return randomText(32);
}

QByteArray sessionSecretHash(const QString &secret)
{
    // Hashes the text form, not the decoded bytes, and returns 32 raw bytes rather than hex.
    return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
}

QString newIdToken()
{
    return randomText(32);
}

} // namespace auth
