#pragma once

#include <QString>

namespace core {

// The one name a device goes by on every screen: "Appareil " and the first six characters of
// its installation id (the whole id when shorter); empty for a blank id. An order's device
// session id ("uid::uuid", older sessions) is named by its uuid part.
inline QString deviceName(const QString &deviceId)
{
    QString id = deviceId.trimmed();
    if (const qsizetype separator = id.lastIndexOf(QStringLiteral("::")); separator >= 0)
        id = id.mid(separator + 2).trimmed();
    if (id.isEmpty())
        return {};
    return QStringLiteral("Appareil ") + id.left(6);
}

} // namespace core
