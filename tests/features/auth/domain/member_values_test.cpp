/*
 * Exercises how member profiles, invitations and access requests are read from raw maps and
 * snapshots whose fields may be missing or of the wrong type. The readers fill in defaults rather
 * than fail, and the current time is passed in where it matters, so these results depend on the
 * given data alone. Invitation codes are sampled as well, for their shape and for repeats.
 */
#include "features/auth/domain/app_user_profile.h"
#include "features/auth/domain/restaurant_access_request.h"
#include "features/auth/domain/restaurant_invite.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using docdb::Map;
using docdb::Value;

// Expiry cases are offsets from this fixed time, and it appears as text where updatedAt is
// missing.
const QDateTime now(QDate(2026, 12, 14), QTime(15, 30, 0));

TEST(AppUserProfileTest, ReadsLegacyDocumentsLeniently)
{
    // The number 42 becomes text and the null phone an empty string, but booleans are not
    // converted: the text false leaves the account active and the text true leaves it unverified.
    const Map legacy = {
        {QStringLiteral("email"), Value(QStringLiteral("a@b.fr"))},
        {QStringLiteral("username"), Value(qint64(42))},
        {QStringLiteral("phone"), Value(nullptr)},
        {QStringLiteral("active"), Value(QStringLiteral("false"))},
        {QStringLiteral("emailVerified"), Value(QStringLiteral("true"))},
        {QStringLiteral("createdAt"), Value(QStringLiteral("2024-01-02T03:04:05.000"))},
    };
    const auto profile = auth::AppUserProfile::fromMap(legacy, QStringLiteral("u1"), now);
    EXPECT_EQ(profile.uid, QStringLiteral("u1"));
    EXPECT_EQ(profile.email, QStringLiteral("a@b.fr"));
    EXPECT_EQ(profile.username, QStringLiteral("42"));
    EXPECT_EQ(profile.phone, QString());
    EXPECT_EQ(profile.role, QStringLiteral("staff"));
    EXPECT_TRUE(profile.active) << "only the boolean false deactivates";
    EXPECT_FALSE(profile.emailVerified) << "only the boolean true verifies";
    EXPECT_EQ(profile.createdAt, QStringLiteral("2024-01-02T03:04:05.000"));
    EXPECT_EQ(profile.updatedAt, QStringLiteral("2026-12-14T15:30:00.000"));

    const Map owner = {{QStringLiteral("role"), Value(QStringLiteral(" Owner "))},
                       {QStringLiteral("active"), Value(false)},
                       {QStringLiteral("emailVerified"), Value(true)}};
    const auto kept = auth::AppUserProfile::fromMap(owner, QStringLiteral("u2"), now);
    EXPECT_EQ(kept.role, QStringLiteral(" Owner ")) << "the map reader keeps the stored role";
    EXPECT_FALSE(kept.active);
    EXPECT_TRUE(kept.emailVerified);

    const auto absent = auth::AppUserProfile::fromMap(std::nullopt, QStringLiteral("u3"), now);
    EXPECT_EQ(absent.role, QStringLiteral("staff"));
    EXPECT_TRUE(absent.active);

    // Only the named fields are replaced; an empty argument yields an equal copy.
    const auto moved = kept.copyWith({.restaurantId = QStringLiteral("r9"), .role = QStringLiteral("admin")});
    EXPECT_EQ(moved.restaurantId, QStringLiteral("r9"));
    EXPECT_EQ(moved.role, QStringLiteral("admin"));
    EXPECT_EQ(moved.uid, kept.uid);
    EXPECT_EQ(kept.copyWith({}), kept);
}

// Marks the document as existing; the readers take the id from the last segment of path.
docdb::DocumentSnapshot snapshot(const QString &path, const Map &data)
{
    return docdb::DocumentSnapshot{path, true, data, {}};
}

TEST(RestaurantInviteTest, ReadsDefaultsAndActivityFromStatusAndExpiry)
{
    const auto bare = auth::RestaurantInvite::fromSnapshot(snapshot(QStringLiteral("restaurant_invites/ZLT-AAAA2222"), {}));
    EXPECT_EQ(bare.inviteCode, QStringLiteral("ZLT-AAAA2222"));
    EXPECT_EQ(bare.status, QStringLiteral("active"));
    EXPECT_FALSE(bare.expiresAt.has_value());
    EXPECT_TRUE(bare.isActive(now)) << "no expiry never expires";

    struct Case {
        const char *status;
        Value expiresAt;
        bool active;
    };
    // One second ahead is active, the exact instant is not, and 15:29:59 given as text is parsed
    // and found past. A used invitation is inactive even without an expiry.
    const QList<Case> cases = {
        {"active", Value(docdb::Timestamp::fromDateTime(now.addSecs(1))), true},
        {"active", Value(docdb::Timestamp::fromDateTime(now)), false},
        {"active", Value(QStringLiteral("2026-12-14T15:29:59.000")), false},
        {"active", Value(qint64(12)), true}, // not a date: no expiry
        {"used", Value(), false},
        {"cancelled", Value(docdb::Timestamp::fromDateTime(now.addSecs(600))), false},
    };
    for (const auto &c : cases) {
        // A false active field is stored in every row, yet two rows expect an active invitation:
        // status and expiry decide, not that field.
        Map data = {{QStringLiteral("status"), Value(QString::fromUtf8(c.status))},
                    {QStringLiteral("active"), Value(false)}};
        // A null value in the table means that the field is left out of the document.
        if (!c.expiresAt.isNull())
            data.insert(QStringLiteral("expiresAt"), c.expiresAt);
        const auto invite = auth::RestaurantInvite::fromSnapshot(snapshot(QStringLiteral("restaurant_invites/X"), data));
        EXPECT_EQ(invite.isActive(now), c.active) << c.status << " " << c.expiresAt.toText().toStdString();
    }
}

TEST(RestaurantInviteTest, CodesUseThePrefixAndEightUnambiguousSymbols)
{
    static const QRegularExpression form(QStringLiteral("^ZLT-[ABCDEFGHJKLMNPQRSTUVWXYZ23456789]{8}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString code = auth::newInviteCode();
        ASSERT_TRUE(form.match(code).hasMatch()) << code.toStdString();
        seen.insert(code);
    }
    // With 32 to the power of 8 possible codes a repeat among 500 is very unlikely; the bound
    // still tolerates up to four.
    EXPECT_GT(seen.size(), 495);
}

TEST(RestaurantAccessRequestTest, FallsBackToDocumentIdRestaurantAndPending)
{
    // The second argument supplies the restaurant, as the document has no such field; an
    // unreadable date gives no value instead of an error.
    const auto request = auth::RestaurantAccessRequest::fromSnapshot(
        snapshot(QStringLiteral("restaurants/r1/access_requests/u7"),
                 {{QStringLiteral("email"), Value(QStringLiteral("x@y.fr"))},
                  {QStringLiteral("createdAt"), Value(QStringLiteral("not a date"))}}),
        QStringLiteral("r1"));
    EXPECT_EQ(request.userId, QStringLiteral("u7"));
    EXPECT_EQ(request.restaurantId, QStringLiteral("r1"));
    EXPECT_EQ(request.email, QStringLiteral("x@y.fr"));
    EXPECT_TRUE(request.isPending());
    EXPECT_FALSE(request.createdAt.has_value());
}

} // namespace
