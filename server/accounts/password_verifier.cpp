/*
 * Turns a password into the verifier text to store, and checks a password against such a text.
 * Both ways end in withDigest: a new password starts from libsodium's own hash text, while a check
 * rebuilds that text from the verifier's parameters and salt and the raw hash the child returns. A
 * password that does not match gives false, but a derivation that fails throws, so the two are not
 * confused.
 */
#include "password_verifier.h"

#include "derivation_frames.h"
#include "password_deriver.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/sodium_ready.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <sodium.h>

namespace server {

namespace {

constexpr qsizetype digestHexLength = 64;

// Cuts at the last '$'. This serves a libsodium hash text and a stored verifier alike, as both
// keep the hash or digest in their final field.
QByteArray parametersAndSalt(const QByteArray &text)
{
    return text.left(text.lastIndexOf('$'));
}

// The digest covers the whole hash text, parameters and salt included, and replaces the raw hash:
// "..$<salt>$<hash>" becomes "..$<salt>$<64 hex>".
QByteArray withDigest(const QByteArray &derivedHash)
{
    return parametersAndSalt(derivedHash) + '$'
        + QCryptographicHash::hash(derivedHash, QCryptographicHash::Sha256).toHex();
}

QByteArray freshHash(PasswordDeriver &deriver, const QByteArray &password)
{
    std::optional<QByteArray> hash = deriver.newHash(password);
    // newHash also gives nothing for a password over derivation::maxPasswordBytes, so that case
    // throws here too.
    if (!hash)
        throw auth::authError(auth::codes::internal, QStringLiteral("Memoire insuffisante pour proteger le mot de passe."));
    return *hash;
}

// The derived hash text of the password for "$argon2id$v=19$m=..,t=..,p=1$<salt>", or empty
// when the parameters are not libsodium's.
QByteArray derivedHash(PasswordDeriver &deriver, const QByteArray &parameters, const QByteArray &password)
{
    // Nine digits at most keep the memory figure within 64 bits even after the multiplication by
    // 1024. The 22 salt characters are 16 bytes in unpadded base64.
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
    // Out-of-range parameters are turned away before the child is asked. The text counts memory in
    // KiB while libsodium's limits and derive count bytes: m=65536 is 67108864 bytes.
    if (sodium_base642bin(salt, sizeof salt, salt64.constData(), size_t(salt64.size()), nullptr, &saltLength, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
            != 0
        || saltLength != sizeof salt || memoryKiB < crypto_pwhash_MEMLIMIT_MIN / 1024
        || memoryKiB > crypto_pwhash_MEMLIMIT_MAX / 1024 || passes < crypto_pwhash_OPSLIMIT_MIN
        || passes > crypto_pwhash_OPSLIMIT_MAX)
        return {};
    std::optional<QByteArray> hash =
        deriver.derive(passes, memoryKiB * 1024, QByteArray(reinterpret_cast<const char *>(salt), sizeof salt), password);
    if (!hash)
        throw auth::authError(auth::codes::internal, QStringLiteral("Memoire insuffisante pour verifier le mot de passe."));
    // Rebuilds the text in crypto_pwhash_str's form, so that its SHA-256 can equal the stored one.
    // The 32 bytes take 43 characters and a NUL, by which QByteArray(encoded) finds the end.
    char encoded[sodium_base64_ENCODED_LEN(derivation::hashBytes, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(encoded, sizeof encoded, reinterpret_cast<const unsigned char *>(hash->constData()),
                      size_t(hash->size()), sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    sodium_memzero(hash->data(), size_t(hash->size()));
    return parameters + '$' + QByteArray(encoded);
}

} // namespace

QByteArray passwordVerifier(PasswordDeriver &deriver, const QString &password)
{
    return withDigest(freshHash(deriver, password.toUtf8()));
}

bool verifierMatches(PasswordDeriver &deriver, const QByteArray &verifier, const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    // Tested first because derive gives nothing for such a password, which derivedHash would turn
    // into an exception instead of false.
    if (std::size_t(utf8.size()) > derivation::maxPasswordBytes)
        return false;
    const QByteArray derived = derivedHash(deriver, parametersAndSalt(verifier), utf8);
    if (derived.isEmpty())
        return false;
    const QByteArray expected = withDigest(derived);
    // The sizes must agree before sodium_memcmp, which reads the same count from both sides. The
    // parameters and salt in expected were copied from the verifier, so the digest decides.
    return expected.size() == verifier.size() && verifier.size() > digestHexLength
        && sodium_memcmp(expected.constData(), verifier.constData(), size_t(verifier.size())) == 0;
}

const QByteArray &unknownAccountVerifier(PasswordDeriver &deriver)
{
    // When the derivation throws, the static stays unset and the next call tries again. Once it is
    // made, later calls return it without using their deriver.
    static const QByteArray verifier = [&deriver] {
        auth::ensureSodium();
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        QByteArray password = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toBase64();
        sodium_memzero(random, sizeof random);
        QByteArray hash = withDigest(freshHash(deriver, password));
        sodium_memzero(password.data(), size_t(password.size()));
        return hash;
    }();
    return verifier;
}

} // namespace server
