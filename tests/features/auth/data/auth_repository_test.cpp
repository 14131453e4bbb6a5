/*
 * Tests the account repository against the embedded database, looking both at the signed-in
 * account and at the documents written for it. Signing in or registering is followed by a profile
 * step that updates the user document and, for an existing member, the staff and staff_users
 * documents of the restaurant. The tests prepare documents, call the repository and read the
 * result back. They cover what is trimmed, what is copied between documents, what must stay
 * untouched and how refusals are handled.
 */
#include "auth_repository_fixture.h"

#include "features/auth/data/auth_repository.h"
#include "platform/auth/auth_error.h"

namespace {

using docdb::Map;
using docdb::Value;
using testsupport::errorText;
using testsupport::repository;
using testsupport::runTask;

class AuthRepositoryTest : public testsupport::AccessTest {
protected:
    // An account that exists but is signed out again, so a test can sign it in.
    QString accountFor(testsupport::Device &device, const QString &email, const QString &accountPassword)
    {
        // Creating an account also signs it in, which is why the uid can be taken from the current
        // user, and why it has to be read before the sign-out.
        runTask(device.auth->createUserWithEmailAndPassword(email, accountPassword));
        const QString uid = device.auth->currentUser()->uid;
        runTask(device.auth->signOut());
        return uid;
    }
};

// The member's details are split over two documents, and signing in must complete both without
// altering the role or the active flag.
TEST_F(AuthRepositoryTest, SignInNormalisesTheEmailAndRefreshesTheMemberDocumentsWithoutTouchingRights)
{
    auto device = newDevice();
    // The blanks belong to the password and have to survive, whereas blanks around an e-mail are
    // removed.
    const QString typedPassword = QStringLiteral(" p4ss word ");
    const QString uid = accountFor(*device, QStringLiteral("cook@example.fr"), typedPassword);
    put(QStringLiteral("users/") + uid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("  ")}});
    // The username and phone exist only here and the job title only in the staff document, so
    // finding them in the other document later proves that they were copied across.
    put(QStringLiteral("restaurants/r1/staff_users/") + uid,
        {{QStringLiteral("username"), QStringLiteral("chef")}, {QStringLiteral("phone"), QStringLiteral("06")}});
    put(QStringLiteral("restaurants/r1/staff/") + uid,
        {{QStringLiteral("jobTitle"), QStringLiteral("Cuisinier")}, {QStringLiteral("role"), QStringLiteral("admin")},
         {QStringLiteral("active"), false}});
    const auto repo = repository(*device, QStringLiteral("r1"));

    // The same password without its outer blanks must be refused, which shows that blanks in a
    // password count.
    EXPECT_EQ(errorText([&] { runTask(repo->signInWithEmail(QStringLiteral("cook@example.fr"), QStringLiteral("p4ss word"))); }),
              QStringLiteral("[firebase_auth/invalid-credential] ") + auth::authError(auth::codes::invalidCredential).message());
    runTask(repo->signInWithEmail(QStringLiteral("  COOK@Example.FR "), typedPassword));
    ASSERT_EQ(device->auth->currentUser()->uid, uid);

    const Map user = read(QStringLiteral("users/") + uid);
    EXPECT_EQ(user.value(QStringLiteral("provider")).toString(), QStringLiteral("password"));
    EXPECT_EQ(user.value(QStringLiteral("email")).toString(), QStringLiteral("cook@example.fr"));
    EXPECT_EQ(user.value(QStringLiteral("activeRestaurantId")).toString(), QStringLiteral("  ")) << "blank id left alone";
    // A blank restaurant id is not treated as a restaurant, so no list is built from it.
    EXPECT_FALSE(user.contains(QStringLiteral("restaurantIds")));

    const Map mirror = read(QStringLiteral("restaurants/r1/staff_users/") + uid);
    EXPECT_EQ(mirror.value(QStringLiteral("username")).toString(), QStringLiteral("chef"));
    EXPECT_EQ(mirror.value(QStringLiteral("phone")).toString(), QStringLiteral("06"));
    EXPECT_EQ(mirror.value(QStringLiteral("jobTitle")).toString(), QStringLiteral("Cuisinier"));
    EXPECT_EQ(mirror.value(QStringLiteral("restaurantId")).toString(), QStringLiteral("r1"));
    // This document keeps the date as text, taken from the fake clock, while the staff document
    // below holds a real timestamp.
    EXPECT_EQ(mirror.value(QStringLiteral("updatedAt")).toString(), QStringLiteral("2026-12-14T15:00:00.000"));
    const Map staff = read(QStringLiteral("restaurants/r1/staff/") + uid);
    EXPECT_EQ(staff.value(QStringLiteral("username")).toString(), QStringLiteral("chef"));
    EXPECT_TRUE(staff.value(QStringLiteral("updatedAt")).isTimestamp());
    EXPECT_EQ(staff.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(staff.value(QStringLiteral("active")), Value(false)) << "the profile step never changes rights";
}

// A member is completed even when the repository has no restaurant of its own, while an account
// without a staff document gets nothing in the restaurant.
TEST_F(AuthRepositoryTest, ProfileStepNeverCreatesAMembershipAndFallsBackToTheEmailForTheUsername)
{
    auto device = newDevice();
    const QString member = accountFor(*device, QStringLiteral("solo@example.fr"), password);
    put(QStringLiteral("users/") + member, {{QStringLiteral("activeRestaurantId"), QStringLiteral(" r2 ")}});
    put(QStringLiteral("restaurants/r2/staff/") + member, {{QStringLiteral("role"), QStringLiteral("staff")}});
    // With no restaurant in the repository, the one in the user document is used. " r2 " is
    // trimmed to "r2", written back in that form and also stored as the only entry of
    // restaurantIds.
    runTask(repository(*device, QString())->signInWithEmail(QStringLiteral("solo@example.fr"), password));
    EXPECT_EQ(read(QStringLiteral("restaurants/r2/staff_users/") + member).value(QStringLiteral("username")).toString(),
              QStringLiteral("solo"));
    const Map user = read(QStringLiteral("users/") + member);
    EXPECT_EQ(user.value(QStringLiteral("activeRestaurantId")).toString(), QStringLiteral("r2"));
    EXPECT_EQ(user.value(QStringLiteral("restaurantIds")).toArray(), docdb::Array{Value("r2")});

    const QString outsider = accountFor(*device, QStringLiteral("outsider@example.fr"), password);
    // Here the repository does name r2, but this account has no staff document there. It gets a
    // user document and no membership.
    runTask(repository(*device, QStringLiteral("r2"))->signInWithEmail(QStringLiteral("outsider@example.fr"), password));
    EXPECT_TRUE(exists(QStringLiteral("users/") + outsider));
    EXPECT_FALSE(exists(QStringLiteral("restaurants/r2/staff/") + outsider));
    EXPECT_FALSE(exists(QStringLiteral("restaurants/r2/staff_users/") + outsider));
}

// Registration trims the name, and both trims and lower-cases the e-mail, before they reach the
// account and its user document.
TEST_F(AuthRepositoryTest, RegistrationSetsTheNameRecordsTheAccountAndAsksForVerification)
{
    auto device = newDevice();
    const auto repo = repository(*device, QString());
    runTask(repo->registerWithEmail({.displayName = QStringLiteral(" Ana "),
                                     .email = QStringLiteral(" Ana@Example.FR "),
                                     .jobTitle = QStringLiteral(" Salle "),
                                     .password = password,
                                     .phone = {},
                                     .username = {}}));
    const auto user = device->auth->currentUser();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->displayName, QStringLiteral("Ana"));
    const Map stored = read(QStringLiteral("users/") + user->uid);
    EXPECT_EQ(stored.value(QStringLiteral("displayName")).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(stored.value(QStringLiteral("email")).toString(), QStringLiteral("ana@example.fr"));
    const auto outbox = runTask(device->auth->readOutbox());
    // Registration queues exactly one message, the request to verify the address.
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0].kind, auth::OutboxMessage::verifyEmail);

    // The embedded store sends no mail and says so; nothing is queued for nobody to read.
    try {
        runTask(repo->sendPasswordResetEmail(QStringLiteral("  ANA@example.fr ")));
        ADD_FAILURE() << "a reset without a mail relay must fail";
    } catch (const docdb::CloudError &error) {
        EXPECT_EQ(error.code(), auth::codes::mailNotConfigured);
    }
    // The failed reset must leave the outbox as it was, with just the verification message.
    EXPECT_EQ(runTask(device->auth->readOutbox()).size(), 1);
}

// Has two halves: one refused read, which the retry overcomes, and two refused reads, which use up
// the retry and let the error out.
TEST_F(AuthRepositoryTest, ProfileStepIsRetriedOnceAfterAPermissionRefusal)
{
    const auto denied = docdb::CloudError::store(docdb::codes::permissionDenied, QStringLiteral("too early"));
    auto device = newDevice();
    const QString uid = accountFor(*device, QStringLiteral("early@example.fr"), password);
    const auto repo = repository(*device, QString());

    device->store->failReads(QStringLiteral("users/") + uid, docdb::Source::Default, denied);
    // The fake clock is moved forward while the sign-in runs, because the retry waits on a timer
    // that would not fire by itself.
    testsupport::runAdvancing(repo->signInWithEmail(QStringLiteral("early@example.fr"), password), *device->clock);
    EXPECT_TRUE(exists(QStringLiteral("users/") + uid));

    runTask(device->auth->signOut());
    // Refuses two reads in a row, the first attempt and its single retry.
    device->store->failReads(QStringLiteral("users/") + uid, docdb::Source::Default, denied, 2);
    EXPECT_EQ(errorText([&] {
                  testsupport::runAdvancing(repo->signInWithEmail(QStringLiteral("early@example.fr"), password),
                                            *device->clock);
              }),
              QStringLiteral("[cloud_firestore/permission-denied] too early"));
    EXPECT_TRUE(device->auth->currentUser().has_value()) << "the account stays signed in";
}

// One save has to reach the account, the user document and the two restaurant documents, with the
// blanks around the values removed.
TEST_F(AuthRepositoryTest, SavingTheOwnProfileWritesAccountUserAndBothMemberDocuments)
{
    auto device = newDevice();
    const auto repo = repository(*device, QStringLiteral("r1"));
    // Kept as a function because it runs twice: first with nobody signed in, where it must fail,
    // then after the sign-up.
    const auto save = [&] {
        runTask(repo->saveCurrentUserProfile({.displayName = QStringLiteral(" Lea "),
                                              .jobTitle = QStringLiteral(" Bar "),
                                              .phone = QStringLiteral(" 07 "),
                                              .username = QStringLiteral(" lea ")}));
    };
    EXPECT_EQ(errorText(save), QStringLiteral("[firebase_auth/not-authenticated] Aucun utilisateur connecte."));

    const auto user = signUp(*device, QStringLiteral("lea@example.fr"));
    save();
    EXPECT_EQ(device->auth->currentUser()->displayName, QStringLiteral("Lea"));
    EXPECT_EQ(read(QStringLiteral("users/") + user.uid).value(QStringLiteral("displayName")).toString(),
              QStringLiteral("Lea"));
    const Map mirror = read(QStringLiteral("restaurants/r1/staff_users/") + user.uid);
    EXPECT_EQ(mirror.value(QStringLiteral("jobTitle")).toString(), QStringLiteral("Bar"));
    EXPECT_EQ(mirror.value(QStringLiteral("updatedAt")).toString(), QStringLiteral("2026-12-14T15:00:00.000"));
    // The e-mail goes to the staff document but not to this one, as the check on the staff
    // document below confirms.
    EXPECT_FALSE(mirror.contains(QStringLiteral("email")));
    const Map staff = read(QStringLiteral("restaurants/r1/staff/") + user.uid);
    EXPECT_EQ(staff.value(QStringLiteral("username")).toString(), QStringLiteral("lea"));
    EXPECT_EQ(staff.value(QStringLiteral("email")).toString(), QStringLiteral("lea@example.fr"));
    EXPECT_TRUE(staff.value(QStringLiteral("updatedAt")).isTimestamp());
}

// Follows a single stream through a sign-out, then opens another one with no restaurant.
TEST_F(AuthRepositoryTest, CurrentProfileFollowsTheAccountInTheRepositoryRestaurant)
{
    auto device = newDevice();
    const auto user = signUp(*device, QStringLiteral("member@example.fr"));
    // The role and restaurant are deliberately not in their final form: " Owner " is read as
    // "admin", and the stored "r9" gives way to r1, the restaurant the repository was made for.
    put(QStringLiteral("restaurants/r1/staff/") + user.uid,
        {{QStringLiteral("role"), QStringLiteral(" Owner ")}, {QStringLiteral("restaurantId"), QStringLiteral("r9")},
         {QStringLiteral("createdAt"), docdb::Timestamp::fromDateTime(QDateTime(QDate(2025, 1, 2), QTime(3, 4)))}});

    // The test keeps the collected stream but no reference to the repository that produced it.
    const auto profiles = testsupport::collect(repository(*device, QStringLiteral("r1"))->watchCurrentUserProfile());
    ASSERT_TRUE(testsupport::waitUntil([&] { return profiles->count() == 1; }));
    const auto profile = profiles->values.value(0);
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->restaurantId, QStringLiteral("r1"));
    EXPECT_EQ(profile->role, QStringLiteral("admin"));
    EXPECT_EQ(profile->email, QStringLiteral("member@example.fr")) << "taken from the account";
    // The stored timestamp of 2 January 2025, 03:04 comes out as text with seconds and
    // milliseconds.
    EXPECT_EQ(profile->createdAt, QStringLiteral("2025-01-02T03:04:00.000"));
    EXPECT_EQ(profile->updatedAt, QStringLiteral("2026-12-14T15:00:00.000"));

    runTask(device->auth->signOut());
    // The same stream goes on after the sign-out and delivers a second value, an empty profile,
    // instead of ending or failing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return profiles->count() == 2; }));
    EXPECT_FALSE(profiles->values.value(1).has_value());

    // With no restaurant and nobody signed in, the stream still delivers one empty value, so a
    // listener is not left waiting.
    const auto unscoped = testsupport::collect(repository(*device, QString())->watchCurrentUserProfile());
    ASSERT_TRUE(testsupport::waitUntil([&] { return unscoped->count() == 1; }));
    EXPECT_FALSE(unscoped->values.value(0).has_value());
}

} // namespace
