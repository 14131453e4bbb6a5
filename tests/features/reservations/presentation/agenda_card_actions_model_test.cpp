/*
 * Runs the agenda card actions against a temporary SQLite store with fake platform plugins. The
 * fixture stores one reservation, overrides the providers with the store's repository, a snapshot
 * of the list, a fixed clock and the fakes, then gives the actions their scope. Tests call an
 * action and look at what it left behind: the stored status, the links given to the launcher, the
 * copied text or the message on screen. Status changes finish later and have to be waited for,
 * while the results of calls, SMS and sharing are read straight after the action.
 */
#include "features/reservations/data/reservations_repository.h"
#include "features/reservations/data/reservation_settings_repository.h"
#include "core/device/device_providers.h"
#include "features/reservations/presentation/agenda_card_actions_model.h"

#include "features/reservations/application/agenda_platform.h"
#include "features/reservations/application/reservations_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"
#include "last_message.h"
#include "tests/features/reservations/support/days_of_the_list.h"
#include "tests/support/wait_limit.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <stdexcept>

#include <gtest/gtest.h>

using namespace reservations;
using docdb::Map;
using testsupport::runTask;

namespace {

// The restaurant and the reservation both have the id r1: the document is
// restaurants/r1/reservations/r1, while the actions receive only the last part.
const QString cardsCollection = QStringLiteral("restaurants/r1/reservations");

// Records the link before answering, so a refused launch is counted too.
class RecordingUrlLauncher final : public plugins::UrlLauncherPlugin {
public:
    bool opens = true;
    QStringList links;
    bool launchUrl(const QUrl &url) override
    {
        links << url.toString(QUrl::FullyEncoded);
        return opens;
    }
};

// A non-empty error throws and takes precedence over the outcome, which is then never returned.
class FailingShare final : public plugins::SharePlugin {
public:
    plugins::ShareOutcome outcome = plugins::ShareOutcome::Failed;
    QString error; // thrown when set
    plugins::ShareOutcome shareText(const QString &, const QString &) override
    {
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        return outcome;
    }
};


// The card actions over a real SQLite store, a recording URL launcher and the clipboard.
class AgendaCardActionsModelTest : public ::testing::Test {
protected:
    // The document is written before stored() runs, otherwise the list given to the providers
    // would be empty.
    AgendaCardActionsModelTest()
    {
        const QDateTime friday(QDate(2025, 6, 13), QTime(19, 30), Qt::LocalTime);
        // The phone mixes spaces, a hyphen and dots so the tests can see it cleaned before use.
        runTask(store->set(cardsCollection + QStringLiteral("/r1"),
                           Map{{"customerName", "Dupont"},
                               {"guests", 4},
                               {"phone", "+33 6 12-34.56.78"},
                               {"status", "planned"},
                               {"reservedAt", docdb::Timestamp::fromDateTime(friday)}}));
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
        container.overrideWithValue(reservationsRepositoryProvider,
                                    std::make_shared<ReservationsRepository>(store, QStringLiteral("r1"),
                                                                             std::nullopt, clock));
        // A list read once, not a live stream: later status changes do not reach it, so tests
        // check them in the store.
        container.overrideWithValue(reservationsStreamProvider, stored());
        reservationstest::readDaysFromTheWholeList(container);
        container.overrideWithValue(reservationSettingsStreamProvider, ReservationSettings::defaults());
        // The legal name and the trade name differ, so a message using the wrong one fails the
        // comparison.
        restaurant::RestaurantProfile bistro;
        bistro.name = QStringLiteral("SARL Quai Sud");
        bistro.tradeName = QStringLiteral("Le Bistrot du Port");
        container.overrideWithValue(restaurant::restaurantProfileStreamProvider, bistro);
        // Plugins are given as raw pointers to fixture members, so the fixture keeps ownership.
        container.overrideWithValue(core::urlLauncherProvider,
                                    static_cast<plugins::UrlLauncherPlugin *>(&launcher));
        container.overrideWithValue(reservationsSharePluginProvider, static_cast<plugins::SharePlugin *>(&share));
        container.overrideWithValue(reservationsClipboardProvider,
                                    CopyToClipboard([this](const QString &text) { copied = text; }));
        actions.setScope(&scope);
    }

    // Blocks until the query is done and uses the fake clock as the reading time.
    QList<Reservation> stored()
    {
        QList<Reservation> list;
        for (const auto &doc : runTask(store->getQuery(docdb::Query{cardsCollection})).docs)
            list.append(Reservation::fromFirestore(doc.data, doc.id(), clock->now()));
        return list;
    }

    QString lastMessage() { return reservationstest::lastMessage(&scope); }

    // Members are destroyed in reverse order: the actions go first, then the scope, the container
    // and the store, and the directory last. Moving dir below the store would remove the folder
    // while the database may still be open.
    QTemporaryDir dir;
    std::shared_ptr<docdb::DocumentStore> store =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 6, 13), QTime(9, 0), Qt::LocalTime));
    RecordingUrlLauncher launcher;
    FailingShare share;
    QString copied;
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
    AgendaCardActionsModel actions;
};

TEST_F(AgendaCardActionsModelTest, StatusChangesAreStoredAndTold)
{
    // The stored reservation starts as planned, so this order makes each step a real change:
    // planned to arrived, back to planned, then cancelled.
    const struct {
        int status;
        const char *stored;
        const char *message;
    } cases[] = {
        {1, "arrived", "Réservation marquée comme arrivée."},
        {0, "planned", "Réservation remise en attente."},
        {2, "cancelled", "Réservation annulée."},
    };
    for (const auto &c : cases) {
        actions.setStatus(QStringLiteral("r1"), c.status);
        // Keeps the event loop running until the expected message shows or the limit passes. The
        // store is read right after, which relies on success being announced only once the write
        // is done.
        EXPECT_TRUE(QTest::qWaitFor([&] { return lastMessage() == QString::fromUtf8(c.message); }, testsupport::kWaitLimitMs)) << lastMessage().toStdString();
        EXPECT_EQ(runTask(store->getDocument(cardsCollection + QStringLiteral("/r1"))).data.value("status").toString(),
                  QString::fromLatin1(c.stored));
    }
    // An id with no reservation must end in an error message rather than silence.
    actions.setStatus(QStringLiteral("absent"), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastMessage().startsWith(QStringLiteral("Erreur : ")); }, testsupport::kWaitLimitMs));
}

TEST_F(AgendaCardActionsModelTest, CallsAndMessagesGoThroughTheLauncherOrTheClipboard)
{
    actions.callClient(QStringLiteral("r1"));
    // The outer spaces must go, while +, & and # must survive: unescaped, & would split the query
    // and # would cut the link short.
    actions.sendCustomMessage(QStringLiteral("r1"), QStringLiteral("  A+B & C #2  "));
    ASSERT_EQ(launcher.links.size(), 2);
    EXPECT_EQ(launcher.links[0], "tel:+33612345678");
    const QUrl sms(launcher.links[1]);
    EXPECT_EQ(sms.path(), "+33612345678");
    EXPECT_EQ(QUrlQuery(sms).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), "A+B & C #2");

    // From here each launch is refused, and the action copies what the user needs instead: the
    // number for a call, the text for an SMS.
    launcher.opens = false;
    actions.callClient(QStringLiteral("r1"));
    EXPECT_EQ(lastMessage(), "Impossible d’ouvrir l’appel. Numéro copié.");
    EXPECT_EQ(copied, "+33612345678");
    actions.sendTemplate(QStringLiteral("r1"), 0);
    EXPECT_EQ(lastMessage(), "Impossible d’ouvrir le SMS. Message copié.");
    EXPECT_TRUE(copied.startsWith("Bonjour Dupont"));
    actions.sendCustomMessage(QStringLiteral("r1"), QStringLiteral("   "));
    // Two accepted launches plus two refused ones make 4; the blank message adds none.
    EXPECT_EQ(launcher.links.size(), 4) << "a blank message is not sent";
}

TEST_F(AgendaCardActionsModelTest, AFailedShareCopiesTheDayAndSaysWhyACopyByTheDesktopSaysSo)
{
    // Covers a reported failure, a thrown error, no share plugin and a copy made by the platform.
    // In the first three the action copies the text itself and gives the reason in brackets; in
    // the last it must not copy again.
    const struct {
        plugins::ShareOutcome outcome;
        const char *error;
        bool noShareLayer;
        const char *message;
        bool copiedHere;
    } cases[] = {
        {plugins::ShareOutcome::Failed, "", false, "Erreur partage. Texte copié. (le partage a échoué)", true},
        {plugins::ShareOutcome::Shared, "Aucune application de partage installée", false,
         "Erreur partage. Texte copié. (Aucune application de partage installée)", true},
        {plugins::ShareOutcome::Shared, "", true, "Erreur partage. Texte copié. (aucun partage sur cet appareil)", true},
        // The desktop's share layer put the text on the clipboard itself.
        {plugins::ShareOutcome::CopiedToClipboard, "", false, "Réservations du jour copiées dans le presse-papiers.",
         false},
    };
    for (const auto &c : cases) {
        share.outcome = c.outcome;
        share.error = QString::fromUtf8(c.error);
        // A null pointer stands for a device with no share layer. The override is set on each pass
        // so the real fake comes back after that case.
        container.overrideWithValue(reservationsSharePluginProvider,
                                    static_cast<plugins::SharePlugin *>(c.noShareLayer ? nullptr : &share));
        // Emptied so that text left by the previous case cannot pass for a new copy.
        copied.clear();
        actions.shareDay();
        EXPECT_EQ(lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(copied.startsWith(QStringLiteral("Le Bistrot du Port — Réservations du Vendredi 13 juin")), c.copiedHere)
            << c.message;
    }
}

TEST_F(AgendaCardActionsModelTest, CustomersAreToldTheRestaurantsTradeName)
{
    // Refusing the launch sends the whole text to the clipboard, where it can be compared without
    // decoding a link.
    launcher.opens = false;
    actions.sendTemplate(QStringLiteral("r1"), 0);
    EXPECT_EQ(copied, "Bonjour Dupont, nous vous confirmons avec plaisir votre réservation chez Le Bistrot du Port pour "
                      "le vendredi 13 juin à 19:30.");
    EXPECT_EQ(actions.customMessagePrefill(QStringLiteral("r1")),
              "Bonjour Dupont,\n\nConcernant votre réservation chez Le Bistrot du Port : ");
}

TEST_F(AgendaCardActionsModelTest, BackFromTheShareSheetTheMessageOnScreenGoes)
{
    auto *messenger = kit::messengerOf(&scope);
    // Puts an earlier message on screen first, so the test can tell that a successful share
    // removes it and shows none of its own.
    messenger->show(QStringLiteral("Réservation annulée."));
    share.outcome = plugins::ShareOutcome::Shared;
    actions.shareDay();
    EXPECT_FALSE(messenger->showing());
    EXPECT_TRUE(copied.isEmpty());
}

} // namespace
