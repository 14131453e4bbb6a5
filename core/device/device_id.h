#pragma once

#include <QString>
#include <QUuid>

namespace core {

// The key under which both device boxes keep their id.
inline const QString deviceIdKey = QStringLiteral("device_id");

// A random version 4 UUID, 36 lower-case characters with hyphens.
inline QString newDeviceUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace core
