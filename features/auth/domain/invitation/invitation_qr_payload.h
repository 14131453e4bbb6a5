#pragma once

#include <QString>

#include <optional>

namespace auth {

// What a join input yields: the invitation code, trimmed and upper-cased, never empty,
// and always usable as a document id.
struct RestaurantInviteQrData {
    QString inviteCode;
    friend bool operator==(const RestaurantInviteQrData &, const RestaurantInviteQrData &) = default;
};

inline const QString restaurantInviteQrPrefix = QStringLiteral("ZELTO-RESTAURANTS-INVITE:");

// The prefix followed by compact JSON: "v", "inviteCode", "adminUid", "restaurantId", "restaurantName".
QString buildRestaurantInviteQrPayload(const QString &adminUid, const QString &inviteCode,
                                       const QString &restaurantId, const QString &restaurantName);

// Reads a scanned or typed join input: the payload, a link or relative reference with
// "invite" or "code" in its query or its fragment, or a bare "ZLT-" code.
// Nothing when no code is found or the code could not name a document.
std::optional<RestaurantInviteQrData> parseRestaurantInviteQrPayload(const QString &text);
std::optional<QString> extractRestaurantInviteCodeFromQrPayload(const QString &text);

} // namespace auth
