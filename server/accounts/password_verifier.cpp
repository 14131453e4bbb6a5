#include "password_verifier.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/password_hash.h"
#include "platform/auth/sodium_ready.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <sodium.h>

namespace server {

namespace {

// The hash length of libsodium's crypto_pwhash_str texts.
constexpr size_t derivedHashBytes = 32;
constexpr qsizetype digestHexLength = 64;

QByteArray parametersAndSalt(const QByteArray &text)
{
    return text.left(text.lastIndexOf('$'));
}

QByteArray withDigest(const QByteArray &derivedHash)
{
    return parametersAndSalt(derivedHash) + '$'
        + QCryptographicHash::hash(derivedHash, QCryptographicHash::Sha256).toHex();
}

// The derived hash text of the password for "$argon2id$v=19$m=..,t=..,p=1$<salt>", or empty
// when the parameters are not libsodium's.
QByteArray derivedHash(const QByteArray &parameters, const QString &password)
{
    static const QRegularExpression form(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=(\\d{1,9}),t=(\\d{1,9}),p=1\\$([A-Za-z0-9+/]{22})$"));
    const auto match = form.match(QString::fromLatin1(parameters));
    if (!match.hasMatch())
        return {};
    const quint64 memoryKiB = match.captured(1).toULongLong();
    const quint64 passes = match.captured(2).toULongLong();
    const QByteArray salt64 = match.captured(3).toLatin1();
    unsigned char salt[crypto_pwhash_SALTBYTES];
    size_t saltLength = 0;
    if (sodium_base642bin(salt, sizeof salt, salt64.constData(), size_t(salt64.size()), nullptr, &saltLength, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
            != 0
        || saltLength != sizeof salt || memoryKiB < crypto_pwhash_MEMLIMIT_MIN / 1024
        || memoryKiB > crypto_pwhash_MEMLIMIT_MAX / 1024 || passes < crypto_pwhash_OPSLIMIT_MIN
        || passes > crypto_pwhash_OPSLIMIT_MAX)
        return {};
    auth::ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    unsigned char hash[derivedHashBytes];
    if (crypto_pwhash(hash, sizeof hash, utf8.constData(), quint64(utf8.size()), salt, passes, size_t(memoryKiB * 1024),
                      crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw auth::authError(auth::codes::internal, QStringLiteral("Memoire insuffisante pour verifier le mot de passe."));
    char encoded[sodium_base64_ENCODED_LEN(sizeof hash, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(encoded, sizeof encoded, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    sodium_memzero(hash, sizeof hash);
    return parameters + '$' + QByteArray(encoded);
}

} // namespace

QByteArray passwordVerifier(const QString &password)
{
    return withDigest(auth::hashPassword(password));
}

bool verifierMatches(const QByteArray &verifier, const QString &password)
{
    const QByteArray derived = derivedHash(parametersAndSalt(verifier), password);
    if (derived.isEmpty())
        return false;
    const QByteArray expected = withDigest(derived);
    return expected.size() == verifier.size() && verifier.size() > digestHexLength
        && sodium_memcmp(expected.constData(), verifier.constData(), size_t(verifier.size())) == 0;
}

const QByteArray &unknownAccountVerifier()
{
    static const QByteArray verifier = withDigest(auth::unknownAccountHash());
    return verifier;
}

} // namespace server
