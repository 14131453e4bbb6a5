/*
 * Exercises the settings controller against a real SQLite store wrapped in one that can be told to
 * fail. Changes go through the controller and the wrapper, while the checks read the document
 * straight from the inner store, so they see what was really written. The main rule under test is
 * that a change builds on the latest value the controller knows, not on the possibly outdated
 * value the screen passes in. The last test uses the same failing store to see how errors of the
 * kitchen report reach the user.
 */
#include "features/reservations/data/reservations_repository.h"
#include "features/reservations/data/reservation_settings_repository.h"
#include "features/reservations/application/reservation_settings_controller.h"
#include "features/printing/data/printer_settings_repository.h"

#include "tests/support/faulty_document_store.h"

#include "support/fake_clock.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reservations;
using testsupport::runTask;

namespace {

// Must name the document that a repository built for "r1" writes, because both the direct reads
// and the injected write failures use this path.
const QString settingsPath = QStringLiteral("restaurants/r1/settings/reservations");

// Member order matters: the stores need the folder, and the controller needs the store and the
// clock. Destruction runs the other way, so the controller goes first and the folder is removed
// last.
class ReservationSettingsControllerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<docdb::DocumentStore> real =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    std::shared_ptr<testsupport::FaultyDocumentStore> store = std::make_shared<testsupport::FaultyDocumentStore>(real);
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime));
    // Counts the runs of the callback handed to the controller below.
    int saves = 0;
    ReservationSettingsController controller{
        std::make_shared<ReservationSettingsRepository>(store, QStringLiteral("r1"), clock), [this] { ++saves; }};

    // Reads through the inner store, so a failure set on the wrapper cannot disturb the check
    // itself.
    ReservationSettings stored()
    {
        return ReservationSettings::fromMap(runTask(real->getDocument(settingsPath)).data);
    }
};

// Awaits two tasks that are already running, since a QCoro task starts when it is called and not
// when it is awaited. Taking them by value keeps them alive in this coroutine's frame.
QCoro::Task<QList<core::SettingsActionResult>> both(QCoro::Task<core::SettingsActionResult> first,
                                                    QCoro::Task<core::SettingsActionResult> second)
{
    const auto a = co_await std::move(first);
    const auto b = co_await std::move(second);
    co_return QList<core::SettingsActionResult>{a, b};
}

} // namespace

TEST_F(ReservationSettingsControllerTest, TwoQuickChangesBothStay)
{
    const auto shown = ReservationSettings::defaults();
    // Both start from the same shown value before the first save completes.
    auto first = controller.applyChanges(shown, {.enableCallButton = true});
    auto second = controller.applyChanges(shown, {.enableSmsButton = true});
    const auto results = runTask(both(std::move(first), std::move(second)));
    EXPECT_EQ(results.value(1), core::SettingsActionResult::success("Réglage enregistré."));
    EXPECT_TRUE(stored().enableCallButton);
    EXPECT_TRUE(stored().enableSmsButton);
    // The callback ran once per change, so the two saves were not merged into one.
    EXPECT_EQ(saves, 2);

    // The rename targets id "1", which the outdated shown value does not contain. It can only
    // succeed if it starts from the result of the addition queued just before it.
    auto field = controller.addCustomField({"1", "Allergies", true, true}, shown);
    auto renamed = controller.updateCustomField({"1", "Allergènes", true, true}, shown);
    runTask(both(std::move(field), std::move(renamed)));
    EXPECT_EQ(stored().customFields, (QList<ReservationCustomField>{{"1", "Allergènes", true, true}}));
    EXPECT_TRUE(stored().enableSmsButton);
    // The settings keep their update time as ISO text with milliseconds, taken from the fake
    // clock.
    EXPECT_EQ(runTask(real->getDocument(settingsPath)).data.value("updatedAt").toString(), "2026-03-14T12:00:00.000");
}

TEST_F(ReservationSettingsControllerTest, ListOperationsAndAStoredValueSeenSince)
{
    auto shown = ReservationSettings::defaults();
    runTask(controller.addMessageTemplate(shown, {"t1", "Retard", "Bonjour {nom}", true, false}));
    // No template has this id, so the update must neither add an entry nor alter one. The count
    // stays at three, with the new template at index 2.
    runTask(controller.updateMessageTemplate(shown, {"inconnu", "X", "Y", true, false}));
    EXPECT_EQ(stored().messageTemplates.size(), 3);
    EXPECT_EQ(stored().messageTemplates.value(2).title, "Retard");

    // Another device switched the phone off: the next change starts from that value.
    auto fromElsewhere = stored().copyWith({.displayPhone = false});
    // This only informs the controller; nothing is written to the store here.
    controller.noteStoredValue(fromElsewhere);
    // No field has this id, yet the change is still saved. That save is what carries displayPhone
    // = false into the document, although shown still holds the older value.
    runTask(controller.deleteCustomField("absent", shown));
    EXPECT_FALSE(stored().displayPhone);
    EXPECT_EQ(stored().messageTemplates.size(), 3);
}

TEST_F(ReservationSettingsControllerTest, AFailedSaveGivesTheErrorAndKeepsTheDocument)
{
    // Puts a known document in place, so the later checks can tell a kept value from a default
    // one.
    runTask(controller.saveSettings(ReservationSettings::defaults().copyWith({.enableEditButton = true})));
    store->writeFailures.insert(settingsPath, docdb::codes::permissionDenied);
    const auto result = runTask(controller.applyChanges(ReservationSettings::defaults(), {.enableBackButton = true}));
    EXPECT_FALSE(result.isSuccess);
    // Only the start is compared, as the message may go on after the store's own wording.
    EXPECT_TRUE(result.message.startsWith("Erreur lors de l’enregistrement : Acces refuse par le serveur."))
        << result.message.toStdString();
    EXPECT_FALSE(stored().enableBackButton);
    store->writeFailures.clear();
    // The failed change is not carried into the next one.
    runTask(controller.applyChanges(ReservationSettings::defaults(), {.autoMessagesEnabled = false}));
    EXPECT_FALSE(stored().enableBackButton);
    // The edit button comes from the first save. Had the controller started from the defaults
    // passed in, this switch would have been lost.
    EXPECT_TRUE(stored().enableEditButton);
}

TEST_F(ReservationSettingsControllerTest, AKitchenReportThatCannotReadThePrintersSaysWhy)
{
    const auto printerSettings = std::make_shared<printing::PrinterSettingsRepository>(store, QStringLiteral("r1"));
    // The queue can be null because both requests below end with an error before any job would be
    // queued.
    const auto service = std::make_shared<const KitchenPrintService>(KitchenPrintService::Collaborators{
        .reservations = std::make_shared<ReservationsRepository>(store, QStringLiteral("r1"), std::nullopt, clock),
        .printerSettings = printerSettings,
        .queue = nullptr,
        .builder = std::make_shared<const KitchenReservationReportBuilder>(),
        .clock = clock,
    });
    // The save callback is empty, as nothing is saved here. The printing part is given as
    // functions, one returning the service and one building the request.
    ReservationSettingsController printing(
        std::make_shared<ReservationSettingsRepository>(store, QStringLiteral("r1"), clock), {},
        {[service] { return service; },
         [] { return KitchenReportRequest{"Utilisateur", "", "Orvanel", ""}; }});

    // No kitchen printer: the service's own answer, unchanged.
    EXPECT_EQ(runTask(printing.printKitchenReport(KitchenServicePeriod::soir)),
              core::SettingsActionResult::error("Aucune imprimante cuisine configuree."));

    // The missing printer of the first request was an ordinary answer. Now the printer settings
    // themselves cannot be read, and the store's reason must follow the printing prefix.
    store->serverFailures.insert("restaurants/r1/settings/printers", docdb::codes::permissionDenied);
    const auto refused = runTask(printing.printKitchenReport(KitchenServicePeriod::midi));
    EXPECT_FALSE(refused.isSuccess);
    EXPECT_TRUE(refused.message.startsWith("Erreur lors de l’impression : Acces refuse par le serveur."))
        << refused.message.toStdString();
}
