#pragma once

#include "platform/docdb/snapshot.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace auth {

// An invitation to join a restaurant, as listed to administrators.
struct RestaurantInvite {
    QString inviteCode;
    QString restaurantId;
    QString restaurantName;
    QString status;
    QString createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> expiresAt;

    static RestaurantInvite fromSnapshot(const docdb::DocumentSnapshot &snapshot);

    // The stored `active` flag is deliberately not consulted here.
    bool isActive(const QDateTime &now) const;

    friend bool operator==(const RestaurantInvite &, const RestaurantInvite &) = default;
};

// "ZLT-" and 8 symbols drawn from a cryptographically secure source.
QString newInviteCode();

inline constexpr int inviteValiditySeconds = 900;

} // namespace auth
