/*
 * Tests the login page's model and the functions that word its messages. The message tests call
 * those functions directly, without a page. The page tests fill the model's properties, call
 * submit or resetPassword, and wait on the busy flag while the event loop finishes the request.
 * They then judge the outcome by the messages shown and by the account signed in on the test
 * device, which outlives a single model, so a second submission meets the accounts the first one
 * left.
 */
#include "tests/core/widgets/page_fixture.h"

#include "features/auth/presentation/login_messages.h"
#include "features/auth/presentation/login_page_model.h"

#include <QSignalSpy>

namespace {

using auth::LoginPageModel;
using testsupport::waitUntil;

// Patterns are looked for anywhere in the text, so "the permission denied by rules" matches in
// mid-sentence. The second argument is used when no row matches: "PERMISSION DENIED" gives "Erreur
// de connexion : " followed by that French text.
TEST(LoginMessagesTest, FriendlyErrorTakesTheFirstRowWhosePatternOccurs)
{
    const QString wrong = QStringLiteral("Mail ou mot de passe incorrect.");
    const QString network = QStringLiteral(
        "Connexion au serveur impossible (erreur reseau). Verifiez Internet, date/heure "
        "automatiques, puis reessayez sur un autre reseau (partage 4G).");
    const QString firestore = QStringLiteral(
        "Acces refuse temporairement par le serveur. Reessayez une fois. Si le probleme persiste, deconnectez puis "
        "reconnectez votre compte.");
    // Each pair is a raw failure text and the message expected for it. The lower-case
    // "apiexception: 7" counts as a network failure, while "ApiException: 7" falls through to the
    // general message.
    const std::pair<const char *, QString> cases[] = {
        {"[firebase_auth/wrong-password] Mot de passe incorrect.", wrong},
        {"[firebase_auth/invalid-credential] x", wrong},
        {"[firebase_auth/user-not-found] x", QStringLiteral("Aucun compte trouve avec ce mail.")},
        {"[firebase_auth/email-already-in-use] x", QStringLiteral("Un compte existe deja avec ce mail.")},
        {"[firebase_auth/weak-password] x", QStringLiteral("Le mot de passe est trop faible.")},
        {"[firebase_auth/account-exists-with-different-credential] x",
         QStringLiteral("Un compte existe deja avec une autre methode de connexion.")},
        {"[firebase_auth/insufficient-permissions] x",
         QStringLiteral("Vous n avez pas les droits necessaires pour cette action.")},
        {"PlatformException(network_error, ...)", network},
        {"com.google.android.gms.common.api.apiexception: 7", network},
        {"[cloud_firestore/permission-denied] x", firestore},
        {"the permission denied by rules", firestore},
        {"[firebase_auth/too-many-requests] x", QStringLiteral("Trop de tentatives. Reessayez plus tard.")},
        // The first row wins when several patterns occur.
        {"[firebase_auth/user-not-found] wrong-password", wrong},
        // Case-sensitive: capitals match no row.
        // Any other failure shows its French text, never the English detail.
        {"PERMISSION DENIED", QStringLiteral("Erreur de connexion : Texte francais.")},
        {"ApiException: 7", QStringLiteral("Erreur de connexion : Texte francais.")},
        {"[firebase_auth/user-creation-failed] x", QStringLiteral("Erreur de connexion : Texte francais.")},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(auth::login::friendlyError(QString::fromLatin1(text), QStringLiteral("Texte francais.")), expected)
            << text;
}

// Sent, queued and no delivery at all are three different outcomes. With no delivery value the
// account message stops at "Compte cree." and does not ask to check the mailbox.
TEST(LoginMessagesTest, AMailWaitingForTheRelayIsNotAnnouncedAsSent)
{
    using auth::MailDelivery;
    EXPECT_EQ(auth::login::resetMailMessage(MailDelivery::Sent), QStringLiteral("Mail de reinitialisation envoye."));
    EXPECT_EQ(auth::login::accountCreatedMessage(MailDelivery::Sent),
              QStringLiteral("Compte cree. Verifiez votre email avant de continuer."));
    EXPECT_EQ(auth::login::accountCreatedMessage(std::nullopt), QStringLiteral("Compte cree."));
    for (const QString &waiting : {auth::login::resetMailMessage(MailDelivery::Queued),
                                   auth::login::accountCreatedMessage(MailDelivery::Queued)}) {
        // The full stop matters: it rules out the closing word of the sent message, while a
        // wording such as "sera envoye automatiquement" would still pass.
        EXPECT_FALSE(waiting.contains(QStringLiteral("envoye."))) << waiting.toStdString();
        EXPECT_TRUE(waiting.contains(QStringLiteral("en attente"))) << waiting.toStdString();
        EXPECT_TRUE(waiting.contains(QStringLiteral("automatiquement"))) << waiting.toStdString();
    }
}

// The login model on top of the shared page fixture, whose SetUp must run first because the model
// is given the scope that comes from it.
class LoginPageTest : public testsupport::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        model = std::make_unique<LoginPageModel>();
        model->setScope(&scope);
    }

    // Sets the fields by property name. Qt turns an unknown name into a dynamic property without
    // an error, so a renamed property would show up only as a failed check later on.
    void fill(const char *email, const char *password)
    {
        model->setProperty("email", QString::fromUtf8(email));
        model->setProperty("password", QString::fromUtf8(password));
    }

    std::unique_ptr<LoginPageModel> model;
};

// Each create-mode profile row breaks a single field and keeps the others valid, so the message
// names the check that refused it. The fourth row has a five-character password and four empty
// profile fields, and gets the password message: that check comes before the profile.
TEST_F(LoginPageTest, ChecksRunInOrderAndStopTheSubmissionBeforeAnyRequest)
{
    struct Case {
        bool createMode;
        const char *email;
        const char *password;
        const char *fullName;
        const char *username;
        const char *phone;
        const char *jobTitle;
        const char *message;
    };
    const Case cases[] = {
        {false, "lea@example", "secret-42", "", "", "", "", "Veuillez saisir une adresse mail valide."},
        {false, "", "secret-42", "", "", "", "", "Veuillez saisir une adresse mail valide."},
        {false, "lea@example.fr", "12345", "", "", "", "", "Le mot de passe doit contenir au moins 6 caracteres."},
        {true, "lea@example.fr", "12345", "", "", "", "", "Le mot de passe doit contenir au moins 6 caracteres."},
        {true, "lea@example.fr", "secret-42", " L ", "lea", "0601020304", "Chef",
         "Veuillez saisir votre nom complet."},
        {true, "lea@example.fr", "secret-42", "Lea Martin", " l ", "0601020304", "Chef",
         "Veuillez saisir un username."},
        {true, "lea@example.fr", "secret-42", "Lea Martin", "lea", " 0601020 ", "Chef",
         "Veuillez saisir un numero de telephone valide."},
        {true, "lea@example.fr", "secret-42", "Lea Martin", "lea", "0601020304", "C",
         "Veuillez saisir votre poste ou fonction."},
    };
    for (const auto &c : cases) {
        // A new page for each row, so neither the mode nor any text carries over. It starts in
        // sign-in mode, and one toggle reaches create mode.
        LoginPageModel page;
        page.setScope(&scope);
        if (c.createMode)
            page.toggleMode();
        page.setProperty("email", QString::fromUtf8(c.email));
        page.setProperty("password", QString::fromUtf8(c.password));
        page.setProperty("fullName", QString::fromUtf8(c.fullName));
        page.setProperty("username", QString::fromUtf8(c.username));
        page.setProperty("phone", QString::fromUtf8(c.phone));
        page.setProperty("jobTitle", QString::fromUtf8(c.jobTitle));
        // Connected after the fields are filled, so it counts just what submit does.
        QSignalSpy busy(&page, &LoginPageModel::busyChanged);
        page.submit();
        // The message list grows over the rows, hence the last entry. It is read without waiting,
        // because a refused check answers before submit returns.
        EXPECT_EQ(shownMessages().last(), QString::fromUtf8(c.message)) << c.message;
        // No change of the busy flag means that the submission stopped before a request began.
        EXPECT_EQ(busy.count(), 0);
    }
    EXPECT_FALSE(device->auth->currentUser().has_value());
}

TEST_F(LoginPageTest, SignInSkipsProfileFieldsAndKeepsThePasswordUntrimmed)
{
    // Text typed in create mode stays, but sign-in mode neither shows nor checks it.
    model->toggleMode();
    // One letter is a name that create mode refuses, so a sign-in that still checked it would stop
    // here.
    model->setProperty("fullName", QStringLiteral("L"));
    model->toggleMode();
    ASSERT_FALSE(model->createMode());

    // The account must exist with nobody signed in. The successful sign-in further down relies on
    // signUp having given it the password secret-42.
    signUp(*device, QStringLiteral("lea@example.fr"));
    testsupport::runTask(device->auth->signOut());

    // Six blanks pass the page's check; the account refuses them.
    fill(" Lea@Example.fr ", "      ");
    QSignalSpy busy(model.get(), &LoginPageModel::busyChanged);
    model->submit();
    // Two changes, on and off again. Waiting for the count also proves that the flag was raised at
    // all.
    ASSERT_TRUE(waitUntil([&] { return busy.count() == 2; })) << "busy, then no longer";
    EXPECT_FALSE(model->busy());
    ASSERT_EQ(shownMessages().size(), 1);
    // A trimmed password would be empty and get the page's own six-character message, so this text
    // shows that the blanks reached the account.
    EXPECT_EQ(shownMessages().first(), QStringLiteral("Mail ou mot de passe incorrect."));
    EXPECT_FALSE(device->auth->currentUser().has_value());

    fill(" Lea@Example.fr ", "secret-42");
    model->submit();
    // This wait works because submit raises the busy flag before it returns; otherwise it could
    // end before the request had begun.
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    ASSERT_TRUE(device->auth->currentUser().has_value());
    // The address is trimmed and put in lower case, unlike the password.
    EXPECT_EQ(device->auth->currentUser()->email, QStringLiteral("lea@example.fr"));
    EXPECT_EQ(shownMessages().size(), 1) << "nothing shown on success";
}

TEST_F(LoginPageTest, CreatesTheAccountWithItsProfileAndReportsATakenAddress)
{
    model->toggleMode();
    fill(" Nina@Example.fr ", "secret-42");
    model->setProperty("fullName", QStringLiteral(" Nina Petit "));
    model->setProperty("username", QStringLiteral("nina"));
    model->setProperty("phone", QStringLiteral("0601020304"));
    model->setProperty("jobTitle", QStringLiteral("Serveuse"));
    model->submit();
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    // The whole list is compared, so a second message would fail the test as well.
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Compte cree. Verifiez votre email avant de continuer.")});
    ASSERT_TRUE(device->auth->currentUser().has_value());
    EXPECT_EQ(device->auth->currentUser()->email, QStringLiteral("nina@example.fr"));
    EXPECT_EQ(device->auth->currentUser()->displayName, QStringLiteral("Nina Petit"));
    EXPECT_TRUE(model->createMode()) << "the mode does not change";

    testsupport::runTask(device->auth->signOut());
    // No field is filled again: the page keeps its texts and its mode after a success, so the same
    // form goes out twice and the second one meets the taken address.
    model->submit();
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(shownMessages().last(), QStringLiteral("Un compte existe deja avec ce mail."));
}

TEST_F(LoginPageTest, PasswordResetNeedsAnAddressAndSaysWhenNoMailCanLeave)
{
    QSignalSpy busy(model.get(), &LoginPageModel::busyChanged);
    model->resetPassword();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Saisissez votre mail avant de demander la reinitialisation.")});
    // An empty address is refused before the page turns busy, so the spy can go on counting from
    // zero below.
    EXPECT_EQ(busy.count(), 0);

    // The embedded store has no mail relay: the page says so rather than "envoye".
    signUp(*device, QStringLiteral("lea@example.fr"));
    testsupport::runTask(device->auth->signOut());
    // The outbox may already hold mail from the sign-up, so the test compares sizes instead of
    // expecting it to be empty.
    const int before = testsupport::runTask(device->auth->readOutbox()).size();
    // The password stays empty, since a reset needs just the address.
    fill(" LEA@example.fr", "");
    model->resetPassword();
    ASSERT_TRUE(waitUntil([&] { return busy.count() == 2; })) << "busy, then no longer";
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(shownMessages().last(),
              QStringLiteral("L'envoi de mails n'est pas configure sur ce serveur : demandez a l'administrateur."));
    EXPECT_EQ(testsupport::runTask(device->auth->readOutbox()).size(), before);
}

TEST_F(LoginPageTest, AResultArrivingAfterThePageClosedShowsNothing)
{
    model->toggleMode();
    fill("nina@example.fr", "secret-42");
    model->setProperty("fullName", QStringLiteral("Nina Petit"));
    model->setProperty("username", QStringLiteral("nina"));
    model->setProperty("phone", QStringLiteral("0601020304"));
    model->setProperty("jobTitle", QStringLiteral("Serveuse"));
    model->submit();
    // The model is destroyed while its request is still under way, so the rest of the work must
    // not touch it.
    model.reset();
    // The creation still completes; its last step is the confirmation mail.
    ASSERT_TRUE(waitUntil([&] { return !testsupport::runTask(device->auth->readOutbox()).isEmpty(); }));
    // Gives events still queued a chance to run, so that a late message would be seen by the check
    // below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(device->auth->currentUser().has_value());
    EXPECT_TRUE(shownMessages().isEmpty());
}

} // namespace
