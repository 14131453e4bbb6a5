/*
 * Checks the functions that turn accounts, access requests and invitations into the texts and the
 * order shown on the users pages. They are called directly on values built here, without a page or
 * a database, mostly through tables of inputs and expected results.
 */
#include "features/users/presentation/users/users_page_text.h"

#include <gtest/gtest.h>

namespace {

using namespace users;

// The defaults describe a staff account without e-mail or job title, so each case spells out only
// what it is about.
auth::AppUserProfile user(const QString &uid, const QString &displayName, const QString &email = {},
                          const QString &role = QStringLiteral("staff"), const QString &jobTitle = {})
{
    auth::AppUserProfile profile;
    profile.uid = uid;
    profile.displayName = displayName;
    profile.email = email;
    profile.role = role;
    profile.jobTitle = jobTitle;
    return profile;
}

// Reduces a list to its uids, which makes the order easy to compare and to read in a failure.
QStringList uids(const QList<auth::AppUserProfile> &users)
{
    QStringList result;
    for (const auto &entry : users)
        result << entry.uid;
    return result;
}

TEST(UsersPageTextTest, SortsByLabelThenUid)
{
    struct Case {
        const char *name;
        QList<auth::AppUserProfile> users;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"names in any letter case, equal names by uid",
         {user("u3", "bob"), user("u2", "Bob"), user("u1", "alice")},
         {"u1", "u2", "u3"}},
        {"blank names fall back to the trimmed e-mail, then the uid",
         {user("zed", "  ", "  Carl@x.fr"), user("Anna", ""), user("u9", "Bea")},
         {"Anna", "u9", "zed"}},
        {"UTF-16 code units: accents after ASCII, a surrogate pair before U+FF01",
         {user("u1", QStringLiteral("\uFF01")), user("u2", QStringLiteral("\U0001F600")), user("u3", "élodie"),
          user("u4", "zoe")},
         {"u4", "u3", "u2", "u1"}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(uids(sortUsers(entry.users)), entry.expected);
    }
    // With name and e-mail both blank the label is the uid, in lower case like the other labels.
    EXPECT_EQ(userSortLabel(user("UID-7", " ", " ")), QStringLiteral("uid-7"));
}

TEST(UsersPageTextTest, CardTextsOfAnAccount)
{
    struct Case {
        auth::AppUserProfile user;
        const char *initial;
        const char *title;
        const char *subtitle;
    };
    // A title falls back from name to e-mail to "Sans nom"; the subtitle adds the job title only
    // if it is not empty. For u3 the initial is U, so it is not taken from the title "Sans nom".
    // An initial may be longer than one character: ß becomes SS in upper case, and the flag takes
    // four UTF-16 code units.
    const QList<Case> cases = {
        {user("u1", "léa", "lea@x.fr", "manager", "Cuisine"), "L", "léa", "lea@x.fr - manager - Cuisine"},
        {user("u2", "", "bob@x.fr", "staff"), "B", "bob@x.fr", "bob@x.fr - staff"},
        {user("u3", "", "", "staff"), "U", "Sans nom", "Sans email - staff"},
        // Emptiness is tested without trimming.
        {user("u4", " ", "", "chef", " "), " ", " ", "Sans email - chef -  "},
        // One grapheme: a letter with a combining accent, a flag of two code points.
        {user("u5", QStringLiteral("e\u0301mile")), "E\u0301", "e\u0301mile", "Sans email - staff"},
        {user("u6", QStringLiteral("\U0001F1EB\U0001F1F7 Resto")), "\U0001F1EB\U0001F1F7",
         "\U0001F1EB\U0001F1F7 Resto", "Sans email - staff"},
        {user("u7", "ßam"), "SS", "ßam", "Sans email - staff"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.user.uid.toStdString());
        // The expected texts are UTF-8 literals; reading them as Latin-1 would split each accented
        // letter into two characters.
        EXPECT_EQ(userInitial(entry.user), QString::fromUtf8(entry.initial));
        EXPECT_EQ(userTitle(entry.user), QString::fromUtf8(entry.title));
        EXPECT_EQ(userSubtitle(entry.user), QString::fromUtf8(entry.subtitle));
    }
}

TEST(UsersPageTextTest, RequestInviteAndSummaryTexts)
{
    // With only the two ids set, the title falls back to the user id and the subtitle to the
    // restaurant id, and the part for the invitation code is left out.
    auth::RestaurantAccessRequest request;
    request.userId = QStringLiteral("u9");
    request.restaurantId = QStringLiteral("r1");
    EXPECT_EQ(accessRequestTitle(request), QStringLiteral("u9"));
    EXPECT_EQ(accessRequestSubtitle(request), QStringLiteral("Sans email - r1"));
    request.email = QStringLiteral(" leo@x.fr ");
    request.restaurantName = QStringLiteral("Chez Ana");
    request.inviteCode = QStringLiteral("ZLT-AB12CD34");
    // The title trims the e-mail but the subtitle keeps it as stored, hence the leading space and
    // the two spaces before the dash.
    EXPECT_EQ(accessRequestTitle(request), QStringLiteral("leo@x.fr"));
    EXPECT_EQ(accessRequestSubtitle(request), QStringLiteral(" leo@x.fr  - Chez Ana - ZLT-AB12CD34"));
    // A display name takes precedence over the e-mail and is trimmed in the same way.
    request.displayName = QStringLiteral(" Leo ");
    EXPECT_EQ(accessRequestTitle(request), QStringLiteral("Leo"));

    auth::RestaurantInvite invite;
    invite.inviteCode = QStringLiteral("ZLT-AB12CD34");
    EXPECT_EQ(inviteTitle(invite), QStringLiteral("QR rejoindre restaurant"));
    invite.restaurantName = QStringLiteral("Chez Ana");
    EXPECT_EQ(inviteTitle(invite), QStringLiteral("QR Chez Ana"));
    // Only a code and a restaurant name are set on the invitation, so the 15 minutes do not come
    // from a value given by the test.
    EXPECT_EQ(inviteSubtitle(invite), QStringLiteral("Code: ZLT-AB12CD34 - expire dans 15 minutes"));

    EXPECT_EQ(sectionHeader(QStringLiteral("QR actifs"), 2), QStringLiteral("QR actifs (2)"));
    // The arguments are the total, the active and the inactive accounts, here 3 = 2 + 1.
    EXPECT_EQ(usersSummaryLine(3, 2, 1), QStringLiteral("3 compte(s) liste(s) - 2 actif(s), 1 inactif(s)"));
    EXPECT_EQ(valueOrUnset(QString()), QStringLiteral("Non renseigne"));
    // Only an empty text counts as unset; a single space comes back unchanged.
    EXPECT_EQ(valueOrUnset(QStringLiteral(" ")), QStringLiteral(" "));
}

} // namespace
