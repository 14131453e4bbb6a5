#include "reservations_notification_service.h"

#include <cmath>

namespace reservations {

namespace {

QString entriesText(const docdb::Map &map)
{
    if (map.isEmpty())
        return {};
    QStringList entries;
    entries.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries << it.key() + QLatin1Char(':') + signatureValueText(it.value());
    entries.sort(); // UTF-16 code unit order
    return entries.join(QLatin1Char(','));
}

QString timeText(const QDateTime &time, const std::optional<QString> &storedToken)
{
    // A time read as "now" moves at every reading; the stored value does not.
    if (storedToken)
        return QStringLiteral("stored:") + *storedToken;
    const qint64 ms = time.toMSecsSinceEpoch();
    return QString::number(ms);
}

ReservationStatus statusOfSignature(const QString &signature)
{
    const auto parts = QStringView(signature).split(QLatin1Char('|'));
    if (parts.size() < 2)
        return ReservationStatus::planned;
    return reservationStatusFromStorage(parts[1].toString());
}

} // namespace

QString signatureValueText(const docdb::Value &value)
{
    switch (value.type()) {
    case docdb::Value::Type::Null: return QStringLiteral("null");
    case docdb::Value::Type::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d)) + QStringLiteral(".0");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case docdb::Value::Type::Map: return QLatin1Char('{') + entriesText(value.toMap()) + QLatin1Char('}');
    default: return value.toText();
    }
}

QString ReservationsNotificationService::buildReservationSignature(const Reservation &r) const
{
    const QChar bar = QLatin1Char('|');
    QString signature;
    signature.reserve(160 + r.customerName.size() + r.notes.size());
    signature.append(r.id).append(bar).append(storageName(r.status)).append(bar);
    signature.append(r.customerName).append(bar).append(r.phone).append(bar);
    signature.append(QString::number(r.guests)).append(bar);
    signature.append(timeText(r.reservedAt, r.reservedAtStoredToken)).append(bar);
    signature.append(timeText(r.createdAt, r.createdAtStoredToken)).append(bar);
    signature.append(r.notes.trimmed()).append(bar);
    signature.append(entriesText(r.customFields)).append(bar);
    signature.append(entriesText(r.metadata)).append(bar);
    bool first = true;
    for (const auto *value : {&r.source, &r.reservationSource, &r.channel, &r.origin, &r.createdBy, &r.createdByName}) {
        if (!*value)
            continue;
        if (!first)
            signature.append(bar);
        signature.append((*value)->trimmed());
        first = false;
    }
    return signature;
}

ReservationDiffSummary ReservationsNotificationService::computeDiff(const QHash<QString, QString> &previous,
                                                                    const QList<Reservation> &reservations) const
{
    ReservationDiffSummary summary;
    summary.signatures.reserve(reservations.size());
    for (const auto &r : reservations) {
        const QString signature = buildReservationSignature(r);
        summary.signatures.insert(r.id, signature);
        const auto found = previous.constFind(r.id);
        if (found == previous.cend()) {
            ++summary.newCount;
            continue;
        }
        if (*found == signature)
            continue;
        const bool nowCancelled = statusOfSignature(signature) == ReservationStatus::cancelled;
        const bool wasCancelled = statusOfSignature(*found) == ReservationStatus::cancelled;
        if (nowCancelled && !wasCancelled)
            ++summary.cancelledCount;
        else
            ++summary.modifiedCount;
    }
    return summary;
}

} // namespace reservations
