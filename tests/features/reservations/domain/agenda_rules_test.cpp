/*
 * Checks the rules that turn a list of reservations into the agenda: search, service hours and
 * labels, the split of a day by service, the day's totals and the sizes that depend on the width.
 * These rules work on values passed in, so no store, clock or event loop is needed. Two helpers
 * build the input, one making a booking and the other a profile with chosen Friday hours. Many
 * expectations sit on a boundary, such as a booking exactly at closing time.
 */
#include "features/reservations/domain/agenda_rules.h"
#include "features/reservations/domain/agenda_scale.h"
#include "features/reservations/domain/reservation_agenda_data.h"
#include "features/reservations/domain/reservation_day_summary.h"

#include <gtest/gtest.h>

using namespace reservations;
using restaurant::RestaurantProfile;

namespace {

// 2025-06-13 is a Friday, 2025-06-16 a Monday (closed in the default profile).
Reservation booking(const QString &id, QTime time, int guests = 2, ReservationStatus status = ReservationStatus::planned,
                    QDate day = QDate(2025, 6, 13))
{
    Reservation r;
    r.id = id;
    r.customerName = QStringLiteral("Client ") + id;
    r.guests = guests;
    r.status = status;
    r.reservedAt = QDateTime(day, time, Qt::LocalTime);
    r.createdAt = r.reservedAt;
    return r;
}

// Replaces the whole Friday entry (day 5, with Monday as 1) and leaves the other days at their
// defaults. The hours are stored as given, so a test can pass unreadable text such as "12h00".
RestaurantProfile withFridayHours(const QString &lunchStart, const QString &lunchEnd, const QString &dinnerStart,
                                  const QString &dinnerEnd, bool open = true)
{
    auto profile = RestaurantProfile::defaults();
    for (auto &day : profile.openingHours) {
        if (day.day == 5)
            day = {5, open, lunchStart, lunchEnd, dinnerStart, dinnerEnd};
    }
    return profile;
}

} // namespace

TEST(AgendaRules, SearchFindsNamePhoneNotesSourcesAndDigitsTypedWithSpaces)
{
    auto r = booking("r1", QTime(12, 0));
    r.customerName = " Dupont ";
    r.phone = "06 12 34 56 78";
    r.notes = "Anniversaire";
    r.origin = "WordPress";
    r.sourceLabel = "Etiquette";
    r.createdByEmail = "marie@exemple.fr";
    // "0612" matches although the stored number has spaces. The label and the author's email are
    // not searched, unlike the origin. "--" contains no digit and must not match each phone number
    // by way of an empty digit string.
    const std::pair<const char *, bool> cases[] = {
        {"", true},           {"   ", true},       {"dup", true},     {"ANNIV", true},
        {"wordpress", true},  {"0612", true},      {"34 56", true},   {"+33", false},
        {"etiquette", false}, {"marie", false},    {"martin", false}, {"--", false},
    };
    for (const auto &[query, expected] : cases)
        EXPECT_EQ(matchesReservationSearch(r, query), expected) << query;
    // The opposite case: the spaces are now in the query and not in the stored number.
    r.phone = "0612345678";
    EXPECT_TRUE(matchesReservationSearch(r, "06 12 34"));

    // Case is ignored by lowering, nothing more: accents stay, and the long s is not an s.
    r.customerName = QStringLiteral("Élodie Strauß");
    // The trimmed channel and the origin are searched as one text joined by a space. That is why
    // "web word" matches across the two, while "webword" does not.
    r.channel = QStringLiteral(" Web ");
    const std::pair<const char *, bool> accented[] = {
        {"ÉLODIE", true},  {"elodie", false}, {"STRAUß", true},   {"strauss", false},
        {"ſ", false},      {"rauß", true},    {"web word", true}, {"webword", false},
    };
    for (const auto &[query, expected] : accented)
        EXPECT_EQ(matchesReservationSearch(r, QString::fromUtf8(query)), expected) << query;
}

TEST(AgendaRules, ParsesTimesAndLabelsServices)
{
    // Minutes since midnight: 12 * 60 + 30 = 750.
    EXPECT_EQ(parseHourMinute(QStringLiteral("12:30")), 750);
    for (const char *bad : {"", "  ", "12h00", "12:00:00", "ab:cd"})
        EXPECT_FALSE(parseHourMinute(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(parseHourMinute(std::nullopt));

    const QDate friday(2025, 6, 13);
    const auto defaults = RestaurantProfile::defaults();
    EXPECT_EQ(serviceLabelFor(friday, defaults, true), "12:00 - 14:00");
    EXPECT_EQ(serviceLabelFor(friday, defaults, false), "19:00 - 21:30");
    EXPECT_EQ(serviceLabelFor(QDate(2025, 6, 16), defaults, true), "Ferme");
    auto noDinner = defaults;
    // Index 4 is Friday, as the week starts on Monday. One missing bound is enough for the service
    // to count as undefined.
    noDinner.openingHours[4].dinnerStart.reset();
    EXPECT_EQ(serviceLabelFor(friday, noDinner, false), "Service soir non defini");
    // The label shows the stored text as it is, even though "12h00" cannot be parsed as a time.
    EXPECT_EQ(serviceLabelFor(friday, withFridayHours("12h00", "14h00", "19:00", "22:00"), true), "12h00 - 14h00");

    EXPECT_EQ(capitalizeFirst("vendredi 13 juin"), "Vendredi 13 juin");
    EXPECT_EQ(capitalizeFirst("  "), "  ");
    EXPECT_EQ(frenchDayLabel(friday), "Vendredi 13 juin");
}

TEST(AgendaRules, SplitsTheDayByServiceWithBoundsIncluded)
{
    // Given out of order on purpose: the results must come back by time. "x" is dropped by the
    // status filter and "y" by the day.
    const QList<Reservation> all{booking("a", QTime(14, 0)), booking("b", QTime(12, 0)), booking("c", QTime(16, 0)),
                                 booking("d", QTime(14, 45)),
                                 booking("x", QTime(13, 0), 2, ReservationStatus::cancelled),
                                 booking("y", QTime(13, 0), 2, ReservationStatus::planned, QDate(2025, 6, 14))};
    const ReservationsViewState friday{QDate(2025, 6, 13), AgendaStatusFilter::planned, QString(), std::nullopt};

    auto ids = [](const QList<Reservation> &list) {
        QStringList out;
        for (const auto &r : list)
            out << r.id;
        return out.join(QLatin1Char(','));
    };
    const auto byDefault = ReservationAgendaData::build(all, friday, RestaurantProfile::defaults());
    EXPECT_EQ(ids(byDefault.dayReservations), "b,a,d,c");
    // Lunch runs from 12:00 to 14:00 with both ends included, so "b" and "a" both belong to it.
    // 14:45 and 16:00 fall between the services and go to the rest.
    EXPECT_EQ(ids(byDefault.lunch), "b,a");
    EXPECT_EQ(ids(byDefault.other), "d,c");

    const auto overlapping =
        ReservationAgendaData::build(all, friday, withFridayHours("12:00", "15:00", "14:30", "22:00"));
    // 14:45 lies in both ranges, 12:00 to 15:00 and 14:30 to 22:00, so "d" is listed under each
    // service.
    EXPECT_EQ(ids(overlapping.lunch), "b,a,d");
    EXPECT_EQ(ids(overlapping.dinner), "d,c");

    // A closed day still sorts by its stored ranges; unreadable ranges never match.
    EXPECT_EQ(ids(ReservationAgendaData::build(all, friday, withFridayHours("12:00", "14:00", "", "", false)).lunch),
              "b,a");
    EXPECT_TRUE(ReservationAgendaData::build(all, friday, withFridayHours("12h00", "14h00", "", "")).lunch.isEmpty());

    auto searching = friday;
    // The query is trimmed and matched without regard to the day, so "y" of 14 June appears. The
    // status filter still applies, which keeps "x" out until the filter is switched to cancelled.
    searching.searchQuery = "  client  ";
    const auto found = ReservationAgendaData::build(all, searching, RestaurantProfile::defaults());
    EXPECT_TRUE(found.isSearchActive());
    EXPECT_EQ(ids(found.searchResults), "b,a,d,c,y");
    EXPECT_TRUE(found.dayReservations.isEmpty());
    searching.statusFilter = AgendaStatusFilter::cancelled;
    EXPECT_EQ(ids(ReservationAgendaData::build(all, searching, RestaurantProfile::defaults()).searchResults), "x");
    searching.searchQuery = "   ";
    EXPECT_FALSE(ReservationAgendaData::build(all, searching, RestaurantProfile::defaults()).isSearchActive());
}

TEST(AgendaRules, DaySummaryCountsWhatIsStillExpected)
{
    const QList<Reservation> day{booking("a", QTime(12, 30), 2), booking("b", QTime(20, 0), 4),
                                 booking("c", QTime(12, 0), 3, ReservationStatus::arrived),
                                 booking("d", QTime(19, 30), 5, ReservationStatus::cancelled)};
    const auto s = ReservationDaySummary::fromReservations(day, RestaurantProfile::defaults());
    EXPECT_EQ(s.plannedCount, 2);
    EXPECT_EQ(s.plannedCovers, 6);
    EXPECT_EQ(s.arrivedCount, 1);
    EXPECT_EQ(s.cancelledCount, 1);
    // Only planned bookings count towards a service: "a" gives lunch 1 booking and 2 covers, "b"
    // gives dinner 1 and 4. The arrived "c" at 12:00 and the cancelled "d" at 19:30 are left out.
    EXPECT_EQ(std::tuple(s.lunchCount, s.lunchCovers, s.dinnerCount, s.dinnerCovers), std::tuple(1, 2, 1, 4));
    // The summary still keeps all four bookings, whatever their status.
    EXPECT_EQ(s.reservations.size(), 4);
}

TEST(AgendaRules, ScaleAndStatusButtonsFollowTheWidth)
{
    // Widths 0 and 300 give the same scale, as do 412 and 1280, so the scale is bounded at both
    // ends.
    const std::pair<double, double> scales[] = {{0, 0.82}, {300, 0.82}, {374, 0.9}, {412, 1.0}, {1280, 1.0}};
    for (const auto &[width, scale] : scales)
        EXPECT_DOUBLE_EQ(agendaScale(width), scale) << width;

    // {available width, buttons} -> {side, icon}: shared out, then held between 34 and 52.
    const std::tuple<double, int, double, double> buttons[] = {
        {200, 4, 44, 20.24}, {300, 4, 52, 23.92}, {120, 4, 34, 16}, {40, 1, 40, 18.4}, {500, 1, 52, 23.92},
    };
    // With 200 for four buttons, three gaps of 8 leave 176, so 44 each. 300 would give 69, held to
    // 52, and 120 would give 24, raised to 34. The icon is 0.46 of the side but at least 16: for
    // 34 that share would be 15.64.
    for (const auto &[available, count, side, icon] : buttons) {
        const auto size = statusActionButtonSize(available, count);
        EXPECT_DOUBLE_EQ(size.side, side) << available << " " << count;
        EXPECT_DOUBLE_EQ(size.icon, icon) << available << " " << count;
        EXPECT_DOUBLE_EQ(size.radius, 0.27 * side);
    }
    EXPECT_EQ(statusActionButtonSize(300, 0).side, 0); // no action: the row takes no space
}
