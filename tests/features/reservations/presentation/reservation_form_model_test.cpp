/*
 * Drives the reservation form model as the dialog would, by setting its properties and calling
 * save, then compares the outcome with what a real SQLite store holds. A save goes from the model
 * through the overridden repository provider to the store, and reports back by a signal, by a
 * snack bar message or by a request for confirmation. The list that the providers offer is a
 * snapshot and does not follow the store, so a test that puts a document in the store must
 * override the list again before opening a form on it. Checks of the result read the store
 * directly.
 */
#include "features/reservations/data/reservations_repository.h"
#include "features/reservations/data/reservation_settings_repository.h"
#include "features/reservations/presentation/reservation_form_model.h"

#include "features/reservations/application/agenda_providers.h"
#include "features/reservations/application/reservations_providers.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"
#include "last_message.h"
#include "tests/features/reservations/support/days_of_the_list.h"
#include "tests/support/wait_limit.h"

#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reservations;
using docdb::Map;
using testsupport::runTask;

namespace {

const QString collection = QStringLiteral("restaurants/r1/reservations");
// An open day in the default hours, unlike Monday 16 June, which the tests use as the closed day.
const QDate tuesday(2025, 6, 17);

// The form over a real SQLite store, the default opening hours and one custom field shown
// ("allergie") and one hidden ("societe").
class ReservationFormModelTest : public ::testing::Test {
protected:
    ReservationFormModelTest()
    {
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
        // The repository shares the fixture's store and clock, so what the form saves can be read
        // back by storedReservations().
        container.overrideWithValue(reservationsRepositoryProvider,
                                    std::make_shared<ReservationsRepository>(store, QStringLiteral("r1"),
                                                                             std::nullopt, clock));
        auto settings = ReservationSettings::defaults();
        // The third value decides whether the form shows the field. One of each kind is needed to
        // test both what is saved and what is left untouched.
        settings.customFields = {{QStringLiteral("allergie"), QStringLiteral("Allergie"), true, true},
                                 {QStringLiteral("societe"), QStringLiteral("Société"), false, true}};
        container.overrideWithValue(reservationSettingsStreamProvider, settings);
        container.overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                    restaurant::RestaurantProfile::defaults());
        // Taken while the store is still empty, so the providers start with no reservations and
        // stay that way until a test overrides this again.
        container.overrideWithValue(reservationsStreamProvider, storedReservations());
        reservationstest::readDaysFromTheWholeList(container);
    }

    // Queries the store on each call instead of asking a provider, so the result reflects what was
    // really written.
    QList<Reservation> storedReservations()
    {
        QList<Reservation> list;
        for (const auto &doc : runTask(store->getQuery(docdb::Query{collection})).docs)
            list.append(Reservation::fromFirestore(doc.data, doc.id(), clock->now()));
        return list;
    }

    // Builds a new form for each call; an empty id means a new reservation. The scope is set last,
    // so the id and the day are in place once the model can reach the providers. The form points
    // to the fixture's scope and must not outlive it.
    std::unique_ptr<ReservationFormModel> form(const QString &reservationId = {})
    {
        auto model = std::make_unique<ReservationFormModel>();
        model->setReservationId(reservationId);
        model->setInitialDay(tuesday);
        model->setScope(&scope);
        return model;
    }

    QString lastMessage() { return reservationstest::lastMessage(&scope); }

    // Sets the fields by property name, as QML does. Qt does not reject an unknown name but
    // creates a dynamic property, so these strings must follow the model if a property is renamed.
    static void fill(ReservationFormModel &model, const char *name, const char *guests, const char *phone)
    {
        model.setProperty("name", QString::fromUtf8(name));
        model.setProperty("guestsText", QString::fromUtf8(guests));
        model.setProperty("phone", QString::fromUtf8(phone));
    }

    // The spy is connected before the action runs, so a signal sent during the action is counted.
    // QSignalSpy::wait() only reacts to a further signal, hence the check for one already
    // received.
    static bool savedIn(ReservationFormModel &model, const std::function<void()> &action)
    {
        QSignalSpy saved(&model, &ReservationFormModel::saved);
        action();
        return !saved.isEmpty() || saved.wait(testsupport::kWaitLimitMs);
    }

    // The directory comes first so that it outlasts the store whose file it holds, and the
    // container comes before the scope that refers to it.
    QTemporaryDir dir;
    std::shared_ptr<docdb::DocumentStore> store =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 6, 13), QTime(9, 0), Qt::LocalTime));
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
};

TEST_F(ReservationFormModelTest, ChecksTheFormInOrderAndWritesNothingWhenInvalid)
{
    // The first row has a bad name and a bad guest count, and expects the message about the name,
    // which fixes the order of the checks. " a " shows that spaces do not count towards the length
    // of the name, and 0 and 21 sit just outside the range of 1 to 20.
    const struct {
        const char *name;
        const char *guests;
        const char *phone;
        const char *message;
    } cases[] = {
        {"", "0", "", "Veuillez saisir un nom valide."},
        {" a ", "2", "", "Veuillez saisir un nom valide."},
        {"Dupont", "0", "", "Le nombre de personnes doit être compris entre 1 et 20."},
        {"Dupont", "21", "", "Le nombre de personnes doit être compris entre 1 et 20."},
        {"Dupont", "-3", "", "Le nombre de personnes doit être compris entre 1 et 20."},
        {"Dupont", "deux", "", "Le nombre de personnes doit être compris entre 1 et 20."},
        {"Dupont", "", "", "Le nombre de personnes doit être compris entre 1 et 20."},
        {"Dupont", "2", "0612345", "Veuillez saisir un numéro de téléphone valide."},
    };
    for (const auto &c : cases) {
        auto model = form();
        fill(*model, c.name, c.guests, c.phone);
        // No wait follows, because a refusal has to be reported before save() returns.
        model->save();
        EXPECT_EQ(lastMessage(), QString::fromUtf8(c.message)) << c.name << " / " << c.guests << " / " << c.phone;
        EXPECT_FALSE(model->saving());
    }
    // Read once after all the rows, so a write made by any of them would show up here.
    EXPECT_TRUE(storedReservations().isEmpty());
}

TEST_F(ReservationFormModelTest, AddsOnceWithTheShownCustomValues)
{
    auto model = form();
    EXPECT_EQ(model->property("guestsText").toString(), "2");
    EXPECT_EQ(model->moment()->at(), QDateTime(tuesday, QTime(19, 30), Qt::LocalTime));
    // Two fields are configured but only the visible one gets a row.
    ASSERT_EQ(model->custom()->fields()->rowCount(), 1);
    // 20 is the highest guest count accepted, and the name has spaces around it that must be gone
    // once stored.
    fill(*model, " Dupont ", "20", "+3361234567");
    model->custom()->setText(QStringLiteral("allergie"), QStringLiteral("  noix "));
    // Gives a value to the hidden field, which the stored map below must not contain.
    model->custom()->setText(QStringLiteral("societe"), QStringLiteral("cachée"));
    ASSERT_TRUE(savedIn(*model, [&] {
        model->save();
        // The second press while the first write runs makes no second write.
        model->save();
    }));
    const auto stored = storedReservations();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].customerName, "Dupont");
    EXPECT_EQ(stored[0].guests, 20);
    EXPECT_EQ(stored[0].customFields, (Map{{"allergie", "noix"}}));
    EXPECT_EQ(lastMessage(), "Réservation ajoutée.");
}

TEST_F(ReservationFormModelTest, AsksBeforeAClosedDayOrOutsideTheHours)
{
    // A title means that the form must ask first; nullptr means that it saves at once. 14:00 still
    // counts as inside the lunch hours while 14:01 does not, and 16:00 falls between the two
    // services.
    const struct {
        QDate day;
        QTime time;
        const char *title;
    } cases[] = {
        {QDate(2025, 6, 16), QTime(19, 30), "Jour de fermeture"},
        {tuesday, QTime(14, 1), "Hors horaires d’ouverture"},
        {tuesday, QTime(16, 0), "Hors horaires d’ouverture"},
        {tuesday, QTime(14, 0), nullptr},
    };
    for (const auto &c : cases) {
        auto model = form();
        fill(*model, "Dupont", "2", "");
        model->moment()->setDate(c.day);
        model->moment()->setTime(c.time.hour(), c.time.minute());
        // Both spies are connected before save(), since the request for confirmation is expected
        // before that call returns.
        QSignalSpy asked(model.get(), &ReservationFormModel::confirmationRequested);
        QSignalSpy saved(model.get(), &ReservationFormModel::saved);
        model->save();
        if (c.title) {
            ASSERT_EQ(asked.size(), 1) << c.title;
            EXPECT_EQ(asked[0][0].toString(), QString::fromUtf8(c.title));
            EXPECT_FALSE(model->saving()) << "nothing is written before the answer";
            // Saving resumes from here, so the wait below serves both kinds of row.
            model->confirmSave();
        }
        ASSERT_TRUE(!saved.isEmpty() || saved.wait(testsupport::kWaitLimitMs));
    }
    // Each of the four rows ends in a write: three after a confirmation and one directly.
    EXPECT_EQ(storedReservations().size(), 4);
}

TEST_F(ReservationFormModelTest, AnEditKeepsTheValuesTheFormDoesNotShow)
{
    // Written as a raw map to control exactly what is stored: "societe" belongs to a hidden field
    // and "web" to no configured field at all.
    runTask(store->set(
        collection + QStringLiteral("/r3"),
        Map{{"customerName", "Léa Moreau"},
            {"guests", 6},
            {"phone", "07 11 22 33 44"},
            {"notes", " Allergie aux noix "},
            {"status", "planned"},
            {"reservedAt", docdb::Timestamp::fromDateTime(QDateTime(tuesday, QTime(20, 15), Qt::LocalTime))},
            {"customFields", Map{{"allergie", "noix"}, {"societe", "Atelier"}, {"web", "par le site"}}}}));
    // The list given in the constructor was empty; without this new snapshot the form would not
    // find r3.
    container.overrideWithValue(reservationsStreamProvider, storedReservations());

    // Edited from its card on the agenda's day.
    container.read(reservationsViewControllerProvider)->selectDay(tuesday);
    auto model = form(QStringLiteral("r3"));
    EXPECT_EQ(model->property("name").toString(), "Léa Moreau");
    // The stored note has a space at each end, which the form drops when it loads it.
    EXPECT_EQ(model->property("note").toString(), "Allergie aux noix");
    EXPECT_EQ(model->moment()->timeLabel(), "20:15");
    ASSERT_EQ(model->custom()->fields()->rowCount(), 1);
    EXPECT_EQ(model->custom()->fields()->rows()[0].value("text").toString(), "noix");

    model->setProperty("guestsText", QStringLiteral("5"));
    // Blank text removes the entry instead of storing an empty string, so of the three custom
    // values "societe" and "web" remain.
    model->custom()->setText(QStringLiteral("allergie"), QStringLiteral("  "));
    ASSERT_TRUE(savedIn(*model, [&] { model->save(); }));
    // Reads the raw document, so the check covers the keys as they are stored and not as
    // Reservation would interpret them.
    const Map after = runTask(store->getDocument(collection + QStringLiteral("/r3"))).data;
    EXPECT_EQ(after.value("guests").toInteger(), 5);
    EXPECT_EQ(after.value("customFields").toMap(), (Map{{"societe", "Atelier"}, {"web", "par le site"}}));
    EXPECT_EQ(lastMessage(), "Réservation modifiée.");
}

TEST_F(ReservationFormModelTest, AFailedWriteKeepsTheFormForAnotherTry)
{
    // This id is neither in the list nor in the store, so there is no document to update and the
    // write fails.
    auto model = form(QStringLiteral("missing"));
    fill(*model, "Dupont", "2", "");
    QSignalSpy saved(model.get(), &ReservationFormModel::saved);
    model->save();
    // Waits for the end of the attempt rather than for `saved`, which must not be sent here. Once
    // saving is false the user can press save again with the fields still filled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->saving(); }, testsupport::kWaitLimitMs));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(lastMessage().startsWith("Erreur : ")) << lastMessage().toStdString();
    EXPECT_EQ(model->property("name").toString(), "Dupont");
}

} // namespace
