#pragma once

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace auth {

// The signed-in user's membership profile in one restaurant.
struct AppUserProfile {
    QString uid;
    QString email;
    QString displayName;
    QString username;
    QString phone;
    QString jobTitle;
    QString provider;
    QString role;
    QString restaurantId;
    bool active = true;
    bool emailVerified = false;
    QString createdAt;
    QString updatedAt;

    // Lenient reader of a membership map (absent: every key missing); role is kept as stored.
    // Missing dates become `now` as local ISO text.
    static AppUserProfile fromMap(const std::optional<docdb::Map> &map, const QString &uid,
                                  const QDateTime &now = QDateTime::currentDateTime());

    struct Changes {
        std::optional<QString> restaurantId;
        std::optional<QString> role;
    };
    AppUserProfile copyWith(const Changes &changes) const;

    friend bool operator==(const AppUserProfile &, const AppUserProfile &) = default;
};

} // namespace auth
