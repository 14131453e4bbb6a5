#pragma once

#include "platform/docdb/value.h"

#include <QString>

namespace core::accesspaths {

// Ids come from documents and typed input: every segment is checked, so an id
// holding "/" can never address another document ("invalid-argument" instead).
QString userDoc(const QString &uid);
QString restaurantDoc(const QString &restaurantId);
QString staffDoc(const QString &restaurantId, const QString &uid);
QString legacyStaffDoc(const QString &restaurantId, const QString &uid);
QString accessRequestDoc(const QString &restaurantId, const QString &uid);
QString inviteDoc(const QString &code);

// users/{uid} keys that make a restaurant the active one and link it to the account.
docdb::Map activeRestaurantLink(const QString &restaurantId);

inline const QString legacyDefaultRestaurantId = QStringLiteral("ORVANEL");

} // namespace core::accesspaths
