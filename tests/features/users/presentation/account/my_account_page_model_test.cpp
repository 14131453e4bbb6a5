/*
 * Drives the account page model the way its page would: through its properties, its save, reset
 * and sign-out calls, and the signals it sends. The first two tests need no account and check the
 * provider labels and the texts shown in place of a profile. The others use a signed-in fixture
 * with a scope over its container. Results are not returned by the model but reach the snack bar
 * queue in that container, so the tests wait on the queue or on model state, then compare it with
 * the store.
 */
#include "tests/features/users/application/account_fixture.h"
#include "tests/support/drain_events.h"

#include "core/widgets/kit/page_kit.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/users/presentation/account/my_account_page_model.h"
#include "platform/auth/auth_error.h"

#include <QSignalSpy>

namespace {

using users::MyAccountIdentity;
using users::MyAccountPageModel;
using testsupport::runTask;
using testsupport::waitUntil;

// The match is case-sensitive and covers the whole text: "google.com" gives "Google", while
// "GOOGLE.COM" is shown as it is stored. An unlisted provider such as "apple.com" is also shown
// unchanged, and an empty one becomes "Inconnu".
TEST(MyAccountProviderLabelTest, ComparesTheStoredProviderExactly)
{
    const std::pair<const char *, const char *> cases[] = {
        {"password", "Email / mot de passe"},
        {"google", "Google"},
        {"google.com", "Google"},
        {"facebook", "Facebook"},
        {"facebook.com", "Facebook"},
        {"GOOGLE.COM", "GOOGLE.COM"},
        {"Password", "Password"},
        {"apple.com", "apple.com"},
        {"", "Inconnu"},
    };
    for (const auto &[stored, shown] : cases)
        EXPECT_EQ(MyAccountIdentity::providerLabel(QString::fromUtf8(stored)), QString::fromUtf8(shown)) << stored;
}

TEST(MyAccountBodyTest, ShowsLoadingTheLoadFailureOrNoUser)
{
    // The "Refusé." passed here does not appear in the expected message, whose text depends on the
    // permissionDenied code.
    const auto failure = docdb::CloudError::store(docdb::codes::permissionDenied, QStringLiteral("Refusé."));
    using ProfileStream = state::Stream<std::optional<auth::AppUserProfile>>;
    // The first stream registers a listener but sends nothing, which keeps the model loading with
    // no message. The second fails and the third delivers an empty profile. Both end the loading
    // and give a message, and none of the three counts as having a profile.
    const struct {
        ProfileStream stream;
        bool loading;
        QString message;
    } cases[] = {
        {ProfileStream([](auto) { return docdb::ListenerRegistration(); }), true, QString()},
        {ProfileStream::error(std::make_exception_ptr(failure)), false,
         QStringLiteral("Erreur de chargement du compte : Acces refuse par le serveur.")},
        {ProfileStream::value(std::nullopt), false, QStringLiteral("Aucun utilisateur connecté.")},
    };
    for (const auto &c : cases) {
        // A new container, scope and model for each case, so that no profile state carries over.
        // The override has to be in place before setScope(), which is when the model gets access
        // to the provider.
        state::ProviderContainer container;
        container.overrideWith(auth::currentUserProfileProvider, [stream = c.stream](state::Ref &) { return stream; });
        view_model::ProviderScope scope(container);
        MyAccountPageModel model;
        model.setScope(&scope);
        EXPECT_EQ(model.loading(), c.loading) << c.message.toStdString();
        EXPECT_EQ(model.bodyMessage(), c.message);
        EXPECT_FALSE(model.hasProfile()) << c.message.toStdString();
    }
}

class MyAccountPageTest : public testsupport::AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        model = std::make_unique<MyAccountPageModel>();
        model->setScope(&scope);
        // The fixture's profile must be there as soon as the scope is set. The tests below edit
        // fields straight away, without waiting for a load.
        ASSERT_TRUE(model->hasProfile());
    }

    // Goes through setProperty, as bindings on the page would, so the property names are checked
    // too.
    void type(const char *displayName, const char *username, const char *phone, const char *jobTitle)
    {
        model->setProperty("displayName", QString::fromUtf8(displayName));
        model->setProperty("username", QString::fromUtf8(username));
        model->setProperty("phone", QString::fromUtf8(phone));
        model->setProperty("jobTitle", QString::fromUtf8(jobTitle));
    }

    // Keeps the order displayName, username, phone, jobTitle, the same as the arguments of type().
    QStringList fields() const
    {
        return {model->property("displayName").toString(), model->property("username").toString(),
                model->property("phone").toString(), model->property("jobTitle").toString()};
    }

    // Every message put on the snack bar queue, the one on screen first.
    QStringList shownMessages()
    {
        // The messenger is read from the container and not from the model, so this still works
        // after the model has been destroyed.
        const auto messenger = container.read(kit::snackBarMessengerProvider);
        QStringList all;
        if (messenger->showing())
            all.append(messenger->currentMessage());
        return all + messenger->queued();
    }

    // The profile provider has read the staff document again after a change.
    bool profileShows(const QString &displayName)
    {
        const auto profile = loadedProfile();
        return profile && profile->displayName == displayName;
    }

    // Declared before the model on purpose: members are destroyed in reverse order, so the model
    // goes first and does not outlive the scope it points to.
    view_model::ProviderScope scope{container};
    std::unique_ptr<MyAccountPageModel> model;
};

// The fields are a draft and the identity is a view. A later profile refreshes the e-mail and
// provider shown but must not overwrite what is in the fields.
TEST_F(MyAccountPageTest, FillsTheFieldsOnceWhileTheIdentityFollowsTheStoredProfile)
{
    EXPECT_EQ(model->identity()->emailText(), QStringLiteral("lea@example.fr"));
    EXPECT_EQ(model->identity()->roleText(), QStringLiteral("manager"));
    EXPECT_EQ(model->identity()->providerText(), QStringLiteral("Email / mot de passe"));
    EXPECT_EQ(fields(), (QStringList{QStringLiteral("Lea"), QStringLiteral("lea"), QStringLiteral("0600000000"),
                                     QStringLiteral("Serveuse")}));

    model->setProperty("displayName", QStringLiteral("Léa en cours"));
    // Changes values on both sides. The email and provider belong to the identity and should show
    // up, while displayName and phone also exist as fields and should not.
    runTask(m_database->merge(staffPath(), {{QStringLiteral("email"), QString()},
                                           {QStringLiteral("provider"), QStringLiteral("google.com")},
                                           {QStringLiteral("displayName"), QStringLiteral("Autre")},
                                           {QStringLiteral("phone"), QStringLiteral("0700000000")}}));
    int blinks = 0;
    // Counts the body changes during which no profile is shown. One such moment would make the
    // form vanish and come back on screen.
    QObject::connect(model.get(), &MyAccountPageModel::bodyChanged, [&] { blinks += model->hasProfile() ? 0 : 1; });
    container.invalidate(auth::currentUserProfileProvider);
    ASSERT_TRUE(waitUntil([&] { return model->identity()->providerText() == QStringLiteral("Google"); }));
    EXPECT_EQ(blinks, 0) << "the account stays on screen while the profile reloads";
    EXPECT_EQ(model->identity()->emailText(), QStringLiteral("Non renseigné"));
    // The name keeps the unsaved edit. The phone was not edited, yet it stays at 0600000000 and
    // does not take the stored 0700000000, so untouched fields are not refilled either.
    EXPECT_EQ(fields(), (QStringList{QStringLiteral("Léa en cours"), QStringLiteral("lea"),
                                     QStringLiteral("0600000000"), QStringLiteral("Serveuse")}));
}

TEST_F(MyAccountPageTest, SavingBlocksASecondTapAndShowsTheResult)
{
    // The second tap comes while the page says it is saving, however fast the save ends.
    QList<bool> savingStates;
    // Calls save() again from inside the first savingChanged, when the model has just turned to
    // saving. The size check limits this to one extra call, otherwise later changes would start
    // more saves.
    QObject::connect(model.get(), &MyAccountPageModel::savingChanged, [&] {
        savingStates.append(model->saving());
        if (savingStates.size() == 1)
            model->save();
    });
    type("  Léa Martin ", " lea.m", "", " Cheffe de rang ");
    model->save();
    ASSERT_TRUE(waitUntil([&] { return savingStates.size() >= 2; }));
    // Had the second call been accepted, there would be further state changes or a second message.
    // One true, one false and one message mean it was dropped.
    EXPECT_EQ(savingStates, (QList<bool>{true, false}));
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Profil enregistré.")});
    const auto stored = read(staffPath());
    EXPECT_EQ(stored.value(QStringLiteral("displayName")).toText(), QStringLiteral("Léa Martin"));
    EXPECT_EQ(stored.value(QStringLiteral("username")).toText(), QStringLiteral("lea.m"));
    EXPECT_EQ(stored.value(QStringLiteral("phone")).toText(), QString());
    EXPECT_EQ(stored.value(QStringLiteral("jobTitle")).toText(), QStringLiteral("Cheffe de rang"));
}

// The first two names are refused for their length: "A" has one letter, and so has "  B  " once
// trimmed. The third is long enough and fails at the write.
TEST_F(MyAccountPageTest, RefusalsAndFailuresAreShownAndTheFieldsKept)
{
    const auto unavailable = docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("Hors ligne."));
    struct {
        const char *displayName;
        std::optional<docdb::CloudError> writeFailure;
        QString message;
    } cases[] = {
        {"A", std::nullopt, QStringLiteral("Le nom affiché doit contenir au moins 2 caractères.")},
        {"  B  ", std::nullopt, QStringLiteral("Le nom affiché doit contenir au moins 2 caractères.")},
        {"Lea Martin", unavailable,
         QStringLiteral("Erreur : Serveur injoignable : l'appareil est hors ligne ou le serveur est arrete.")},
    };
    QStringList expected;
    for (const auto &c : cases) {
        // Set just for the last case, so the refusals before it cannot come from the store.
        if (c.writeFailure)
            device->store->failWrites(staffPath(), *c.writeFailure);
        type(c.displayName, "lea", "06", "Serveuse");
        model->save();
        // Saving has to return to false after a refusal or a failure too, or the next pass could
        // not save.
        ASSERT_TRUE(waitUntil([&] { return !model->saving(); }));
        // The queue is not emptied between cases, so the expected list grows from one to three.
        // The first two texts are identical and both must be present.
        expected.append(c.message);
        EXPECT_EQ(shownMessages(), expected);
        // The fields keep the text exactly as typed, so "  B  " still has its spaces. Trimming
        // applies to what is stored, not to the draft.
        EXPECT_EQ(fields(), (QStringList{QString::fromUtf8(c.displayName), QStringLiteral("lea"), QStringLiteral("06"),
                                         QStringLiteral("Serveuse")}));
        EXPECT_EQ(read(staffPath()).value(QStringLiteral("displayName")).toText(), QStringLiteral("Lea"));
    }
}

TEST_F(MyAccountPageTest, ResetGoesToTheProfileAddressAtEveryTap)
{
    // Two calls in a row with no wait between them. Unlike a save, a second reset request is not
    // dropped while the first is running, so two messages are expected.
    model->sendResetEmail();
    model->sendResetEmail();
    ASSERT_TRUE(waitUntil([&] { return shownMessages().size() == 2; }));
    // This device's embedded store has no mail relay: the page says so at every tap.
    EXPECT_EQ(shownMessages(),
              QStringList(2, QStringLiteral("Erreur : L'envoi de mails n'est pas configure sur ce serveur : demandez a "
                                            "l'administrateur.")));

    // A profile without e-mail: the service refuses.
    runTask(m_database->merge(staffPath(), {{QStringLiteral("email"), QString()}}));
    // The model has to see the emptied address before the next tap. Waiting for "Non renseigné"
    // confirms it, otherwise the request could still go out with the old address.
    container.invalidate(auth::currentUserProfileProvider);
    ASSERT_TRUE(waitUntil([&] { return model->identity()->emailText() == QStringLiteral("Non renseigné"); }));
    model->sendResetEmail();
    ASSERT_TRUE(waitUntil([&] { return shownMessages().size() == 3; }));
    EXPECT_EQ(shownMessages().last(), QStringLiteral("Erreur : ") + auth::authError(auth::codes::invalidEmail).message());
}

TEST_F(MyAccountPageTest, SignOutShowsOnlyAFailure)
{
    const auto refusal = auth::authError(auth::codes::internal);
    // The refusal applies to one sign-out. The second signOut() below runs without it and
    // succeeds.
    authService->nextSignOutFailure = refusal;
    model->signOut();
    ASSERT_TRUE(waitUntil([&] { return !shownMessages().isEmpty(); }));
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Erreur : ") + refusal.message()});
    EXPECT_TRUE(sessionIs(core::AppSessionStatus::ready));

    model->signOut();
    ASSERT_TRUE(waitUntil([&] { return sessionIs(core::AppSessionStatus::signedOut); }));
    // The body text arrives separately from the session status, so it gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return model->bodyMessage() == QStringLiteral("Aucun utilisateur connecté."); }));
    // The device forgets its session after the session shows signed out.
    ASSERT_TRUE(waitUntil([&] { return authService->signOutsEnded == 1; }));
    // Gives a late message the chance to arrive. Without this, the count below could pass just
    // because it was read too early.
    testsupport::drainEvents();
    // The one message left is the refusal from the first attempt.
    EXPECT_EQ(shownMessages().size(), 1) << "a successful sign-out shows nothing";
}

TEST_F(MyAccountPageTest, AResultAfterThePageClosedIsNotShown)
{
    type("Léa Martin", "lea", "06", "Serveuse");
    model->save();
    // Destroys the model while its save is still running. The save itself is not cancelled and
    // must reach the store.
    model.reset();
    // The controller refreshes the profile just before it returns its result.
    ASSERT_TRUE(waitUntil([&] { return profileShows(QStringLiteral("Léa Martin")); }));
    // Lets the result come back to the closed page before checking that nothing was queued.
    testsupport::drainEvents();
    EXPECT_TRUE(shownMessages().isEmpty());
}

} // namespace
