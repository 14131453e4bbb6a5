/*
 * Makes and checks password hashes with libsodium, working on the UTF-8 bytes of the password.
 * Each function calls ensureSodium before it uses the library.
 */
#include "password_hash.h"

#include "auth_error.h"
#include "sodium_ready.h"

#include <sodium.h>

namespace auth {

QByteArray hashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    QByteArray hash(crypto_pwhash_STRBYTES, '\0');
    if (crypto_pwhash_str(hash.data(), utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw authError(codes::internal, QStringLiteral("Memoire insuffisante pour proteger le mot de passe."));
    // The buffer has the maximum size and the text ends at its first null, so the unused tail is
    // cut off before the hash is stored or compared.
    hash.truncate(qsizetype(qstrlen(hash.constData())));
    return hash;
}

bool verifyPassword(const QByteArray &storedHash, const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_str_verify reads a NUL-terminated text; QByteArray keeps one after its data.
    return crypto_pwhash_str_verify(storedHash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

const QByteArray &unknownAccountHash()
{
    // The first caller pays for one extra hash; later calls return the same object, so the
    // reference stays valid.
    static const QByteArray hash = [] {
        ensureSodium();
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        const QByteArray bytes(reinterpret_cast<const char *>(random), sizeof random);
        // Base64 turns the 32 random bytes into 44 ASCII characters, which pass through QString
        // and UTF-8 unchanged.
        const QString password = QString::fromLatin1(bytes.toBase64());
        sodium_memzero(random, sizeof random);
        return hashPassword(password);
    }();
    return hash;
}

} // namespace auth
