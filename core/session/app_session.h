#pragma once

#include <QString>
#include <QStringList>

namespace core {

enum class AppSessionStatus { signedOut, noRestaurantSelected, ready };

// Who is signed in, which restaurant is active and with which role.
struct AppSession {
    AppSessionStatus status = AppSessionStatus::signedOut;
    QString uid;
    QString email;
    QString displayName;
    QString activeRestaurantId;
    QStringList restaurantIds;
    QString role;
    bool isActive = false;
    QStringList providerIds;

    bool isGoogleAccount() const { return providerIds.contains(QStringLiteral("google.com")); }

    static AppSession signedOut() { return {}; }

    friend bool operator==(const AppSession &, const AppSession &) = default;
};

} // namespace core
