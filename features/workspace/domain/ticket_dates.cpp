/*
 * Turns optional dates into local-time texts through one helper, and picks the single date that
 * stands for a session.
 */
#include "ticket_dates.h"

namespace workspace {

namespace {

QString formatLocal(const MaybeDateTime &date, const QString &pattern)
{
    return date ? date->toLocalTime().toString(pattern) : QString();
}

} // namespace

QString formatShortDateTime(const MaybeDateTime &date)
{
    return formatLocal(date, QStringLiteral("dd/MM HH:mm"));
}

QString formatLongDateTime(const MaybeDateTime &date)
{
    return formatLocal(date, QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString dateKey(const MaybeDateTime &date)
{
    // Year first, so the keys sort as text in date order.
    return formatLocal(date, QStringLiteral("yyyy-MM-dd"));
}

QString dateHeaderLabel(const MaybeDateTime &date, const QDate &today)
{
    if (!date)
        return QStringLiteral("Date inconnue");
    // The local day counts: 23:30 UTC is already the next day at UTC+2.
    if (date->toLocalTime().date() == today)
        return QStringLiteral("Aujourd hui");
    return formatLocal(date, QStringLiteral("dd/MM/yyyy"));
}

MaybeDateTime sessionMoment(const orders::RoomTableState &session)
{
    // The list order is the priority: a closed ticket updated later keeps its closing time.
    for (const MaybeDateTime &candidate : {session.closedAt, session.paidAt, session.updatedAt, session.openedAt}) {
        if (candidate)
            return candidate;
    }
    return std::nullopt;
}

QDateTime sessionMomentOrEpoch(const orders::RoomTableState &session)
{
    // Gives undated sessions a comparable value, which places them last in newest-first sorts.
    return sessionMoment(session).value_or(QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
}

} // namespace workspace
