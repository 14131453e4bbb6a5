/*
 * Tests how changes in the reservation list become alert texts, and how a day's list becomes a
 * text to share. A reservation is reduced to a signature string, and computeDiff compares the
 * signatures of an earlier list with the new list to count new, modified and cancelled entries.
 * ReservationChangeAlerts keeps that earlier list between onList calls, so in its tests each
 * expected result depends on the calls before it and their order cannot be changed freely.
 */
#include "features/reservations/application/reservation_change_alerts.h"
#include "features/reservations/application/reservations_notification_service.h"
#include "features/reservations/application/reservations_share_service.h"

#include <gtest/gtest.h>

using namespace reservations;
using docdb::Map;

namespace {

// Times in milliseconds since the epoch give the same signature in any time zone. The spaces
// around the notes and the unsorted custom fields are there to be trimmed and sorted by the
// signature.
Reservation dupont()
{
    Reservation r;
    r.id = "r1";
    r.customerName = "Dupont";
    r.phone = "0612345678";
    r.guests = 2;
    r.reservedAt = QDateTime::fromMSecsSinceEpoch(1749835800000);
    r.createdAt = QDateTime::fromMSecsSinceEpoch(1748764800000);
    r.notes = " allergie noix ";
    r.customFields = Map{{"b", 2}, {"a", 1}};
    r.source = "app_user";
    r.reservationSource = "zelto_restaurants_app";
    r.channel = "app";
    r.createdBy = "u1";
    r.createdByName = "Marie";
    r.createdByUid = "u1";
    r.createdByEmail = "marie@exemple.fr";
    r.sourceLabel = "Application Zelto Restaurants";
    return r;
}

} // namespace

TEST(ReservationAlerts, SignatureHoldsWhatIsWorthAnAlert)
{
    const ReservationsNotificationService service;
    // The notes come out trimmed and the custom fields sorted. The empty part before app_user is
    // the metadata, which dupont leaves unset; an empty part keeps its separators, so later parts
    // do not shift. The label and the e-mail are absent.
    EXPECT_EQ(service.buildReservationSignature(dupont()),
              "r1|planned|Dupont|0612345678|2|1749835800000|1748764800000|allergie noix|a:1,b:2||app_user|"
              "zelto_restaurants_app|app|u1|Marie");

    auto doubles = dupont();
    // A whole double keeps its decimal: 1.0 gives a:1.0 where the integer gave a:1, so a change of
    // number type alone changes the signature. Capitals sort first, hence Z before a.
    doubles.customFields = Map{{"a", 1.0}, {"b", 2.5}};
    doubles.metadata = Map{{"Z", true}, {"a", "x"}};
    EXPECT_TRUE(service.buildReservationSignature(doubles).contains("|a:1.0,b:2.5|Z:true,a:x|"));

    // Whole entries are ordered, not keys: "a!:" comes before "a:", and so inside a map.
    auto prefixes = dupont();
    // '!' is 0x21 and ':' is 0x3A, so "a!:2" sorts before "a:1", while the 'b' of "ab:3" is 0x62
    // and comes after. Inside the map '-' is 0x2D, again before ':'. An empty key leaves ":vide",
    // ahead of "m".
    prefixes.customFields = Map{{"a", 1}, {"ab", 3}, {"a!", 2}};
    prefixes.metadata = Map{{"m", Map{{"x", 1}, {"x-", 2.0}}}, {"", "vide"}};
    EXPECT_TRUE(service.buildReservationSignature(prefixes).contains("|a!:2,a:1,ab:3|:vide,m:{x-:2.0,x:1}|"));
}

TEST(ReservationAlerts, CountsNewModifiedAndCancelled)
{
    const ReservationsNotificationService service;
    const auto base = dupont();
    const QHash<QString, QString> previous{{"r1", service.buildReservationSignature(base)}};
    // Applies one change to a copy and compares it with the same earlier signatures, so the cases
    // below do not affect each other.
    auto changed = [&](auto change) {
        auto r = base;
        change(r);
        const auto diff = service.computeDiff(previous, {r});
        return std::tuple(diff.newCount, diff.modifiedCount, diff.cancelledCount);
    };
    using Counts = std::tuple<int, int, int>;
    // Turning cancelled counts as a cancellation alone, not as a modification too.
    EXPECT_EQ(changed([](Reservation &r) { r.status = ReservationStatus::cancelled; }), Counts(0, 0, 1));
    EXPECT_EQ(changed([](Reservation &r) { r.status = ReservationStatus::arrived; }), Counts(0, 1, 0));
    EXPECT_EQ(changed([](Reservation &r) { r.guests = 3; }), Counts(0, 1, 0));
    // Unlike the notes, the name is not trimmed: one added space is a modification.
    EXPECT_EQ(changed([](Reservation &r) { r.customerName = " Dupont"; }), Counts(0, 1, 0));
    // An unknown id counts as new, and r1, now absent from the list, adds nothing.
    EXPECT_EQ(changed([](Reservation &r) { r.id = "r2"; }), Counts(1, 0, 0));
    // Nothing worth an alert: the update time, the label, the e-mail, spaces around notes, key order.
    EXPECT_EQ(changed([](Reservation &r) {
                  r.updatedAt = QDateTime::currentDateTime();
                  r.sourceLabel = "Autre";
                  r.createdByEmail.reset();
                  r.notes = "allergie noix";
                  r.customFields = Map{{"a", 1}, {"b", 2}};
              }),
              Counts(0, 0, 0));

    auto cancelled = base;
    cancelled.status = ReservationStatus::cancelled;
    // A cancellation counts only on the way into that status: going back to planned, or new notes
    // on a reservation already cancelled, are modifications.
    const QHash<QString, QString> wasCancelled{{"r1", service.buildReservationSignature(cancelled)}};
    EXPECT_EQ(service.computeDiff(wasCancelled, {base}).modifiedCount, 1);
    cancelled.notes = "autre";
    EXPECT_EQ(service.computeDiff(wasCancelled, {cancelled}).modifiedCount, 1);

    auto second = base;
    second.id = "r2";
    auto third = base;
    third.id = "r3";
    // With no earlier signatures everything is new. The diff has no notion of a first reading;
    // ReservationChangeAlerts is what keeps quiet then.
    const auto firstReading = service.computeDiff({}, {base, second, third});
    EXPECT_EQ(firstReading.newCount, 3);
    EXPECT_EQ(service.computeDiff(previous, {}).signatures.size(), 0); // a deletion raises nothing
}

TEST(ReservationAlerts, AnUnreadableTimeReadAtAnotherMomentIsNoChange)
{
    const ReservationsNotificationService service;
    const QDateTime now(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime);
    // Neither time can be read as one, and the two readings below are given moments five seconds
    // apart. If the moment of reading entered the signature, each reading would look like a
    // modification.
    const Map stored{{"customerName", "Durand"}, {"reservedAt", "bientot"}, {"createdAt", 17}};
    const auto first = Reservation::fromFirestore(stored, "r9", now);
    const auto second = Reservation::fromFirestore(stored, "r9", now.addSecs(5));
    const auto diff = service.computeDiff({{"r9", service.buildReservationSignature(first)}}, {second});
    EXPECT_EQ(std::tuple(diff.newCount, diff.modifiedCount, diff.cancelledCount), std::tuple(0, 0, 0));
}

TEST(ReservationShareText, ListsTheDayInTimeOrder)
{
    const ReservationsShareService service(QStringLiteral("Orvanel"));
    const QDate friday(2025, 6, 13);
    auto at = [&](QTime time, const QString &name, int guests, const QString &phone, ReservationStatus status) {
        Reservation r;
        r.customerName = name;
        r.guests = guests;
        r.phone = phone;
        r.status = status;
        r.reservedAt = QDateTime(friday, time, Qt::LocalTime);
        return r;
    };
    // Given as 20:00, 09:05, 12:30 and expected sorted. A name of spaces becomes "Client", the
    // phone is trimmed, an empty phone drops its dash as well, and cancelled reservations stay
    // listed.
    const QList<Reservation> day{at(QTime(20, 0), "Martin", 4, "", ReservationStatus::cancelled),
                                 at(QTime(9, 5), "  ", 1, " 06 12 ", ReservationStatus::arrived),
                                 at(QTime(12, 30), " Dupont ", 2, "", ReservationStatus::planned)};
    EXPECT_EQ(service.buildDayReservationsShareText(day, friday),
              "Orvanel — Réservations du Vendredi 13 juin\n"
              "\n"
              "• 09:05 — Client — 1 pers — 06 12 (Arrivé)\n"
              "• 12:30 — Dupont — 2 pers (Prévu)\n"
              "• 20:00 — Martin — 4 pers (Annulé)");
    // An empty day leaves the title alone, with no blank line after it. The subject has a plain
    // hyphen where the text has a long dash.
    EXPECT_EQ(service.buildDayReservationsShareText({}, friday), "Orvanel — Réservations du Vendredi 13 juin");
    EXPECT_EQ(service.buildShareSubject(friday), "Orvanel - Réservations du Vendredi 13 juin");
}

TEST(ReservationChangeAlerts, BaselineFirstThenTellsWhatItsSettingsAllow)
{
    ReservationChangeAlerts alerts(std::make_shared<const ReservationsNotificationService>());
    const auto settings = ReservationUiSettings::defaults();
    auto numbered = [](const QString &id, ReservationStatus status = ReservationStatus::planned) {
        auto r = dupont();
        r.id = id;
        r.status = status;
        return r;
    };
    // The first list only sets the baseline: both ids are new, yet nothing is told.
    EXPECT_FALSE(alerts.onList({numbered("a"), numbered("b")}, settings, "").alertText);
    // Against a and b both planned: a is now cancelled, b is unchanged, c and d are new. The count
    // of modifications is zero and is left out of the text.
    EXPECT_EQ(alerts.onList({numbered("a", ReservationStatus::cancelled), numbered("b"), numbered("c"), numbered("d")},
                            settings, "")
                  .alertText,
              "Notifications : 2 nouvelles réservations - 1 annulation");

    auto quiet = settings;
    quiet.notifyOnUpdate = false;
    // Here a goes from cancelled back to planned, which is a modification, the one kind these
    // settings silence.
    EXPECT_FALSE(alerts.onList({numbered("a"), numbered("b"), numbered("c"), numbered("d")}, quiet, "").alertText);
    // The baseline moved on: switching the alert back on does not report that change.
    EXPECT_FALSE(alerts.onList({numbered("a"), numbered("b"), numbered("c"), numbered("d")}, settings, "").alertText);

    auto off = settings;
    off.pushNotificationsEnabled = false;
    // With notifications off the call gives no focus, though "e" is in the list, and leaves the
    // baseline at a to d. The next call proves it by telling of one new reservation; a baseline of
    // "e" alone would have made it four.
    const auto ignored = alerts.onList({numbered("e")}, off, "e");
    EXPECT_FALSE(ignored.alertText || ignored.focus);
    EXPECT_EQ(alerts.onList({numbered("a"), numbered("b"), numbered("c"), numbered("d"), numbered("e")}, settings, "")
                  .alertText,
              "Notifications : 1 nouvelle réservation");
}

TEST(ReservationChangeAlerts, FocusesTheRoutedReservationOnceItIsThere)
{
    ReservationChangeAlerts alerts(std::make_shared<const ReservationsNotificationService>());
    const auto settings = ReservationUiSettings::defaults();
    // The wanted id is not in the list yet, so the request stays open. The next call finds it,
    // with the spaces around the id ignored.
    EXPECT_FALSE(alerts.onList({dupont()}, settings, " r9 ").focus);
    auto r9 = dupont();
    r9.id = "r9";
    EXPECT_EQ(alerts.onList({dupont(), r9}, settings, " r9 ").focus, r9);
    // An id already focused is not focused again, with or without spaces, so later lists do not
    // pull the view back. A different id starts a new request.
    EXPECT_FALSE(alerts.onList({dupont(), r9}, settings, "r9").focus);
    EXPECT_EQ(alerts.onList({dupont(), r9}, settings, "r1").focus, dupont());
}
