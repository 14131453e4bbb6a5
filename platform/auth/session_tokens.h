#pragma once

#include <QByteArray>
#include <QString>

namespace auth {

// A long random secret that keeps an installation signed in; only its hash is stored
// with the accounts, the secret itself stays on the device.
QString newSessionSecret();
QByteArray sessionSecretHash(const QString &secret);

// An opaque identity token of the running session.
QString newIdToken();

} // namespace auth
