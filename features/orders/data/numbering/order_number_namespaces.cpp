/*
 * Builds the names of the daily counters and maps a takeaway name with a service suffix back to
 * its plain day.
 */
#include "order_number_namespaces.h"

#include <QRegularExpression>

namespace numbering {

QString orderDailyNumberNamespace(const QString &scope, orders::OrderSessionKind kind)
{
    const QString kindText = kind == orders::OrderSessionKind::takeaway ? QStringLiteral("takeaway")
                                                                         : QStringLiteral("dine_in");
    return QStringLiteral("orders::daily::") + kindText + QStringLiteral("::") + scope.trimmed();
}

std::optional<QString> legacyTakeawayDayNamespaceForServiceScope(const QString &ns)
{
    // The suffix must be non-empty and free of colons, so a plain day does not match itself. Only
    // the digits' layout is tested, not whether the date exists.
    static const QRegularExpression pattern(QStringLiteral("^orders::daily::takeaway::(\\d{4}-\\d{2}-\\d{2})-[^:]+$"));
    const auto match = pattern.match(ns.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return QStringLiteral("orders::daily::takeaway::") + match.captured(1);
}

} // namespace numbering
