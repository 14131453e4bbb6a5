#pragma once

#include <QByteArray>
#include <QString>

namespace auth {

// Argon2id with libsodium's interactive limits; slow on purpose, so call off the UI thread.
// The result is libsodium's self-describing text (algorithm, limits, salt, hash).
QByteArray hashPassword(const QString &password);
bool verifyPassword(const QByteArray &storedHash, const QString &password);

// A hash of a random password made once per process: checked against when the e-mail is
// unknown, so that an unknown address costs the same time as a wrong password.
const QByteArray &unknownAccountHash();

} // namespace auth
