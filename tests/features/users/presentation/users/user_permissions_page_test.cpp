/*
 * Drives the permissions page of one account over the fixture's real database and checks the
 * page's own state, the snack bar messages and the stored member document. Each test calls start()
 * first with the role of the signed-in account, because openPage() hands on the scope that start()
 * creates; member() then stores the account that the page opens on. Saves end asynchronously, so a
 * test waits for the message of a save before it reads the result, and drains pending events where
 * nothing may happen.
 */
#include "users_page_fixture.h"
#include "tests/support/drain_events.h"

#include "features/users/presentation/users/connected_users_page_model.h"
#include "features/users/presentation/users/user_permissions_page_model.h"

#include <QSignalSpy>

namespace {

using users::UserPermissionsPageModel;
using testsupport::waitUntil;

class UserPermissionsPageTest : public userstest::UsersPageTest {
protected:
    // The page of an account as its card hands it over.
    std::unique_ptr<UserPermissionsPageModel> openPage(const auth::AppUserProfile &user)
    {
        // The page gets a bare pointer to the scope, which the fixture owns. As a local of the
        // test body the page is destroyed before the fixture, so the pointer stays valid for as
        // long as the page lives.
        auto page = std::make_unique<UserPermissionsPageModel>();
        page->setScope(scope.get());
        page->setUser(users::ConnectedUsersPageModel::profileToVariant(user));
        // The own account is recognised by comparing this uid with the uid of the shown profile:
        // u-bob is another account, a profile carrying me.uid is one's own.
        page->setAdminUid(me.uid);
        return page;
    }
    // Writes the member document and returns a profile with the same role and active flag, so that
    // the page opens on what the store holds. Name, e-mail and phone stay empty in both.
    auth::AppUserProfile member(const QString &uid, const QString &role, bool active = true)
    {
        addMember(uid, {{QStringLiteral("role"), role}, {QStringLiteral("active"), active}});
        auth::AppUserProfile profile;
        profile.uid = uid;
        profile.role = role;
        profile.active = active;
        return profile;
    }
    // Reads the document again on each call, so a test can compare the state before and after a
    // save.
    docdb::Map stored(const QString &uid) { return read(QStringLiteral("restaurants/r1/staff/") + uid); }
};

TEST_F(UserPermissionsPageTest, ShowsTheAccountWithNonRenseigneForEmptyValues)
{
    start(QStringLiteral("admin"));
    auth::AppUserProfile user;
    // No member document is written for u-bob: what the page shows here can only come from the
    // profile handed to it.
    user.uid = QStringLiteral("u-bob");
    user.displayName = QStringLiteral("Bob");
    user.phone = QStringLiteral("06 01 02 03 04");
    const auto page = openPage(user);
    // Joining label and value into one list lets a single comparison fix the texts, the number of
    // rows and their order.
    QStringList shown;
    for (const auto &field : page->details()->rows())
        shown << field.value(QStringLiteral("label")).toString() + QStringLiteral(": ")
                + field.value(QStringLiteral("value")).toString();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Nom affiche: Bob"), QStringLiteral("Email: Non renseigne"),
                                  QStringLiteral("Username: Non renseigne"),
                                  QStringLiteral("Telephone: 06 01 02 03 04")}));
    EXPECT_FALSE(page->isOwnAccount());
    EXPECT_TRUE(page->canSaveRole());
    EXPECT_EQ(page->activeLine(), QStringLiteral("L utilisateur peut acceder a l application."));
}

TEST_F(UserPermissionsPageTest, RoleSelectionFollowsTheStoredValue)
{
    start(QStringLiteral("admin"));
    struct Case {
        const char *stored;
        const char *selected;
        int index;
    };
    // The index is the place in the choice admin, manager, staff. An empty role selects staff, at
    // 2; a value outside the three keeps its own text and gets -1. The match is case-sensitive, so
    // "Manager" is not found at 1.
    const QList<Case> cases = {
        {"admin", "admin", 0}, {"manager", "manager", 1}, {"staff", "staff", 2}, {"", "staff", 2},
        {"owner", "owner", -1}, {"Manager", "Manager", -1},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.stored);
        auth::AppUserProfile user;
        user.uid = QStringLiteral("u-x");
        user.role = QString::fromLatin1(entry.stored);
        const auto page = openPage(user);
        EXPECT_EQ(page->role()->selected(), QString::fromLatin1(entry.selected));
        EXPECT_EQ(page->role()->index(), entry.index);
    }
}

TEST_F(UserPermissionsPageTest, SavingAnUntouchedUnknownRoleSendsItUnchanged)
{
    start(QStringLiteral("admin"));
    const auto page = openPage(member(QStringLiteral("u-chef"), QStringLiteral("chef")));
    // The second tap comes while the page says it is saving, however fast the save ends.
    int tapsWhileSaving = 0;
    QObject::connect(page.get(), &UserPermissionsPageModel::savingChanged, [&] {
        // The counter moves only while saving() is true, and only the first such signal taps
        // again. A second save would raise the signal once more and bring the counter to 2, which
        // the check after the wait would catch.
        if (page->saving() && tapsWhileSaving++ == 0) {
            EXPECT_FALSE(page->canSaveRole());
            page->saveRole();
        }
    });
    page->saveRole();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Rôle mis à jour.")));
    EXPECT_EQ(tapsWhileSaving, 1);
    EXPECT_FALSE(page->saving());
    // Gives a second save, had one been started, the time to queue its message before the whole
    // list is compared.
    testsupport::drainEvents();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Rôle mis à jour.")}) << "the busy button took one tap";
    // The store normalises what it is sent: anything but owner, admin and manager is staff.
    EXPECT_EQ(stored(QStringLiteral("u-chef")).value(QStringLiteral("role")).toString(), QStringLiteral("staff"));
}

TEST_F(UserPermissionsPageTest, ChoosingARoleChangesOnlyTheSelectionUntilSaved)
{
    start(QStringLiteral("admin"));
    const auto page = openPage(member(QStringLiteral("u-bob"), QStringLiteral("staff")));
    // The second call is ignored, since owner is not among the offered roles: the selection stays
    // on manager, at index 1.
    page->role()->choose(QStringLiteral("manager"));
    page->role()->choose(QStringLiteral("owner"));
    EXPECT_EQ(page->role()->selected(), QStringLiteral("manager"));
    EXPECT_EQ(page->role()->index(), 1);
    // A write started by choose() would land during this drain, so the stored role read next shows
    // that choosing alone saves nothing.
    testsupport::drainEvents();
    EXPECT_EQ(stored(QStringLiteral("u-bob")).value(QStringLiteral("role")).toString(), QStringLiteral("staff"));
    page->saveRole();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Rôle mis à jour.")));
    EXPECT_EQ(stored(QStringLiteral("u-bob")).value(QStringLiteral("role")).toString(), QStringLiteral("manager"));
}

TEST_F(UserPermissionsPageTest, TheSwitchSavesAtOnceAndMovesOnlyOnSuccess)
{
    start(QStringLiteral("admin"));
    const auto page = openPage(member(QStringLiteral("u-bob"), QStringLiteral("staff")));
    page->setActive(false);
    // Read before the event loop runs again, hence before the answer to the change can have been
    // handled.
    EXPECT_TRUE(page->isActive()) << "the switch keeps its position until the answer";
    EXPECT_TRUE(waitForMessage(QStringLiteral("Compte désactivé.")));
    EXPECT_FALSE(page->isActive());
    EXPECT_EQ(page->activeLine(), QStringLiteral("L acces a l application est bloque."));
    EXPECT_EQ(stored(QStringLiteral("u-bob")).value(QStringLiteral("active")), docdb::Value(false));
}

TEST_F(UserPermissionsPageTest, ARefusedChangeLeavesTheSwitchAndShowsTheError)
{
    start(QStringLiteral("manager"));
    // The document starts with active set to true, the default of member(), which is the value the
    // last check expects to find untouched.
    const auto page = openPage(member(QStringLiteral("u-bob"), QStringLiteral("staff")));
    page->setActive(false);
    // If the wait times out, the failure text lists the messages that did appear, separated by a
    // bar.
    EXPECT_TRUE(waitForMessage(QStringLiteral("Erreur : Seul un admin peut activer ou desactiver un compte.")))
        << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(page->isActive());
    EXPECT_EQ(stored(QStringLiteral("u-bob")).value(QStringLiteral("active")), docdb::Value(true));
}

TEST_F(UserPermissionsPageTest, TheOwnAccountCannotBeChangedHere)
{
    start(QStringLiteral("admin"));
    auth::AppUserProfile self;
    // start() has already stored a member document for this uid with the role admin, so member()
    // is not needed.
    self.uid = me.uid;
    self.role = QStringLiteral("admin");
    const auto page = openPage(self);
    EXPECT_TRUE(page->isOwnAccount());
    EXPECT_FALSE(page->canSaveRole());
    page->role()->choose(QStringLiteral("staff"));
    page->setActive(false);
    page->saveRole();
    // No message is expected that could be waited for; draining gives a wrongly started save the
    // chance to show itself.
    testsupport::drainEvents();
    EXPECT_EQ(page->role()->selected(), QStringLiteral("admin"));
    EXPECT_TRUE(page->isActive());
    EXPECT_FALSE(page->saving());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(stored(me.uid).value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
}

} // namespace
