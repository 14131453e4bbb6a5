/*
 * Runs the settings page model against a controller and a repository that write to a real SQLite
 * store. What the page shows comes from an overridden settings stream that stays fixed until a
 * test overrides it again, so writes do not flow back to the page. Tests therefore look at the
 * page for what is shown and at stored() for what was written. Writes finish later, through the
 * event loop, so stored values are polled for before they are compared.
 */
#include "features/reservations/data/reservation_settings_repository.h"
#include "features/reservations/presentation/reservation_settings_page_model.h"

#include "features/reservations/application/reservations_providers.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/application/auth_providers.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"
#include "last_message.h"
#include "tests/support/wait_limit.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace reservations;
using testsupport::runTask;

namespace {

const QString settingsDocument = QStringLiteral("restaurants/r1/settings/reservations");

// The page over a controller writing to a real SQLite store; the page shows `shown`.
class ReservationSettingsPageModelTest : public ::testing::Test {
protected:
    ReservationSettingsPageModelTest()
    {
        // Filled in before the stream override below, which hands these settings to the page.
        shown.customFields = {{QStringLiteral("f1"), QStringLiteral("Allergie"), true, true},
                              {QStringLiteral("web"), QStringLiteral("Source web"), false, false}};
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
        container.overrideWithValue(auth::canManageReservationSettingsProvider, true);
        container.overrideWithValue(reservationSettingsStreamProvider, shown);
        container.overrideWithValue(
            reservationSettingsControllerProvider,
            std::make_shared<ReservationSettingsController>(
                std::make_shared<ReservationSettingsRepository>(store, QStringLiteral("r1"), clock)));
        // Comes after the overrides, so the page finds the test's settings, rights and controller
        // as soon as it has a scope.
        page.setScope(&scope);
    }

    // Reads the document again on each call, which lets the waits poll it until a write has
    // landed.
    ReservationSettings stored() { return ReservationSettings::fromMap(runTask(store->getDocument(settingsDocument)).data); }

    QString lastMessage() { return reservationstest::lastMessage(&scope); }

    void waitForMessage(const QString &message)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return lastMessage() == message; }, testsupport::kWaitLimitMs)) << lastMessage().toStdString();
    }

    QTemporaryDir dir;
    std::shared_ptr<docdb::DocumentStore> store =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 6, 13), QTime(9, 0), Qt::LocalTime));
    // Also serves as the reference in the tests for what must survive a write.
    ReservationSettings shown = ReservationSettings::defaults();
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
    // Declared last and so destroyed first, while the scope it was given still exists.
    ReservationSettingsPageModel page;
};

TEST_F(ReservationSettingsPageModelTest, ShowsTheSettingsAndWritesEachSwitchAtOnce)
{
    EXPECT_TRUE(page.canManage());
    EXPECT_EQ(page.customFieldsSubtitle(), "2 champ(s) configuré(s)");
    EXPECT_EQ(page.switches().value("enableCallButton").toBool(), false);
    page.setSwitch(QStringLiteral("enableCallButton"), true);
    // Sent without waiting for the first change. The stream still shows the old settings, so the
    // first switch survives only if this write does not put the page's old values back.
    page.setSwitch(QStringLiteral("notifyOnCancel"), false);
    waitForMessage(QStringLiteral("Réglage enregistré."));
    // Both changes give the same message, so the message alone does not prove that the second one
    // has been written.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stored().notifyOnCancel; }, testsupport::kWaitLimitMs));
    EXPECT_TRUE(stored().enableCallButton) << "a quick second change keeps the first";
    EXPECT_EQ(stored().customFields, shown.customFields);
}

TEST_F(ReservationSettingsPageModelTest, KitchenTimesOpenOnTheStoredTimeOrTheDefault)
{
    // An empty text, an hour out of range and a text that is no time all fall back to the default,
    // which is 11:30 for midday and 18:00 for the evening.
    const struct {
        const char *stored;
        bool midi;
        int hour;
        int minute;
    } cases[] = {{"12:15", true, 12, 15}, {"", true, 11, 30}, {"25:00", true, 11, 30}, {"abc", false, 18, 0}};
    for (const auto &c : cases) {
        // Starts from `shown` for each row, so a time set by one row does not carry over to the
        // next.
        auto settings = shown;
        (c.midi ? settings.kitchenAutoPrintMidiTime : settings.kitchenAutoPrintSoirTime) = QString::fromLatin1(c.stored);
        container.overrideWithValue(reservationSettingsStreamProvider, settings);
        const auto time = page.pickerTime(c.midi);
        EXPECT_EQ(time.value("hour").toInt(), c.hour) << c.stored;
        EXPECT_EQ(time.value("minute").toInt(), c.minute) << c.stored;
    }
    // Hour and minute are stored padded to two digits, so 7 and 5 become "07:05".
    page.setKitchenTime(true, 7, 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored().kitchenAutoPrintMidiTime == QStringLiteral("07:05"); }, testsupport::kWaitLimitMs)) << stored().kitchenAutoPrintMidiTime.toStdString();
}

TEST_F(ReservationSettingsPageModelTest, DialogsGiveRecordsOrKeepTheDialogOpen)
{
    // A label made only of spaces counts as empty. The false result is what keeps the dialog open,
    // and the next line expects the same for a blank message under a valid title.
    EXPECT_FALSE(page.submitCustomField({}, QStringLiteral("   "), true));
    EXPECT_FALSE(page.submitMessageTemplate({}, QStringLiteral("Rappel"), QStringLiteral("  "), true));
    // The clock starts on a whole second, so without this step the new id would end in zeros and
    // the check on "000" below could not tell microseconds from padded milliseconds.
    clock->advance(std::chrono::microseconds(123));
    EXPECT_TRUE(page.submitCustomField({}, QStringLiteral("  Occasion "), false));
    // The page shows two fields, so a count of three means that the new one was added and the
    // others kept. Waiting for it also makes last() below the new field.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored().customFields.size() == 3; }, testsupport::kWaitLimitMs)) << stored().customFields.size();
    const auto added = stored().customFields.last();
    EXPECT_EQ(added.label, "Occasion");
    EXPECT_FALSE(added.visible);
    EXPECT_TRUE(added.createdByUser);
    // This comparison relies on the fake clock not moving by itself between the submission and
    // this line.
    EXPECT_EQ(added.id, QString::number(clock->nowMicros())) << "microseconds since 1970";
    EXPECT_FALSE(added.id.endsWith(QStringLiteral("000"))) << "not milliseconds written as microseconds";

    // Editing a system template may change its text and its switch, but its id, its system mark
    // and its first place in the list must stay.
    const auto system = shown.messageTemplates.first();
    ASSERT_TRUE(system.system);
    EXPECT_TRUE(page.submitMessageTemplate(system.id, QStringLiteral(" Confirmation "), QStringLiteral(" Bonjour {nom} "),
                                           false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stored().messageTemplates.first().enabled; }, testsupport::kWaitLimitMs));
    const auto edited = stored().messageTemplates.first();
    EXPECT_EQ(edited.id, system.id);
    EXPECT_TRUE(edited.system);
    EXPECT_EQ(edited.message, "Bonjour {nom}");
}

TEST_F(ReservationSettingsPageModelTest, WithoutTheRightNothingIsShown)
{
    // The page already has its scope and saw the right as granted, so it must follow a right
    // withdrawn while it is open.
    container.overrideWithValue(auth::canManageReservationSettingsProvider, false);
    EXPECT_FALSE(page.canManage());
}

} // namespace
