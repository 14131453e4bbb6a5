#pragma once

#include <QString>

namespace core {

// "owner" and "admin" give "admin", "manager" gives "manager", anything else "staff".
QString normalizeRole(const QString &role);

} // namespace core
