#pragma once

#include "features/auth/domain/app_user_profile.h"
#include "features/auth/domain/restaurant_access_request.h"
#include "features/auth/domain/restaurant_invite.h"

#include <QList>
#include <QString>

// Texts and list rules of the user administration pages.
namespace users {

// The first non-empty of the trimmed display name, the trimmed e-mail and the uid, lower-cased.
QString userSortLabel(const auth::AppUserProfile &user);
// By sort label (UTF-16 code units), then by uid.
QList<auth::AppUserProfile> sortUsers(QList<auth::AppUserProfile> users);
// First grapheme of the display name, else of the e-mail, upper-cased; "U" when both are empty.
QString userInitial(const auth::AppUserProfile &user);
// Display name, else e-mail, else "Sans nom".
QString userTitle(const auth::AppUserProfile &user);
// E-mail (or "Sans email"), role and the job title when there is one, joined by " - ".
QString userSubtitle(const auth::AppUserProfile &user);

QString accessRequestTitle(const auth::RestaurantAccessRequest &request);
QString accessRequestSubtitle(const auth::RestaurantAccessRequest &request);
QString inviteTitle(const auth::RestaurantInvite &invite);
QString inviteSubtitle(const auth::RestaurantInvite &invite);

// "Title (count)".
QString sectionHeader(const QString &title, qsizetype count);
QString usersSummaryLine(qsizetype total, qsizetype active, qsizetype inactive);
// The value, or "Non renseigne" when it is empty.
QString valueOrUnset(const QString &value);

} // namespace users
