/*
 * Pins the rules that judge a reservation form and the numbers shown by the month calendar. The
 * form half feeds plain values to the validation, parsing and opening-hours functions and compares
 * the exact French texts. The calendar half builds small reservation lists, groups them by day,
 * then checks the month cells and the day summary made from them. Each date is fixed and "today"
 * is passed in as an argument, so results do not depend on the day of the run. The opening hours
 * come from the default restaurant profile, so changing those defaults changes the expected values
 * here.
 */
#include "features/reservations/domain/reservation_calendar_month.h"
#include "features/reservations/domain/reservation_form_rules.h"

#include <gtest/gtest.h>

using namespace reservations;
using restaurant::RestaurantProfile;

namespace {

// Sets only the fields that counting and grouping use; id, name and phone keep their defaults.
Reservation at(const QDate &day, QTime time, int guests, ReservationStatus status = ReservationStatus::planned)
{
    Reservation r;
    r.guests = guests;
    r.status = status;
    r.reservedAt = QDateTime(day, time, Qt::LocalTime);
    return r;
}

} // namespace

TEST(ReservationForm, ValidatesInOrder)
{
    // No value means the form is accepted. The name is checked first: an empty name with 0 guests
    // yields the name message alone. Names are measured without outer spaces, so " D " is too
    // short, and an empty phone passes because it is optional.
    const std::tuple<const char *, int, const char *, std::optional<QString>> cases[] = {
        {" Dupont ", 1, "", std::nullopt},
        {"Dupont", 20, "06 12 34 56 78", std::nullopt},
        {" D ", 2, "", "Veuillez saisir un nom valide."},
        {"", 0, "", "Veuillez saisir un nom valide."},
        {"Dupont", 0, "", "Le nombre de personnes doit être compris entre 1 et 20."},
        {"Dupont", 21, "", "Le nombre de personnes doit être compris entre 1 et 20."},
        {"Dupont", -3, "", "Le nombre de personnes doit être compris entre 1 et 20."},
        {"Dupont", 2, "06 12", "Veuillez saisir un numéro de téléphone valide."},
        {"Dupont", 2, "+3361234", std::nullopt},
    };
    for (const auto &[name, guests, phone, expected] : cases)
        EXPECT_EQ(formrules::validate(name, guests, phone), expected) << name << guests << phone;
    EXPECT_EQ(formrules::parseGuests(" 4 "), 4);
    // Unreadable text becomes 0, which lies outside 1 to 20, so validation then refuses it without
    // a separate parse error.
    EXPECT_EQ(formrules::parseGuests("quatre"), 0);
    EXPECT_EQ(formrules::parseGuests(""), 0);
}

TEST(ReservationForm, WarnsOnClosedDaysAndOutsideHours)
{
    using formrules::HoursWarning;
    const auto profile = RestaurantProfile::defaults();
    // Noon on this Monday gives the closed-day warning: a closed day is reported as such, whatever
    // the time.
    const QDate monday(2025, 1, 13);
    const QDate tuesday(2025, 1, 14);
    // The last minute of a service still counts as open: 14:00 raises no warning, 14:01 does.
    const std::pair<QDateTime, HoursWarning> cases[] = {
        {QDateTime(monday, QTime(12, 0)), HoursWarning::closedDay},
        {QDateTime(tuesday, QTime(14, 0)), HoursWarning::none},
        {QDateTime(tuesday, QTime(14, 1)), HoursWarning::outsideHours},
        {QDateTime(tuesday, QTime(16, 0)), HoursWarning::outsideHours},
    };
    for (const auto &[moment, expected] : cases)
        EXPECT_EQ(formrules::hoursWarningFor(profile, moment), expected) << moment.toString().toStdString();
    EXPECT_EQ(formrules::warningTitle(HoursWarning::outsideHours), "Hors horaires d’ouverture");
}

TEST(ReservationCalendar, SixWeeksFromSundayWithTheirCounts)
{
    const QDate today(2025, 6, 10);
    const QDate friday(2025, 6, 13);
    const auto byDay = groupReservationsByDay({at(friday, QTime(12, 30), 3, ReservationStatus::arrived)});
    // The first date only picks the month to draw; the second is the selected day, here the 14th,
    // so the reserved 13th keeps its own kind.
    const auto cells = buildMonthCells(friday, friday.addDays(1), today, byDay, RestaurantProfile::defaults());
    // Six full weeks whatever the month: 1 June plus 41 days ends on 12 July.
    ASSERT_EQ(cells.size(), 42);
    EXPECT_EQ(cells.first().date, QDate(2025, 6, 1)); // June 2025 starts on a Sunday
    EXPECT_EQ(cells.first().date.dayOfWeek(), 7);
    EXPECT_EQ(cells.last().date, QDate(2025, 7, 12));
    EXPECT_TRUE(cells.last().outside);

    // The grid starts on 1 June, so index n is day n + 1: index 12 is the 13th, 9 is today the
    // 10th.
    const auto &reserved = cells[12];
    EXPECT_EQ(reserved.date, friday);
    EXPECT_EQ(reserved.kind, CalendarCellKind::ordinary);
    EXPECT_EQ(reserved.tooltip(), "1 reservations - 3 couverts");
    EXPECT_EQ(reserved.accessibleLabel(), "13, 1 reservations, 3 couverts");
    EXPECT_EQ(cells[13].kind, CalendarCellKind::selected);
    EXPECT_EQ(cells[9].kind, CalendarCellKind::today);
    EXPECT_EQ(cells[9].tooltip(), "Aujourd'hui");
    EXPECT_EQ(cells[1].tooltip(), "Jour ferme"); // a Monday
    // A day with no reservation is plain and its tooltip falls back on the day number.
    EXPECT_EQ(cells[3].kind, CalendarCellKind::plain);
    EXPECT_EQ(cells[3].tooltip(), "4");

    // 1 July 2025 is a Tuesday, so the grid goes back two days to Sunday 29 June.
    const auto july = buildMonthCells(QDate(2025, 7, 20), friday, today, {}, RestaurantProfile::defaults());
    EXPECT_EQ(july.first().date, QDate(2025, 6, 29));

    // A chosen day beyond the usual end stretches the range to include it, here 900 days ahead.
    // Without such a day, 731 days ahead is already out of range.
    const auto range = SelectableRange::around(today, today.addDays(900));
    EXPECT_EQ(range.first, today.addDays(-365));
    EXPECT_EQ(range.last, today.addDays(900));
    EXPECT_FALSE(SelectableRange::around(today, today).contains(today.addDays(731)));
}

TEST(ReservationCalendar, DaySummaryCountsServicesOverActiveTables)
{
    const QDate tuesday(2025, 1, 14);
    const QList<Reservation> day{at(tuesday, QTime(14, 0), 2), at(tuesday, QTime(14, 30), 3),
                                 at(tuesday, QTime(20, 0), 4, ReservationStatus::arrived),
                                 at(tuesday, QTime(11, 0), 5, ReservationStatus::cancelled)};
    const auto s = CalendarDaySummary::fromReservations(tuesday, day, RestaurantProfile::defaults());
    // Covers add up 2 + 3 + 4 = 9 and leave out the 5 of the cancelled table. The 14:30 table is
    // active yet past lunch, so lunch and dinner together give 2 while the active count is 3.
    EXPECT_EQ(std::tuple(s.total, s.activeCount, s.covers, s.lunchCount, s.dinnerCount), std::tuple(4, 3, 9, 1, 1));
    EXPECT_EQ(std::tuple(s.plannedCount, s.arrivedCount, s.cancelledCount), std::tuple(2, 1, 1));
    // The cancelled table of 11:00 is no service.
    EXPECT_EQ(s.firstTime, "14:00");
    const auto onlyCancelled = CalendarDaySummary::fromReservations(
        tuesday, {at(tuesday, QTime(12, 30), 2, ReservationStatus::cancelled)}, RestaurantProfile::defaults());
    EXPECT_EQ(std::tuple(onlyCancelled.total, onlyCancelled.activeCount, onlyCancelled.cancelledCount), std::tuple(1, 0, 1));
    EXPECT_EQ(onlyCancelled.firstTime, std::nullopt);
    const auto cells = buildMonthCells(tuesday, tuesday.addDays(1), tuesday.addDays(1),
                                       groupReservationsByDay({at(tuesday, QTime(12, 30), 2, ReservationStatus::cancelled)}),
                                       RestaurantProfile::defaults());
    // A lone cancelled reservation must leave no count on its day in the grid.
    for (const auto &cell : cells)
        EXPECT_EQ(cell.reservationCount, 0) << cell.date.toString(Qt::ISODate).toStdString();
    EXPECT_FALSE(s.closed);

    // A closed day without times falls back on fixed hours.
    const QDate monday(2025, 1, 13);
    const auto closed = CalendarDaySummary::fromReservations(
        monday, {at(monday, QTime(12, 30), 1), at(monday, QTime(16, 0), 1), at(monday, QTime(22, 45), 1)},
        RestaurantProfile::defaults());
    EXPECT_TRUE(closed.closed);
    // One of the three tables falls in neither service, so the two counts need not add up to the
    // total.
    EXPECT_EQ(std::tuple(closed.lunchCount, closed.dinnerCount), std::tuple(1, 1));
}
