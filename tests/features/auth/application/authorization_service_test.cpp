/*
 * Checks the authorization rules as plain functions, without a database or providers. One table
 * runs profiles through the rights and the denial texts, and a second test runs sessions through
 * the access check. Both start from a valid value and alter it, so that a failure points to the
 * condition that was altered.
 */
#include "features/auth/application/authorization_service.h"

#include <gtest/gtest.h>

namespace {

using auth::AppUserProfile;
using core::AppSession;
using core::AppSessionStatus;

// The defaults describe an active member of r1, so a case only has to state what differs from
// that.
AppUserProfile profile(const QString &role, bool active = true, const QString &restaurantId = QStringLiteral("r1"))
{
    AppUserProfile p;
    p.uid = QStringLiteral("u1");
    p.role = role;
    p.active = active;
    p.restaurantId = restaurantId;
    return p;
}

// One row of the table: a profile and the answers expected for it. The denial text is filled in
// for permitted profiles too, since the rules return a general text for them.
struct RightsCase {
    const char *name;
    std::optional<AppUserProfile> profile;
    bool valid;
    bool manageUsers;
    bool manageDiscounts;
    const char *denial;
};

TEST(AuthorizationServiceTest, RightsAndDenialTextsFollowRoleActiveFlagAndRestaurant)
{
    const auth::AuthorizationService rules;
    // A role is trimmed and its case ignored, so " Admin " has the rights of "admin". "owner" is
    // not translated here and gets neither right, although the profile stays valid. A restaurant
    // made of blanks counts as none, and an inactive admin loses everything with a text of its
    // own.
    const QList<RightsCase> cases = {
        {"admin", profile(QStringLiteral("admin")), true, true, true,
         "Le compte connecte n a pas les autorisations necessaires."},
        {"admin with blanks", profile(QStringLiteral(" Admin ")), true, true, true,
         "Le compte connecte n a pas les autorisations necessaires."},
        {"manager", profile(QStringLiteral("manager")), true, true, false,
         "Le compte connecte n a pas les autorisations necessaires."},
        {"staff", profile(QStringLiteral("staff")), true, false, false,
         "Le compte connecte n a pas les autorisations necessaires."},
        {"unnormalised owner", profile(QStringLiteral("owner")), true, false, false,
         "Le compte connecte n a pas les autorisations necessaires."},
        {"inactive admin", profile(QStringLiteral("admin"), false), false, false, false,
         "Ce compte a ete desactive. Contactez un administrateur."},
        {"no restaurant", profile(QStringLiteral("admin"), true, QStringLiteral("  ")), false, false, false,
         "Le compte est connecte mais n est rattache a aucun restaurant."},
        {"no profile", std::nullopt, false, false, false, "Aucun profil utilisateur n a ete trouve pour cette session."},
    };
    for (const auto &c : cases) {
        // Adds the row's name to a failure message, as the checks share the same lines for the
        // whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules.hasValidProfile(c.profile), c.valid);
        EXPECT_EQ(rules.canManageUsers(c.profile), c.manageUsers);
        EXPECT_EQ(rules.canManageDiscountSettings(c.profile), c.manageDiscounts);
        EXPECT_EQ(rules.explainDeniedAccess(c.profile), QString::fromUtf8(c.denial));
    }
}

// Meets every condition except possibly the sign-in method, which the caller chooses.
AppSession readySession(QStringList providers)
{
    AppSession s;
    s.status = AppSessionStatus::ready;
    s.uid = QStringLiteral("u1");
    s.activeRestaurantId = QStringLiteral("r1");
    s.role = QStringLiteral("admin");
    s.isActive = true;
    s.providerIds = std::move(providers);
    return s;
}

// Access needs several things at once: a ready status, an active member, a restaurant that is not
// blank and an accepted sign-in method.
TEST(AuthorizationServiceTest, SessionAccessAdmitsPasswordAndGoogleAccountsOnlyWhenReadyAndActive)
{
    const auth::AuthorizationService rules;
    EXPECT_TRUE(rules.canAccessSession(readySession({QStringLiteral("password")})));
    EXPECT_TRUE(rules.canAccessSession(readySession({QStringLiteral("google.com")})));
    EXPECT_FALSE(rules.canAccessSession(readySession({QStringLiteral("phone")})));
    // A session without a known sign-in method is refused, like one with a method that is not
    // accepted.
    EXPECT_FALSE(rules.canAccessSession(readySession({})));

    // From here on the method is an accepted one, so each refusal is due to the single field
    // changed after the call.
    AppSession inactive = readySession({QStringLiteral("password")});
    inactive.isActive = false;
    EXPECT_FALSE(rules.canAccessSession(inactive));

    AppSession blankRestaurant = readySession({QStringLiteral("password")});
    blankRestaurant.activeRestaurantId = QStringLiteral(" ");
    EXPECT_FALSE(rules.canAccessSession(blankRestaurant));

    AppSession notReady = readySession({QStringLiteral("password")});
    notReady.status = AppSessionStatus::noRestaurantSelected;
    EXPECT_FALSE(rules.canAccessSession(notReady));
    EXPECT_FALSE(rules.canAccessSession(AppSession::signedOut()));
}

} // namespace
