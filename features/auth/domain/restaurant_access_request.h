/*
 * Carries one join request as a plain value, filled from a document snapshot and compared member
 * by member.
 */
#pragma once

#include "platform/docdb/snapshot.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace auth {

// A request to join a restaurant, filed with an invitation code.
struct RestaurantAccessRequest {
    QString userId;
    QString restaurantId;
    QString restaurantName;
    QString email;
    QString displayName;
    QString phone;
    QString jobTitle;
    QString status;
    QString inviteCode;
    std::optional<QDateTime> createdAt;

    static RestaurantAccessRequest fromSnapshot(const docdb::DocumentSnapshot &snapshot, const QString &restaurantId);

    // The match is exact and case-sensitive; a default-built request has an empty status and is
    // not pending.
    bool isPending() const { return status == QLatin1String("pending"); }

    friend bool operator==(const RestaurantAccessRequest &, const RestaurantAccessRequest &) = default;
};

} // namespace auth
