#pragma once

#include <QByteArray>
#include <QString>

namespace server {

class PasswordDeriver;

// What the accounts table keeps of a password: the Argon2id parameters and salt, and a
// SHA-256 of the derived hash text ("$argon2id$v=19$m=..,t=..,p=1$<salt>$<64 hex>"), so
// that a copy of the table signs nobody in. Deriving is slow on purpose (tens of ms, 64 MiB).

// The derivations themselves run in `deriver`'s child; the parameters are checked here first.

// The verifier of a new password, with a fresh salt.
QByteArray passwordVerifier(PasswordDeriver &deriver, const QString &password);
// Derives the password's hash with the verifier's parameters and salt and compares in
// constant time; false for a verifier that is not of the form above, and for a password
// longer than derivation::maxPasswordBytes.
bool verifierMatches(PasswordDeriver &deriver, const QByteArray &verifier, const QString &password);
// A verifier no password matches, made once per process: checked when the e-mail is
// unknown, so that an unknown address costs the same time as a wrong password.
const QByteArray &unknownAccountVerifier(PasswordDeriver &deriver);

} // namespace server
