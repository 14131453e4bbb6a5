/*
 * Turns a lease document into a value and tells whether it is over and whose it is.
 */
#include "user_device_session_lease.h"

#include "core/format/iso_date_time.h"

namespace core {

std::optional<UserDeviceSessionLease> UserDeviceSessionLease::fromSnapshot(const docdb::DocumentSnapshot &snapshot)
{
    if (!snapshot.exists || snapshot.data.isEmpty())
        return std::nullopt;
    const docdb::Map &data = snapshot.data;
    UserDeviceSessionLease lease;
    lease.deviceId = data.value(QStringLiteral("deviceId")).toText();
    lease.sessionId = data.value(QStringLiteral("sessionId")).toText();
    lease.deviceLabel = data.value(QStringLiteral("deviceLabel")).toText();
    const docdb::Value status = data.value(QStringLiteral("status"));
    // A missing status keeps the default "active", so the end alone decides whether such a lease
    // is over.
    if (!status.isNull())
        lease.status = status.toText();
    lease.lastSeenAt = readLenientDateTime(data.value(QStringLiteral("lastSeenAt")));
    lease.expiresAt = readLenientDateTime(data.value(QStringLiteral("expiresAt")));
    return lease;
}

bool UserDeviceSessionLease::isExpiredAt(const QDateTime &now) const
{
    // With an end at 12:00:00 the lease is live at 11:59:59 and over at 12:00:00.
    return status == QLatin1String("released") || !expiresAt || *expiresAt <= now;
}

bool UserDeviceSessionLease::isOwnedBy(const QString &otherDeviceId, const QString &otherSessionId) const
{
    // One match is enough: after a restart the session id is new, but the stored device id still
    // matches.
    return deviceId == otherDeviceId || sessionId == otherSessionId;
}

} // namespace core
