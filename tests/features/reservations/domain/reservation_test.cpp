/*
 * Covers the way a reservation passes between its stored map and the domain object. Reading
 * accepts older key names, loosely spelled statuses and times kept as text, and takes the reading
 * time as a substitute when the stored time cannot be understood. Writing leaves out optional
 * values that are not set, and a written map must read back as an equal reservation.
 */
#include "features/reservations/domain/reservation.h"

#include <gtest/gtest.h>

using namespace reservations;
using docdb::Map;

namespace {

// Passed as the moment of reading, well after the reservation dates used below, so a time that
// fell back on it is easy to tell from one that was read.
const QDateTime readingTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime);

// Built from local time like the expected values, so the comparisons hold in whatever time zone
// the tests run.
docdb::Timestamp at(int y, int m, int d, int h, int min)
{
    return docdb::Timestamp::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime));
}

} // namespace

TEST(ReservationStatus, ReadsStoredWordsLeniently)
{
    // Outer spaces, letter case and the final accent do not matter. Unknown words, empty text,
    // null and numbers all read as planned, so an odd value never cancels a table.
    const std::pair<docdb::Value, ReservationStatus> cases[] = {
        {"arrived", ReservationStatus::arrived},    {" ARRIVE ", ReservationStatus::arrived},
        {"Arrivé", ReservationStatus::arrived},     {"arrive", ReservationStatus::arrived},
        {"cancelled", ReservationStatus::cancelled}, {"Annulé", ReservationStatus::cancelled},
        {" annule", ReservationStatus::cancelled},  {"planned", ReservationStatus::planned},
        {"confirmed", ReservationStatus::planned},  {"", ReservationStatus::planned},
        {nullptr, ReservationStatus::planned},      {42, ReservationStatus::planned},
    };
    for (const auto &[stored, expected] : cases)
        EXPECT_EQ(reservationStatusFromStorage(stored), expected) << stored.toText().toStdString();
}

TEST(Reservation, ReadsLegacyKeysAndLenientValues)
{
    // The guest count is stored as a floating-point number, and source holds only spaces, which
    // must read as no source.
    const Map legacy{{"customerName", " Dupont "}, {"customerPhone", "0612"}, {"note", "terrasse"},
                     {"custom_fields", Map{{"allergie", "noix"}}}, {"guests", 3.0},
                     {"reservedAt", at(2025, 6, 13, 19, 30)}, {"source", "  "}, {"channel", " web "}};
    const auto r = Reservation::fromFirestore(legacy, "r1", readingTime);
    EXPECT_EQ(r.id, "r1");
    // The name keeps its outer spaces, whereas channel below is trimmed.
    EXPECT_EQ(r.customerName, " Dupont ");
    EXPECT_EQ(r.phone, "0612");
    EXPECT_EQ(r.notes, "terrasse");
    EXPECT_EQ(r.customFields.value("allergie").toString(), "noix");
    EXPECT_EQ(r.guests, 3);
    EXPECT_EQ(r.reservedAt, QDateTime(QDate(2025, 6, 13), QTime(19, 30), Qt::LocalTime));
    // The token is kept only when the stored time could not be read.
    EXPECT_FALSE(r.reservedAtStoredToken);
    EXPECT_FALSE(r.source);
    EXPECT_EQ(r.channel, "web");
    EXPECT_FALSE(r.updatedAt);

    // The current keys win; a non-map customFields hides the older key.
    const auto current = Reservation::fromFirestore(
        {{"phone", "07"}, {"customerPhone", "06"}, {"notes", "n"}, {"note", "old"}, {"customFields", "oops"},
         {"custom_fields", Map{{"a", 1}}}},
        "r2", readingTime);
    EXPECT_EQ(current.phone, "07");
    EXPECT_EQ(current.notes, "n");
    // The wrongly typed value is not replaced by the older map, so the result is empty rather than
    // holding "a".
    EXPECT_TRUE(current.customFields.isEmpty());
    // With no guests key the count falls back on 1.
    EXPECT_EQ(current.guests, 1);
}

TEST(Reservation, ReadsTimesStoredAsTextAndKeepsAStableTokenOtherwise)
{
    // Text without a zone is taken as local time, while the trailing Z makes the second one UTC,
    // hence the check on absolute milliseconds.
    const auto iso = Reservation::fromFirestore({{"reservedAt", "2025-06-13T19:30:00"},
                                                 {"createdAt", "2025-06-01T08:00:00Z"}},
                                                "r1", readingTime);
    EXPECT_EQ(iso.reservedAt, QDateTime(QDate(2025, 6, 13), QTime(19, 30), Qt::LocalTime));
    EXPECT_EQ(iso.createdAt.toMSecsSinceEpoch(), 1748764800000);
    EXPECT_FALSE(iso.reservedAtStoredToken);

    const auto unreadable = Reservation::fromFirestore({{"reservedAt", "demain soir"}}, "r2", readingTime);
    EXPECT_EQ(unreadable.reservedAt, readingTime);
    ASSERT_TRUE(unreadable.reservedAtStoredToken);
    // The same text read a minute later must give the same token, although the substituted time
    // follows the reading time. Two readings of an unchanged document can thus be recognised as
    // the same.
    const auto later = Reservation::fromFirestore({{"reservedAt", "demain soir"}}, "r2", readingTime.addSecs(60));
    EXPECT_EQ(later.reservedAtStoredToken, unreadable.reservedAtStoredToken);
}

TEST(Reservation, WritesOnlyTheKeysItHolds)
{
    Reservation r;
    r.customerName = "Martin";
    r.reservedAt = QDateTime(QDate(2025, 8, 5), QTime(12, 30), Qt::LocalTime);
    r.createdAt = r.reservedAt;
    r.source = "app_user";
    const Map map = r.toFirestore();
    EXPECT_EQ(map.value("reservedAt").toTimestamp(), at(2025, 8, 5, 12, 30));
    EXPECT_EQ(map.value("status").toString(), "planned");
    EXPECT_EQ(map.value("source").toString(), "app_user");
    for (const char *absent : {"updatedAt", "customFields", "metadata", "origin", "createdByEmail"})
        EXPECT_FALSE(map.contains(absent)) << absent;
    // The id is passed separately from the map; it is empty here because r never received one.
    EXPECT_EQ(Reservation::fromFirestore(map, "", readingTime), r);
}
