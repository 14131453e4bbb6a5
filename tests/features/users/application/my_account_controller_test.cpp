/*
 * Runs the account controller against a test device with a signed-in user and checks three
 * outcomes together: the returned message, what the store holds and what the session reports. The
 * controller comes from the provider container, and its tasks are run to their end before anything
 * is compared. Profile saves and reset mails use the plain fixture. The sign-out tests derive from
 * it and replace the scoped providers with recorders, so the order of rebuilds around a sign-out
 * can be compared as a list of names.
 */
#include "account_fixture.h"

#include "core/session/session_errors.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "features/users/application/my_account_controller.h"
#include "platform/auth/auth_error.h"

namespace {

using users::MyAccountController;
using core::SettingsActionResult;
using testsupport::runTask;
using testsupport::waitUntil;

class MyAccountControllerTest : public testsupport::AccountTest {
protected:
    // Waits for the save to finish, so a test can read the store on the next line. An argument
    // left out is sent as an empty text, not as a request to keep the stored value.
    core::SettingsActionResult save(const QString &displayName, const QString &jobTitle = {}, const QString &phone = {},
                              const QString &username = {})
    {
        return runTask(controller().saveProfile(
            {.displayName = displayName, .jobTitle = jobTitle, .phone = phone, .username = username}));
    }

    // Asked from the container at each use, so a test holds no controller across a provider
    // change.
    MyAccountController &controller() { return *container.read(users::myAccountControllerProvider); }
};

TEST_F(MyAccountControllerTest, RefusesDisplayNamesUnderTwoCharactersAsTheUserSeesThemAndWritesNothing)
{
    const QString refusal = QStringLiteral("Le nom affiché doit contenir au moins 2 caractères.");
    // The minimum counts letters as a reader sees them, after trimming. "   A  " is one letter.
    // The accented E is two code points but one letter, and one emoji has a QString length of 2,
    // so a plain length check would wrongly accept both. Two emojis make two letters and pass.
    const struct {
        const char *displayName;
        bool accepted;
    } cases[] = {
        {"", false},
        {"A", false},
        {"   A  ", false},
        {"\u00c9", false},
        {"E\u0301", false},       // one letter with a combining accent
        {"\U0001F600", false},    // one emoji, two UTF-16 units
        {"Al", true},
        {" Jo ", true},
        {"\U0001F600\U0001F600", true},
    };
    for (const auto &c : cases) {
        const QString displayName = QString::fromUtf8(c.displayName);
        // Puts a known name back before each case. Without it, a refused name that follows an
        // accepted one would be compared with that earlier save.
        runTask(m_database->merge(staffPath(), {{QStringLiteral("displayName"), QStringLiteral("before")}}));
        const auto result = save(displayName);
        EXPECT_EQ(result.isSuccess, c.accepted) << c.displayName;
        EXPECT_EQ(result.message, c.accepted ? QStringLiteral("Profil enregistré.") : refusal) << c.displayName;
        // An accepted name is stored trimmed, so " Jo " becomes "Jo". A refused one must leave
        // "before" in place.
        EXPECT_EQ(read(staffPath()).value(QStringLiteral("displayName")).toText(),
                  c.accepted ? displayName.trimmed() : QStringLiteral("before"))
            << c.displayName;
    }
}

TEST_F(MyAccountControllerTest, StoresTheTextsTrimmedAndReloadsTheProfile)
{
    // The phone is two spaces, which trims down to an empty text. The username starts with a tab,
    // so trimming has to cover more than spaces.
    const auto result = save(QStringLiteral("  Léa Martin "), QStringLiteral(" Cheffe de rang "), QStringLiteral("  "),
                             QStringLiteral("\tlea.m "));
    ASSERT_TRUE(result.isSuccess) << result.message.toStdString();
    EXPECT_EQ(result.message, QStringLiteral("Profil enregistré."));

    // The profile is kept in two documents, and a save has to leave the same four values in both.
    for (const QString &path : {staffPath(), QStringLiteral("restaurants/r1/staff_users/") + user.uid}) {
        const auto stored = read(path);
        EXPECT_EQ(stored.value(QStringLiteral("displayName")).toText(), QStringLiteral("Léa Martin")) << path.toStdString();
        EXPECT_EQ(stored.value(QStringLiteral("jobTitle")).toText(), QStringLiteral("Cheffe de rang")) << path.toStdString();
        EXPECT_EQ(stored.value(QStringLiteral("phone")).toText(), QString()) << path.toStdString();
        EXPECT_EQ(stored.value(QStringLiteral("username")).toText(), QStringLiteral("lea.m")) << path.toStdString();
    }
    // The name held by the sign-in account follows the save as well, not just the stored
    // documents.
    EXPECT_EQ(device->auth->currentUser()->displayName, QStringLiteral("Léa Martin"));
    // The reload of the profile provider may end after the save task, hence a wait instead of a
    // direct check.
    EXPECT_TRUE(waitUntil([&] {
        const auto profile = loadedProfile();
        return profile && profile->displayName == QStringLiteral("Léa Martin") && profile->phone.isEmpty();
    }));
}

TEST_F(MyAccountControllerTest, FailuresReadErreurAndTheErrorText)
{
    const auto unavailable = docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("Hors ligne."));
    // Makes the write to the staff document fail. The expected text differs from the "Hors ligne."
    // given here, because the message is chosen from the error code.
    device->store->failWrites(staffPath(), unavailable);
    const auto failedSave = save(QStringLiteral("Lea Martin"));
    EXPECT_FALSE(failedSave.isSuccess);
    EXPECT_EQ(failedSave.message,
              QStringLiteral("Erreur : Serveur injoignable : l'appareil est hors ligne ou le serveur est arrete."));
    // The failed save leaves the fixture's name, "Lea", in the store.
    EXPECT_EQ(read(staffPath()).value(QStringLiteral("displayName")).toText(), QStringLiteral("Lea"));

    const auto noMail = runTask(controller().sendResetEmail(QString()));
    EXPECT_FALSE(noMail.isSuccess);
    EXPECT_EQ(noMail.message, QStringLiteral("Erreur : ") + auth::authError(auth::codes::invalidEmail).message());

    runTask(device->auth->signOut());
    // The session follows the sign-out with a delay. Saving before it reports signedOut could test
    // the wrong state.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(core::AppSessionStatus::signedOut); }));
    const auto signedOutSave = save(QStringLiteral("Lea Martin"));
    EXPECT_FALSE(signedOutSave.isSuccess);
    EXPECT_EQ(signedOutSave.message, QStringLiteral("Erreur : ") + core::notSignedInError().message());
}

// A valid address is used here, so the failure comes from the missing mail relay and not from the
// address check.
TEST_F(MyAccountControllerTest, ResetWithoutAMailRelaySaysSoRatherThanSent)
{
    const auto result = runTask(controller().sendResetEmail(QStringLiteral("lea@example.fr")));
    EXPECT_FALSE(result.isSuccess);
    EXPECT_EQ(result.message,
              QStringLiteral("Erreur : L'envoi de mails n'est pas configure sur ce serveur : demandez a l'administrateur."));
}

// Records every build of the restaurant-scoped providers that exist, in order.
class SignOutTest : public MyAccountControllerTest {
protected:
    void SetUp() override
    {
        MyAccountControllerTest::SetUp();
        record(catalog::catalogCategoriesStreamProvider, "catalogCategories");
        record(catalog::catalogRulesStreamProvider, "catalogRules");
        record(auth::currentUserProfileProvider, "currentUserProfile");
        record(restaurant::restaurantProfileStreamProvider, "restaurantProfile");
        record(auth::staffUsersStreamProvider, "staffUsers");
        // What the application binds for the areas above (reservations, cash register, notes, printing).
        container.overrideWithValue(users::signOutInvalidationsProvider,
                                    users::SignOutInvalidations([this](state::ProviderContainer &) {
                                        builds.append(QStringLiteral("areasAbove"));
                                    }));
        // Listening in record() can already build the providers, so the list is emptied and the
        // tests see just what signing out adds.
        builds.clear();
    }

    // Replaces a provider with one that notes its name at each build and then yields a default
    // value. The lambda keeps the name as a bare pointer, so pass a string literal.
    template <typename P>
    void record(const P &provider, const char *name)
    {
        container.overrideWith(provider, [this, name](state::Ref &) {
            builds.append(QString::fromLatin1(name));
            return state::Stream<typename P::Value>::value(typename P::Value{});
        });
        // The subscription is stored so that the provider stays listened to for the whole test. A
        // temporary one would end with this statement.
        listening.push_back(container.listen(provider, [](const auto &) {}));
    }

    // The order expected from one round of invalidations. It differs from the order of
    // registration in SetUp, where restaurantProfile comes fourth and areasAbove last, so it
    // reflects what signOut does.
    const QStringList oneRound{QStringLiteral("catalogCategories"), QStringLiteral("catalogRules"),
                               QStringLiteral("currentUserProfile"), QStringLiteral("areasAbove"),
                               QStringLiteral("restaurantProfile"), QStringLiteral("staffUsers")};
    QStringList builds;
    std::vector<state::Subscription> listening;
};

// Twelve entries are expected: the six names once before the sign-out and once after it. They are
// compared as soon as the task ends, so both rounds must be complete by then.
TEST_F(SignOutTest, RebuildsTheScopedProvidersInOrderBeforeAndAfterSigningOut)
{
    const auto result = runTask(controller().signOut());
    EXPECT_TRUE(result.isSuccess);
    EXPECT_EQ(result.message, QStringLiteral("Déconnexion effectuée."));
    EXPECT_EQ(builds, oneRound + oneRound);
    EXPECT_FALSE(device->auth->currentUser().has_value());
    EXPECT_TRUE(waitUntil([&] { return sessionIs(core::AppSessionStatus::signedOut); }));
}

TEST_F(SignOutTest, ARefusedSignOutKeepsTheUserSignedIn)
{
    const auto refusal = auth::authError(auth::codes::internal);
    // Set before the call, since it is the next sign-out that fails with it.
    authService->nextSignOutFailure = refusal;
    const auto result = runTask(controller().signOut());
    EXPECT_FALSE(result.isSuccess);
    EXPECT_EQ(result.message, QStringLiteral("Erreur : ") + refusal.message());
    // One round of six shows that the first invalidation runs before the sign-out is tried, and
    // that a refusal stops the second.
    EXPECT_EQ(builds, oneRound);
    EXPECT_TRUE(device->auth->currentUser().has_value());
    EXPECT_TRUE(sessionIs(core::AppSessionStatus::ready));
}

} // namespace
