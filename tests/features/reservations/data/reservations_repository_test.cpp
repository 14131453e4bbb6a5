/*
 * Checks which document fields the reservations repository writes for additions, edits and status
 * changes, and what it reads back as a list. Tests write and read raw documents beside the
 * repository, so they can plant fields the application does not know and see whether these
 * survive. Time comes from a fake clock, which makes the creation and update stamps exact. The
 * store is a SQLite file in a temporary folder, new for each test.
 */
#include "features/reservations/data/reservations_repository.h"

#include "support/fake_clock.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/async_value.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reservations;
using docdb::Map;
using testsupport::runTask;

namespace {

const QString collection = QStringLiteral("restaurants/r1/reservations");
// Differs from the dinner time, so a stamp taken from the wrong source would show up in the
// comparisons.
const QDateTime createdNow(QDate(2025, 6, 1), QTime(10, 0), Qt::LocalTime);
const QDateTime dinner(QDate(2025, 6, 13), QTime(19, 30), Qt::LocalTime);

class ReservationsRepositoryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<docdb::DocumentStore> store =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>(createdNow);

    // Builds a new repository at each call over the shared store and clock, so nothing passes from
    // one call to the next except through the documents. Without an argument nobody is signed in.
    ReservationsRepository repository(std::optional<core::AppSession> session = std::nullopt)
    {
        return ReservationsRepository(store, QStringLiteral(" r1 ").trimmed(), std::move(session), clock);
    }

    // Reads the raw documents of the collection without asking for an order, so callers must not
    // rely on positions.
    QList<docdb::DocumentSnapshot> documents()
    {
        return runTask(store->getQuery(docdb::Query{collection})).docs;
    }
    Map document(const QString &id) { return runTask(store->getDocument(collection + "/" + id)).data; }
};

} // namespace

TEST_F(ReservationsRepositoryTest, AddsTheDocumentOfTheApplication)
{
    // The uid has blanks around it and the display name is only blanks, to check the trimming and
    // the fallback to the email.
    core::AppSession marie;
    marie.uid = " u1 ";
    marie.email = "marie@exemple.fr";
    marie.displayName = "  ";
    runTask(repository(marie).addReservation(
        {Map{{"f1", "fenetre"}}, " Dupont ", 2, " anniversaire ", "  06 12\t\t34  56 ", dinner}));
    runTask(repository().addReservation({{}, "Martin", 4, "", "", dinner}));

    const auto docs = documents();
    ASSERT_EQ(docs.size(), 2);
    // The two documents may come back in either order, so they are told apart by customer name.
    const Map first = docs[0].data.value("customerName").toString() == "Dupont" ? docs[0].data : docs[1].data;
    const Map second = docs[0].data.value("customerName").toString() == "Dupont" ? docs[1].data : docs[0].data;
    // Outer blanks are removed and inner runs of spaces and tabs shrink to one space. The same
    // number is written under two keys.
    EXPECT_EQ(first.value("phone").toString(), "06 12 34 56");
    EXPECT_EQ(first.value("customerPhone").toString(), "06 12 34 56");
    EXPECT_EQ(first.value("notes").toString(), "anniversaire");
    EXPECT_EQ(first.value("status").toString(), "planned");
    EXPECT_EQ(first.value("reservedAt").toTimestamp(), docdb::Timestamp::fromDateTime(dinner));
    EXPECT_EQ(first.value("createdAt").toTimestamp(), docdb::Timestamp::fromDateTime(createdNow));
    EXPECT_EQ(first.value("updatedAt").toTimestamp(), docdb::Timestamp::fromDateTime(createdNow));
    EXPECT_EQ(first.value("createdBy").toString(), "u1");
    EXPECT_EQ(first.value("createdByName").toString(), "marie@exemple.fr");
    EXPECT_EQ(first.value("restaurantId").toString(), "r1");
    EXPECT_EQ(first.value("customFields").toMap().value("f1").toString(), "fenetre");
    EXPECT_EQ(first.value("sourceLabel").toString(), "Application Zelto Restaurants");
    // These two keys must be absent from a booking made in the application, not merely empty.
    EXPECT_FALSE(first.contains("origin") || first.contains("metadata"));

    // With no session, a fixed application identity fills the author fields.
    EXPECT_EQ(second.value("createdBy").toString(), "zelto_restaurants_app");
    EXPECT_EQ(second.value("createdByUid").toString(), "zelto_restaurants_app");
    EXPECT_EQ(second.value("createdByName").toString(), "Utilisateur Zelto Restaurants");
    // An unknown email and an empty set of custom fields leave no key at all.
    EXPECT_FALSE(second.contains("createdByEmail") || second.contains("customFields"));
}

TEST_F(ReservationsRepositoryTest, AnEditChangesOnlyTheShownFields)
{
    // Plants a booking with fields the edit form does not carry: a status, an origin, metadata and
    // a custom field named "web".
    runTask(store->set(collection + "/r1",
                       Map{{"customerName", "Dupont"}, {"reservedAt", docdb::Timestamp::fromDateTime(dinner)},
                           {"status", "arrived"}, {"origin", "wordpress"}, {"metadata", Map{{"ref", "W-1"}}},
                           {"customFields", Map{{"web", "par le site"}, {"f1", "fenetre"}, {"f2", "chaise"}}}}));
    // Moves the clock to 11:00, so the edit's stamp differs from the starting time.
    clock->advance(std::chrono::hours(1));
    // The edit covers each case for a custom field: f1 is replaced and trimmed, f2 is blank and so
    // removed, f3 is new, and "web" is not mentioned and must stay.
    runTask(repository().updateReservation(
        "r1", {{{"f1", " terrasse "}, {"f2", ""}, {"f3", "vegan"}}, "Dupont ", 3, "", " 06  12 ", dinner.addSecs(1800)}));

    const Map after = document("r1");
    EXPECT_EQ(after.value("customFields").toMap(),
              (Map{{"web", "par le site"}, {"f1", "terrasse"}, {"f3", "vegan"}}));
    EXPECT_EQ(after.value("customerName").toString(), "Dupont");
    EXPECT_EQ(after.value("phone").toString(), "06 12");
    EXPECT_EQ(after.value("guests").toInteger(), 3);
    EXPECT_EQ(after.value("status").toString(), "arrived");
    EXPECT_EQ(after.value("origin").toString(), "wordpress");
    EXPECT_EQ(after.value("metadata").toMap().value("ref").toString(), "W-1");
    EXPECT_EQ(after.value("updatedAt").toTimestamp(), docdb::Timestamp::fromDateTime(createdNow.addSecs(3600)));

    // Values kept under the older key move whole into customFields, with the changes.
    runTask(store->set(collection + "/r2", Map{{"reservedAt", docdb::Timestamp::fromDateTime(dinner)},
                                               {"custom_fields", Map{{"web", "oui"}, {"f1", "x"}}}}));
    // The blank f1 must be removed although it exists only under the older key, while "web" has to
    // be carried over from there.
    runTask(repository().updateReservation("r2", {{{"f1", ""}, {"f2", "y"}}, "Durand", 2, "", "", dinner}));
    EXPECT_EQ(document("r2").value("customFields").toMap(), (Map{{"web", "oui"}, {"f2", "y"}}));
    const auto read = Reservation::fromFirestore(document("r2"), "r2", createdNow);
    // Two fields, "web" and f2. If the old f1 still came through when reading, there would be
    // three.
    EXPECT_EQ(read.customFields.size(), 2);

    try {
        runTask(repository().updateReservation("absent", {{}, "X", 1, "", "", dinner}));
        FAIL() << "an edit of a missing reservation must fail";
    } catch (const docdb::CloudError &error) {
        // The error is inspected inside the handler because std::current_exception() is null once
        // the handler has ended.
        EXPECT_EQ(error.code(), docdb::codes::notFound);
        // The screen shows the reservation's own wording, not the store's generic one.
        EXPECT_EQ(state::describeError(std::current_exception()).text, QStringLiteral("Réservation introuvable."));
    }
}

TEST_F(ReservationsRepositoryTest, ChangesTheStatusAndListsByTime)
{
    // This booking has no status and is listed all the same.
    runTask(store->set(collection + "/late", Map{{"reservedAt", docdb::Timestamp::fromDateTime(dinner)}}));
    runTask(store->set(collection + "/early",
                       Map{{"reservedAt", docdb::Timestamp::fromDateTime(dinner.addSecs(-7200))}, {"status", "planned"}}));
    // With no reservedAt there is no place for it in a list ordered by time, so it is left out of
    // the result.
    runTask(store->set(collection + "/unordered", Map{{"customerName", "sans date"}}));
    runTask(repository().updateReservationStatus("early", ReservationStatus::cancelled));
    EXPECT_EQ(document("early").value("status").toString(), "cancelled");
    // The clock has not moved, so the update stamp equals the starting time.
    EXPECT_EQ(document("early").value("updatedAt").toTimestamp(), docdb::Timestamp::fromDateTime(createdNow));

    const auto list = runTask(repository().fetchReservations());
    ASSERT_EQ(list.size(), 2);
    // "early" is at 17:30 and "late" at 19:30, the reverse of the order in which they were stored.
    // Being cancelled does not remove a booking from the list.
    EXPECT_EQ(list[0].id, "early");
    EXPECT_EQ(list[1].id, "late");
}
