/*
 * Tests the model of the page shown to an account without a restaurant: creating one, joining by
 * typed or scanned code, and activating one already attached. The fixture signs up an account and
 * waits for its session to settle before a test acts. Each action raises a flag, works
 * asynchronously and lowers the flag again, so the tests record the button texts at every
 * flagsChanged and wait for the model to be idle. Results are checked in the shown messages and in
 * the stored documents.
 */
#include "tests/core/widgets/page_fixture.h"

#include "features/auth/presentation/restaurant_onboarding_model.h"

#include <QSignalSpy>

namespace {

using auth::RestaurantOnboardingModel;
using testsupport::waitUntil;

class OnboardingPageTest : public testsupport::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        user = signUp(*device, QStringLiteral("lea@example.fr"), QStringLiteral("Lea"));
        model = std::make_unique<RestaurantOnboardingModel>();
        model->setScope(&scope);
        // The session follows the sign-up asynchronously. Without this wait an action could run
        // before the model's container knows the account.
        ASSERT_TRUE(waitUntil([&] {
            const auto session = container.read(core::appSessionProvider);
            return session.hasValue() && session.value().status == core::AppSessionStatus::noRestaurantSelected;
        }));
    }

    auth::AuthUser user;
    std::unique_ptr<RestaurantOnboardingModel> model;
};

TEST_F(OnboardingPageTest, CreatesARestaurantAndReportsARefusedName)
{
    // The button's text at every change of the flags.
    QStringList texts;
    // Texts are read inside the signal, so the list also proves that text and flag change
    // together: a signal sent too early would record the old text.
    QObject::connect(model.get(), &RestaurantOnboardingModel::flagsChanged, [&] {
        texts.append(model->createButtonText() + (model->busy() ? QStringLiteral(" busy") : QString()));
    });
    // A blank name still goes through the busy state: the list below holds one entry for the start
    // and one for the end.
    model->createRestaurant(QStringLiteral("  "), QString(), QString(), QString(), QString());
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Creation en cours... busy"), QStringLiteral("Creer un restaurant")}));
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_EQ(shownMessages().first(), QStringLiteral("Creation impossible: Le nom du restaurant est obligatoire."));

    // The blanks around the name are cut: the message says "Chez Lea".
    model->createRestaurant(QStringLiteral(" Chez Lea "), QString(), QString(), QString(), QString());
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(shownMessages().last(),
              QStringLiteral("Restaurant cree: Chez Lea. Session active en cours de mise a jour."));
    // Read from the database itself: a single document means that the refused attempt stored
    // nothing.
    docdb::Query restaurants;
    restaurants.collectionPath = QStringLiteral("restaurants");
    const auto created = testsupport::runTask(m_database->getQuery(restaurants));
    ASSERT_EQ(created.docs.size(), 1);
    // The call passes no currency, so EUR is filled in on the way.
    EXPECT_EQ(created.docs.first().data.value(QStringLiteral("currency")).toText(), QStringLiteral("EUR"));
}

TEST_F(OnboardingPageTest, JoinSendsTheTypedCodeTrimmedAndUpperCased)
{
    // The invitation is stored under its code in capitals, so "  zlt-abcd2345 " finds it only
    // after trimming and upper-casing.
    put(QStringLiteral("restaurant_invites/ZLT-ABCD2345"), {{QStringLiteral("restaurantId"), QStringLiteral("r1")},
                                                           {QStringLiteral("restaurantName"), QStringLiteral("Le Port")},
                                                           {QStringLiteral("status"), QStringLiteral("active")}});
    QStringList texts;
    QObject::connect(model.get(), &RestaurantOnboardingModel::flagsChanged,
                     [&] { texts.append(model->joinButtonText()); });
    model->requestJoinRestaurantWithInput(QStringLiteral("  zlt-abcd2345 "));
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Demande envoyee pour Le Port. En attente de validation.")});
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Envoi en cours..."), QStringLiteral("Saisir un code invitation")}));
    // The request is stored under the restaurant with the account's uid as its key, and it keeps
    // the cleaned code instead of the typed text.
    EXPECT_EQ(read(QStringLiteral("restaurants/r1/access_requests/") + user.uid).value(QStringLiteral("joinInput")).toText(),
              QStringLiteral("ZLT-ABCD2345"));

    // Neither an invitation text nor a link, and an empty code: still sent, refused by the service.
    const QStringList refused = {QStringLiteral(" abc "), QString()};
    for (const QString &input : refused) {
        model->requestJoinRestaurantWithInput(input);
        ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
        // The refusal's own French words, no code in brackets.
        EXPECT_TRUE(shownMessages().last().startsWith(QStringLiteral("Demande impossible: ")))
            << shownMessages().last().toStdString();
        EXPECT_FALSE(shownMessages().last().contains(QLatin1Char('['))) << shownMessages().last().toStdString();
    }
    // The loop ends with the empty input, so this is the wording for a missing code, not for
    // "abc".
    EXPECT_TRUE(shownMessages().last().endsWith(QStringLiteral("Le code d'invitation ou identifiant restaurant est requis.")));
}

// A scan and the request that follows it are separate busy phases: beginScan holds the page,
// finishScan releases it and sends the code if there is one.
TEST_F(OnboardingPageTest, AScanHoldsThePageBusyAndSendsTheCodeTheScannerReturned)
{
    put(QStringLiteral("restaurant_invites/ZLT-SCAN2345"), {{QStringLiteral("restaurantId"), QStringLiteral("r1")},
                                                           {QStringLiteral("restaurantName"), QStringLiteral("Le Port")},
                                                           {QStringLiteral("status"), QStringLiteral("active")}});
    ASSERT_TRUE(RestaurantOnboardingModel::qrScanning());
    QStringList flags;
    QObject::connect(model.get(), &RestaurantOnboardingModel::flagsChanged, [&] {
        flags.append(model->scanButtonText() + QLatin1Char('/') + model->joinButtonText());
    });

    // Left without a result: nothing is sent.
    ASSERT_TRUE(model->beginScan());
    EXPECT_TRUE(model->busy());
    // A second scan is refused while the first is open, and it emits no change: the list at the
    // end has no entry for it.
    EXPECT_FALSE(model->beginScan());
    model->finishScan(QString());
    // Without a code the page is free again as soon as finishScan returns, so no wait is needed.
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(shownMessages().isEmpty());

    ASSERT_TRUE(model->beginScan());
    // The blank and the line break around the code are cut before the invitation is looked up.
    model->finishScan(QStringLiteral(" ZLT-SCAN2345\n"));
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Demande envoyee pour Le Port. En attente de validation.")});
    // Six changes: two for the abandoned scan, two for the second scan, two for the request. The
    // fourth entry shows both buttons idle, so the scan ends before the sending begins.
    EXPECT_EQ(flags, (QStringList{QStringLiteral("Scan en cours.../Saisir un code invitation"),
                                  QStringLiteral("Scanner le QR invitation/Saisir un code invitation"),
                                  QStringLiteral("Scan en cours.../Saisir un code invitation"),
                                  QStringLiteral("Scanner le QR invitation/Saisir un code invitation"),
                                  QStringLiteral("Scanner le QR invitation/Envoi en cours..."),
                                  QStringLiteral("Scanner le QR invitation/Saisir un code invitation")}));
}

TEST_F(OnboardingPageTest, ActivationListsTheSessionsRestaurantIdsAndReportsOnlyFailures)
{
    EXPECT_TRUE(model->restaurantIds().isEmpty());

    QSignalSpy idsChanged(model.get(), &RestaurantOnboardingModel::restaurantIdsChanged);
    // Attaches two restaurants by writing the account's user document directly.
    put(QStringLiteral("users/") + user.uid,
        {{QStringLiteral("restaurantIds"), docdb::Array{QStringLiteral("r1"), QStringLiteral("r2")}}});
    // Forces a new token, after which the session picks up the restaurants just written.
    testsupport::runTask(device->auth->getIdToken(true));
    ASSERT_TRUE(waitUntil([&] { return model->restaurantIds().size() == 2; }));
    // At least one change: the list may arrive in more than one step, and its final content is
    // what counts.
    EXPECT_GE(idsChanged.count(), 1);
    EXPECT_EQ(model->restaurantIds(), (QStringList{QStringLiteral("r1"), QStringLiteral("r2")}));

    // Makes writes to the account's user document fail, which is enough to make the activation
    // fail.
    device->store->failWrites(QStringLiteral("users/") + user.uid,
                              docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("Hors ligne.")));
    QStringList texts;
    QObject::connect(model.get(), &RestaurantOnboardingModel::flagsChanged,
                     [&] { texts.append(model->activateButtonText()); });
    model->selectExistingRestaurant(QStringLiteral("r2"));
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    // The button returns to its resting text after a failure too, so the page can be used again.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Activation en cours..."),
                                  QStringLiteral("Selectionner un restaurant deja rattache")}));
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(shownMessages().first().startsWith(QStringLiteral("Activation impossible: ")))
        << shownMessages().first().toStdString();
    // A bracket would mean that the raw error code had reached the user.
    EXPECT_FALSE(shownMessages().first().contains(QLatin1Char('['))) << shownMessages().first().toStdString();
}

} // namespace
