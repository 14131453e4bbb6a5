/*
 * Trims and lower-cases a role before matching it, so " Owner " gives "admin" and an empty role
 * falls through to "staff".
 */
#include "role.h"

namespace core {

QString normalizeRole(const QString &role)
{
    const QString value = role.trimmed().toLower();
    if (value == QLatin1String("owner") || value == QLatin1String("admin"))
        return QStringLiteral("admin");
    if (value == QLatin1String("manager"))
        return QStringLiteral("manager");
    return QStringLiteral("staff");
}

} // namespace core
