#pragma once

#include "features/orders/domain/session_enums.h"

#include <QString>

#include <optional>

namespace numbering {

// The counter that runs over every session of a restaurant and is never reset.
inline const QString kContinuousOrderNamespace = QStringLiteral("orders::continuous");

// "orders::daily::" + "takeaway" or "dine_in" + "::" + the trimmed scope.
QString orderDailyNumberNamespace(const QString &scope, orders::OrderSessionKind kind);

// The per-day takeaway namespace that a per-service takeaway namespace continues
// ("orders::daily::takeaway::2026-03-14" for "...::takeaway::2026-03-14-midi"); nothing otherwise.
std::optional<QString> legacyTakeawayDayNamespaceForServiceScope(const QString &ns);

} // namespace numbering
