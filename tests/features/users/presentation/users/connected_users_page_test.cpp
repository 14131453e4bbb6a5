/*
 * Tests the page where an admin sees access requests, active invitations and accounts, and acts on
 * them. Documents are put in the store first, then start() signs in with a role, and openPage()
 * attaches a model to the resulting scope. Lists and results arrive later, so the tests wait on
 * the page's state or on the messages before comparing rows. The invitation tests depend on the
 * device's clock, and navigation is observed through the app-wide navigator key.
 */
#include "users_page_fixture.h"
#include "tests/support/drain_events.h"

#include "core/widgets/navigation/navigator_key.h"
#include "features/auth/domain/invitation/invitation_qr_payload.h"
#include "features/users/presentation/users/connected_users_page_model.h"

#include <QSignalSpy>

#include <chrono>

namespace {

using users::ConnectedUsersPageModel;
using testsupport::waitUntil;

// Takes one value from every row, in list order, so a single comparison covers both content and
// sorting. A missing key gives an empty text in its place, not a shorter list.
QStringList column(const kit::MapRowsModel *rows, const char *key)
{
    QStringList values;
    for (const auto &row : rows->rows())
        values << row.value(QString::fromLatin1(key)).toString();
    return values;
}

class ConnectedUsersPageTest : public userstest::UsersPageTest {
protected:
    // Needs start() to have run, since the scope comes from it. The caller owns the page, and
    // destroying it stands for closing it.
    std::unique_ptr<ConnectedUsersPageModel> openPage()
    {
        auto page = std::make_unique<ConnectedUsersPageModel>();
        page->setScope(scope.get());
        return page;
    }
    // True for Ready, Denied and Error alike, so a test that expects one of them fails on its own
    // comparison and not on a timeout.
    static bool settled(const ConnectedUsersPageModel &page)
    {
        return page.bodyState() != ConnectedUsersPageModel::Body::Loading;
    }
    // The invite code is the same for every request. A test that approves one has to add an
    // invitation under ZLT-OLDCODE1 itself.
    void addRequest(const QString &uid, const QString &status, const QString &displayName)
    {
        put(QStringLiteral("restaurants/r1/access_requests/") + uid,
            {{QStringLiteral("userId"), uid}, {QStringLiteral("restaurantId"), restaurantId},
             {QStringLiteral("restaurantName"), QStringLiteral("Crêperie Été")},
             {QStringLiteral("email"), uid + QStringLiteral("@x.fr")}, {QStringLiteral("displayName"), displayName},
             {QStringLiteral("inviteCode"), QStringLiteral("ZLT-OLDCODE1")}, {QStringLiteral("status"), status}});
    }
    // Status and expiry are set independently, which allows an invitation that is still "active"
    // but already past its time. The expiry is converted to UTC before it is stored.
    void addInvite(const QString &code, const QString &status, const QDateTime &expiresAt)
    {
        put(QStringLiteral("restaurant_invites/") + code,
            {{QStringLiteral("inviteCode"), code}, {QStringLiteral("restaurantId"), restaurantId},
             {QStringLiteral("restaurantName"), QStringLiteral("Crêperie Été")}, {QStringLiteral("status"), status},
             {QStringLiteral("createdBy"), me.uid},
             {QStringLiteral("expiresAt"), docdb::Timestamp::fromDateTime(expiresAt.toUTC())}});
    }
};

TEST_F(ConnectedUsersPageTest, OnlyAnExactAdminRoleOpensThePage)
{
    struct Case {
        const char *role;
        ConnectedUsersPageModel::Body state;
    };
    using Body = ConnectedUsersPageModel::Body;
    const QList<Case> cases = {{"manager", Body::Denied}, {"staff", Body::Denied}, {"admin", Body::Ready}};
    // start() runs again for each role. The page is local to the loop body, so it is destroyed
    // before the next start() sets up another role.
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.role);
        start(QString::fromLatin1(entry.role));
        const auto page = openPage();
        ASSERT_TRUE(waitUntil([&] { return settled(*page); }));
        EXPECT_EQ(page->bodyState(), entry.state);
        // A refusal is a state of its own and carries no error text.
        EXPECT_EQ(page->errorText(), QString());
    }

    // Stored roles reach the profile normalised; a profile that still carries another
    // spelling is refused all the same.
    auth::AppUserProfile profile;
    profile.uid = me.uid;
    profile.role = QStringLiteral("Admin");
    // Replaces the profile after the last pass has signed in as "admin". The outcome therefore
    // depends on the spelling "Admin" in the profile alone, which must give Denied.
    container->overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(profile));
    const auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }));
    EXPECT_EQ(page->bodyState(), ConnectedUsersPageModel::Body::Denied);
}

TEST_F(ConnectedUsersPageTest, AFailedListIsShownWithItsPrefix)
{
    start(QStringLiteral("admin"));
    // Overridden before the page opens, so its first load already fails. The text shown is the
    // prefix followed by the wording for the unavailable code, which is longer than the message
    // passed here.
    container->overrideWith(auth::staffUsersStreamProvider, [](state::Ref &) {
        return state::Stream<QList<auth::AppUserProfile>>::error(std::make_exception_ptr(
            docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("Serveur injoignable."))));
    });
    const auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }));
    EXPECT_EQ(page->bodyState(), ConnectedUsersPageModel::Body::Error);
    EXPECT_EQ(page->errorText(), QStringLiteral("Erreur de chargement des utilisateurs : Serveur injoignable : l'appareil "
                                                "est hors ligne ou le serveur est arrete."));
}

TEST_F(ConnectedUsersPageTest, ListsPendingRequestsActiveInvitesAndSortedAccounts)
{
    // Three accounts join the signed-in admin. "bob" and "Bob" differ just by case, to test the
    // sorting, and "Bob" has no e-mail. Neither sets the active flag, and both are expected among
    // the active accounts.
    addMember(QStringLiteral("u-bob"), {{QStringLiteral("displayName"), QStringLiteral("bob")},
                                        {QStringLiteral("email"), QStringLiteral("bob@x.fr")},
                                        {QStringLiteral("role"), QStringLiteral("staff")},
                                        {QStringLiteral("jobTitle"), QStringLiteral("Serveur")}});
    addMember(QStringLiteral("u-Bob"), {{QStringLiteral("displayName"), QStringLiteral("Bob")},
                                        {QStringLiteral("role"), QStringLiteral("manager")}});
    addMember(QStringLiteral("u-zoe"), {{QStringLiteral("displayName"), QStringLiteral("Zoé")},
                                        {QStringLiteral("role"), QStringLiteral("staff")},
                                        {QStringLiteral("active"), false}});
    addRequest(QStringLiteral("u-leo"), QStringLiteral("pending"), QStringLiteral("Leo"));
    // A rejected request must stay out of the list, hence the count of 1 in the header.
    addRequest(QStringLiteral("u-old"), QStringLiteral("rejected"), QStringLiteral("Old"));
    // Expiry times are counted from the device's clock, the one moved forward further down, and
    // not from the system time.
    const QDateTime now = device->clock->now();
    // Two of the four invitations qualify. USED0003 has time left but the wrong status, and
    // PAST0004 has the right status but ended a second ago.
    addInvite(QStringLiteral("ZLT-FRESH001"), QStringLiteral("active"), now.addSecs(600));
    addInvite(QStringLiteral("ZLT-LATER002"), QStringLiteral("active"), now.addSecs(60));
    addInvite(QStringLiteral("ZLT-USED0003"), QStringLiteral("used"), now.addSecs(600));
    addInvite(QStringLiteral("ZLT-PAST0004"), QStringLiteral("active"), now.addSecs(-1));
    start(QStringLiteral("admin"));

    const auto page = openPage();
    // Ready says nothing about the invitations, which load separately from the accounts. Their two
    // headers are awaited as well, as they stay empty until there are rows.
    ASSERT_TRUE(waitUntil([&] { return page->bodyState() == ConnectedUsersPageModel::Body::Ready && !page->invitations()->invitesHeader().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !page->invitations()->requestsHeader().isEmpty(); }));

    EXPECT_EQ(page->invitations()->requestsHeader(), QStringLiteral("Demandes a valider (1)"));
    EXPECT_EQ(column(page->invitations()->requests(), "title"), QStringList{QStringLiteral("Leo")});
    // The subtitle joins e-mail, restaurant and invite code.
    EXPECT_EQ(column(page->invitations()->requests(), "subtitle"),
              QStringList{QStringLiteral("u-leo@x.fr - Crêperie Été - ZLT-OLDCODE1")});
    EXPECT_EQ(page->invitations()->invitesHeader(), QStringLiteral("QR actifs (2)"));
    EXPECT_EQ(column(page->invitations()->invites(), "title"),
              (QStringList{QStringLiteral("QR Crêperie Été"), QStringLiteral("QR Crêperie Été")}));
    // Four accounts are the admin and the three added above. Zoé is the inactive one, which leaves
    // 3 active.
    EXPECT_EQ(page->roster()->summaryLine(), QStringLiteral("4 compte(s) liste(s) - 3 actif(s), 1 inactif(s)"));
    EXPECT_FALSE(page->roster()->noUsers());
    EXPECT_EQ(page->roster()->activeHeader(), QStringLiteral("Comptes actifs (3)"));
    // u-Bob comes before u-bob although it was added after it, so the order comes from sorting and
    // not from insertion.
    EXPECT_EQ(column(page->roster()->active(), "uid"),
              (QStringList{me.uid, QStringLiteral("u-Bob"), QStringLiteral("u-bob")}));
    // A missing e-mail is replaced by "Sans email". The job title is added at the end when there
    // is one, as for bob.
    EXPECT_EQ(column(page->roster()->active(), "subtitle"),
              (QStringList{QStringLiteral("ana@example.fr - admin"), QStringLiteral("Sans email - manager"),
                           QStringLiteral("bob@x.fr - staff - Serveur")}));
    EXPECT_EQ(page->roster()->inactiveHeader(), QStringLiteral("Comptes inactifs (1)"));
    // Compares the whole row, so a key added to or removed from the model fails here and the QML
    // that reads it can be checked.
    EXPECT_EQ(page->roster()->inactive()->rows(), (QList<QVariantMap>{QVariantMap{{QStringLiteral("id"), QStringLiteral("u-zoe")},
                                                               {QStringLiteral("uid"), QStringLiteral("u-zoe")},
                                                               {QStringLiteral("initial"), QStringLiteral("Z")},
                                                               {QStringLiteral("title"), QStringLiteral("Zoé")},
                                                               {QStringLiteral("subtitle"), QStringLiteral("Sans email - staff")},
                                                               {QStringLiteral("active"), false}}}));

    // An invitation past its expiry leaves the list at the next rebuild, whatever its status says.
    device->clock->advance(std::chrono::seconds(61));
    // Moving the clock does not rebuild the list by itself. After 61 seconds LATER002, valid for
    // 60, is one second past its expiry, while FRESH001 still has 539 seconds left.
    page->invitations()->refresh();
    EXPECT_EQ(column(page->invitations()->invites(), "inviteCode"), QStringList{QStringLiteral("ZLT-FRESH001")});
    EXPECT_EQ(page->invitations()->invitesHeader(), QStringLiteral("QR actifs (1)"));
}

TEST_F(ConnectedUsersPageTest, EmptySectionsAreLeftOut)
{
    start(QStringLiteral("admin"));
    // Empties the account list, including the admin's own entry. The page still opens, since
    // access depends on the profile and not on this list.
    container->overrideWithValue(auth::staffUsersStreamProvider, QList<auth::AppUserProfile>());
    const auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return page->bodyState() == ConnectedUsersPageModel::Body::Ready; }));
    // Empty lists give no change to wait for, so pending events are run to let any late row appear
    // before the checks.
    testsupport::drainEvents();
    EXPECT_EQ(page->invitations()->requestsHeader(), QString());
    EXPECT_TRUE((page->invitations()->requests()->rowCount() == 0));
    EXPECT_EQ(page->invitations()->invitesHeader(), QString());
    EXPECT_TRUE((page->invitations()->invites()->rowCount() == 0));
    EXPECT_TRUE(page->roster()->noUsers());
    // The summary stays visible with zeros, while the section headers become empty texts.
    EXPECT_EQ(page->roster()->summaryLine(), QStringLiteral("0 compte(s) liste(s) - 0 actif(s), 0 inactif(s)"));
    EXPECT_EQ(page->roster()->activeHeader(), QString());
    EXPECT_EQ(page->roster()->inactiveHeader(), QString());
}

TEST_F(ConnectedUsersPageTest, GenerateQrTwiceListsTwoInvitesAndOpensTheDialogForEach)
{
    start(QStringLiteral("admin"));
    const auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return page->bodyState() == ConnectedUsersPageModel::Body::Ready; }));

    // Created before the first generate(), or early dialog changes would be missed.
    QSignalSpy dialogs(page->inviteQr(), &users::InviteQrSharing::dialogChanged);
    page->inviteQr()->generate();
    page->inviteQr()->generate();
    // Two rows show that both invitations were stored and listed. At least three dialog changes
    // are required, so one change per call is not enough to end the wait.
    ASSERT_TRUE(waitUntil([&] { return page->invitations()->invites()->rowCount() == 2 && dialogs.size() >= 3; }));
    EXPECT_EQ(page->invitations()->invitesHeader(), QStringLiteral("QR actifs (2)"));

    auto *dialog = page->inviteQr()->dialog();
    ASSERT_NE(dialog, nullptr);
    // Which of the two invitations the dialog shows is left open. It just has to be one of those
    // listed.
    EXPECT_TRUE(column(page->invitations()->invites(), "inviteCode").contains(dialog->inviteCode()));
    EXPECT_EQ(dialog->restaurantLine(), QStringLiteral("Crêperie Été"));
    // The payload is rebuilt from the dialog's own code, so the test holds for whichever
    // invitation is shown.
    EXPECT_EQ(dialog->payload(), auth::buildRestaurantInviteQrPayload(me.uid, dialog->inviteCode(), restaurantId,
                                                                      QStringLiteral("Crêperie Été")));

    dialog->copyCode();
    EXPECT_EQ(clipboard->texts, QStringList{dialog->inviteCode()});
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Code invitation copie.")});
    // The model drops its dialog when told that it was closed. The pointer taken above is not used
    // after this call.
    page->inviteQr()->dialogClosed();
    EXPECT_EQ(page->inviteQr()->dialog(), nullptr);

    // The icon of a listed invitation opens the dialog again.
    const QString other = column(page->invitations()->invites(), "inviteCode").last();
    // Opens the dialog from the code of a listed row, without creating another invitation.
    page->inviteQr()->show(other);
    ASSERT_NE(page->inviteQr()->dialog(), nullptr);
    EXPECT_EQ(page->inviteQr()->dialog()->inviteCode(), other);
}

// Builds the dialog model directly, without a page. The invite has no restaurant name, which gives
// the general "Rejoindre ce restaurant" line.
TEST_F(ConnectedUsersPageTest, ACopyAfterTheDialogClosedConfirmsNothing)
{
    start(QStringLiteral("admin"));
    auth::RestaurantInvite invite;
    invite.inviteCode = QStringLiteral("ZLT-AB12CD34");
    users::InviteQrDialogModel dialog(*container, invite);
    EXPECT_EQ(dialog.restaurantLine(), QStringLiteral("Rejoindre ce restaurant"));
    dialog.dismiss();
    // The copy still reaches the clipboard after dismiss(). What the dismissal holds back is the
    // confirmation message.
    dialog.copyCode();
    EXPECT_EQ(clipboard->texts, QStringList{QStringLiteral("ZLT-AB12CD34")});
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(ConnectedUsersPageTest, GenerateQrFailureShowsTheErrorText)
{
    // A manager's page is denied, but generate() can still be called on the model. The refusal has
    // to come from the generation itself and be shown with the "QR impossible: " prefix.
    start(QStringLiteral("manager"));
    const auto page = openPage();
    page->inviteQr()->generate();
    EXPECT_TRUE(waitForMessage(QStringLiteral("QR impossible: Seul un admin peut inviter un utilisateur.")))
        << messages().join(QLatin1Char('|')).toStdString();
    // A failed generation must not leave an empty dialog open.
    EXPECT_EQ(page->inviteQr()->dialog(), nullptr);
}

TEST_F(ConnectedUsersPageTest, RefusingAndCancellingShowTheirResultsAndUpdateTheLists)
{
    addRequest(QStringLiteral("u-leo"), QStringLiteral("pending"), QStringLiteral("Leo"));
    addInvite(QStringLiteral("ZLT-FRESH001"), QStringLiteral("active"), device->clock->now().addSecs(600));
    start(QStringLiteral("admin"));
    const auto page = openPage();
    // Both lists must have filled first. Otherwise the check for empty lists at the end could pass
    // before anything had loaded.
    ASSERT_TRUE(waitUntil([&] { return !(page->invitations()->requests()->rowCount() == 0) && !(page->invitations()->invites()->rowCount() == 0); }));

    // The two actions start back to back, without waiting for the first to finish. Both messages
    // have to arrive, so one must not cancel or hide the other.
    page->rejectRequest(QStringLiteral("u-leo"));
    page->cancelInvite(QStringLiteral("ZLT-FRESH001"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Demande refusee.")));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Invitation annulee.")));
    // The test does not call refresh(): the lists have to follow the store by themselves.
    EXPECT_TRUE(waitUntil([&] { return (page->invitations()->requests()->rowCount() == 0) && (page->invitations()->invites()->rowCount() == 0); }));
    EXPECT_EQ(page->invitations()->requestsHeader(), QString());
    EXPECT_EQ(page->invitations()->invitesHeader(), QString());
}

TEST_F(ConnectedUsersPageTest, AResultArrivingAfterThePageClosedIsNotShown)
{
    addRequest(QStringLiteral("u-leo"), QStringLiteral("pending"), QStringLiteral("Leo"));
    start(QStringLiteral("admin"));
    auto page = openPage();
    // Called without waiting for the request list, as the uid is enough to refuse a request. The
    // page is then destroyed while the write is under way.
    page->rejectRequest(QStringLiteral("u-leo"));
    page.reset();
    // The refusal must still reach the store. Waiting for it also ensures that there was a result
    // which could have been shown.
    EXPECT_TRUE(waitUntil([&] {
        return read(QStringLiteral("restaurants/r1/access_requests/u-leo")).value(QStringLiteral("status")).toString() ==
               QLatin1String("rejected");
    }));
    // Lets a late result be delivered before the check that no message appeared.
    testsupport::drainEvents();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(ConnectedUsersPageTest, ChooseRoleOpensTheReviewOfThatRequest)
{
    addRequest(QStringLiteral("u-leo"), QStringLiteral("pending"), QStringLiteral("Leo"));
    // Matches the code that addRequest() writes into the request, so the approval finds an active
    // invitation behind it.
    addInvite(QStringLiteral("ZLT-OLDCODE1"), QStringLiteral("active"), device->clock->now().addSecs(600));
    start(QStringLiteral("admin"));
    const auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return !(page->invitations()->requests()->rowCount() == 0); }));

    // The review is there as soon as this call returns, with no wait, so the request must already
    // be in the list. That is why its row is awaited first.
    page->chooseRole(QStringLiteral("u-leo"));
    ASSERT_NE(page->review(), nullptr);
    EXPECT_EQ(page->review()->request().userId, QStringLiteral("u-leo"));
    // The role is set before approving, since it is the one the new member is given.
    page->review()->setRole(QStringLiteral("staff"));
    page->review()->approve();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Utilisateur ajoute au restaurant.")))
        << messages().join(QLatin1Char('|')).toStdString();
    // The review closes by itself after the result. The page then returns null, so do not keep a
    // pointer to the review past approve().
    EXPECT_TRUE(waitUntil([&] { return page->review() == nullptr; })) << "the review closes with its result";
    // The approved user appears among the active accounts without a refresh from the test.
    EXPECT_TRUE(waitUntil([&] { return column(page->roster()->active(), "uid").contains(QStringLiteral("u-leo")); }));
}

TEST_F(ConnectedUsersPageTest, TappingAnAccountPushesItsPermissionsWithTheAdminUid)
{
    addMember(QStringLiteral("u-bob"), {{QStringLiteral("displayName"), QStringLiteral("Bob")},
                                        {QStringLiteral("role"), QStringLiteral("staff")},
                                        {QStringLiteral("phone"), QStringLiteral("0601")}});
    start(QStringLiteral("admin"));
    const auto page = openPage();
    // Two rows are the admin and Bob. openUser() gets just a uid, so the account has to be loaded
    // before the tap.
    ASSERT_TRUE(waitUntil([&] { return page->roster()->active()->rowCount() == 2; }));

    // The navigator key is shared by the whole application, so the spy is created right before the
    // tap and counts that push alone.
    QSignalSpy pushes(&navigation::appRootNavigatorKey(), &navigation::NavigatorKey::pushRequested);
    page->openUser(QStringLiteral("u-bob"));
    ASSERT_EQ(pushes.size(), 1);
    // The signal carries the page's URL first and the properties for the new page second.
    EXPECT_EQ(pushes[0][0].toUrl(), QUrl(QStringLiteral("qrc:/qt/qml/Orvanel/Users/UserPermissionsPage.qml")));
    const auto properties = pushes[0][1].toMap();
    // The admin's uid is passed next to the tapped account, so the two must not be mixed up:
    // adminUid is the signed-in user and user.uid is u-bob.
    EXPECT_EQ(properties.value(QStringLiteral("adminUid")).toString(), me.uid);
    // The new page gets the same scope object by pointer, so it works on the same container as
    // this one.
    EXPECT_EQ(properties.value(QStringLiteral("scope")).value<QObject *>(), scope.get());
    // The account travels as a map of its fields, including the phone, which the row subtitles of
    // the list do not show.
    const auto user = properties.value(QStringLiteral("user")).toMap();
    EXPECT_EQ(user.value(QStringLiteral("uid")).toString(), QStringLiteral("u-bob"));
    EXPECT_EQ(user.value(QStringLiteral("phone")).toString(), QStringLiteral("0601"));
    EXPECT_EQ(user.value(QStringLiteral("role")).toString(), QStringLiteral("staff"));
}

} // namespace
