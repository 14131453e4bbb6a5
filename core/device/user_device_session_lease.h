#pragma once

#include "platform/docdb/snapshot.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace core {

// The read form of restaurants/{restaurantId}/user_device_sessions/{uid}: which
// device and run hold the account in that restaurant, and until when.
struct UserDeviceSessionLease {
    QString deviceId;
    QString sessionId;
    QString deviceLabel;
    QString status = QStringLiteral("active");
    std::optional<QDateTime> lastSeenAt;
    std::optional<QDateTime> expiresAt;

    // Nothing when the document does not exist or holds no data.
    static std::optional<UserDeviceSessionLease> fromSnapshot(const docdb::DocumentSnapshot &snapshot);

    // Released, without an end, or ended at or before now (judged by the reader's clock).
    bool isExpiredAt(const QDateTime &now) const;
    bool isOwnedBy(const QString &deviceId, const QString &sessionId) const;

    friend bool operator==(const UserDeviceSessionLease &, const UserDeviceSessionLease &) = default;
};

enum class UserDeviceSessionDecision { allowed, blocked, unavailable };

struct UserDeviceSessionResult {
    UserDeviceSessionDecision decision = UserDeviceSessionDecision::unavailable;
    QString deviceId;  // the id this device used
    QString sessionId; // this run's id
    std::optional<UserDeviceSessionLease> lease; // the other device's lease, with blocked only
    QString message;   // empty with allowed
    // Unavailable because the server could not be reached: nothing was said against this device.
    bool serverUnreachable = false;
};

} // namespace core
