/*
 * Checks the rules that decide which tickets the list shows: type, period, service, amount and
 * search text. Each rule is first tested alone, with a fixed clock where dates matter, then
 * passesFilters is tested with several set together. The remaining tests cover what surrounds the
 * rules: names saved and read back, the summary label and count of active filters, and the reading
 * of typed amounts.
 */
#include "features/workspace/domain/tickets_filters.h"

#include "support/session_builder.h"

#include <gtest/gtest.h>

using namespace workspace;
using namespace workspacetest;

namespace {

TEST(TicketsFilters, StoredNamesRoundTripAndUnknownNamesGiveAll)
{
    for (TicketsFilter value : kTicketsFilters)
        EXPECT_EQ(ticketsFilterFromStoredName(storedName(value)), value);
    for (TicketsPeriodFilter value : kTicketsPeriodFilters)
        EXPECT_EQ(periodFilterFromStoredName(storedName(value)), value);
    for (TicketsServiceFilter value : kTicketsServiceFilters)
        EXPECT_EQ(serviceFilterFromStoredName(storedName(value)), value);
    // An unknown or missing stored name falls back to "all", so a bad saved value widens the list
    // instead of hiding tickets.
    EXPECT_EQ(ticketsFilterFromStoredName(QStringLiteral("delivery")), TicketsFilter::all);
    EXPECT_EQ(periodFilterFromStoredName(QString()), TicketsPeriodFilter::all);
}

TEST(TicketsFilters, TypeRuleTodayNeedsAClosingDateButPeriodTodayDoesNot)
{
    const FilterClock now = FilterClock::at(at(2025, 3, 14, 15, 0));
    RoomTableState updatedToday = closedTable(QStringLiteral("table_a"), 1, 10, at(2025, 3, 14, 9, 0));
    // Without a closing date, the type filter "today" rejects the ticket, while the period filter
    // "today" still accepts it by another of its dates. The two must not be merged into one rule.
    updatedToday.closedAt.reset();
    EXPECT_FALSE(matchesFilter(updatedToday, TicketsFilter::today, now));
    EXPECT_TRUE(matchesPeriod(updatedToday, TicketsPeriodFilter::today, now));
    const RoomTableState takeaway = asTakeaway(closedTable(QStringLiteral("table_b"), 2, 10, at(2025, 3, 14, 15, 0)));
    EXPECT_TRUE(matchesFilter(takeaway, TicketsFilter::takeaway, now));
    EXPECT_FALSE(matchesFilter(takeaway, TicketsFilter::room, now));
    EXPECT_TRUE(matchesFilter(takeaway, TicketsFilter::unpaid, now));
    EXPECT_TRUE(matchesFilter(paidWith(takeaway, QStringLiteral("cash")), TicketsFilter::paid, now));
}

TEST(TicketsFilters, PeriodBoundsStepBackWholeDaysFromMidnight)
{
    // Half past midnight separates calendar days from elapsed hours. Seven days means today and
    // the six days before, so from 8 March 00:00; counting 168 hours back would start on 7 March
    // at 00:30 and wrongly accept 23:50 that day. Thirty days start on 13 February in the same
    // way. The first instant of a period belongs to it.
    const FilterClock now = FilterClock::at(at(2025, 3, 14, 0, 30));
    const QList<std::tuple<TicketsPeriodFilter, QDateTime, bool>> cases{
        {TicketsPeriodFilter::last7Days, at(2025, 3, 8, 0, 10), true},
        {TicketsPeriodFilter::last7Days, at(2025, 3, 8, 0, 0), true},
        {TicketsPeriodFilter::last7Days, at(2025, 3, 7, 23, 50), false},
        {TicketsPeriodFilter::last30Days, at(2025, 2, 13, 0, 0), true},
        {TicketsPeriodFilter::last30Days, at(2025, 2, 12, 23, 59), false},
        {TicketsPeriodFilter::today, at(2025, 3, 14, 0, 5), true},
        {TicketsPeriodFilter::today, at(2025, 3, 13, 23, 59), false},
        {TicketsPeriodFilter::all, at(2020, 1, 1), true},
    };
    for (const auto &[period, closedAt, expected] : cases)
        EXPECT_EQ(matchesPeriod(closedTable(QStringLiteral("table_x"), 1, 10, closedAt), period, now), expected)
            << storedName(period).toStdString() << " " << closedAt.toString().toStdString();
    // A session without dates cannot be placed in a limited period, so it is rejected.
    RoomTableState undated;
    EXPECT_FALSE(matchesPeriod(undated, TicketsPeriodFilter::last30Days, now));
}

TEST(TicketsFilters, ServiceAndAmountRules)
{
    RoomTableState session = closedTable(QStringLiteral("table_x"), 1, 10, at(2025, 3, 14));
    // The service is read from the end of the key, ignoring case and surrounding spaces. A key
    // that ends with neither service name, like the next one, passes only the "all" filter.
    session.serviceKey = QStringLiteral(" 2025-03-14-MIDI ");
    EXPECT_TRUE(matchesService(session, TicketsServiceFilter::midi));
    EXPECT_FALSE(matchesService(session, TicketsServiceFilter::soir));
    session.serviceKey = QStringLiteral("2025-03-14-service");
    EXPECT_FALSE(matchesService(session, TicketsServiceFilter::midi));
    EXPECT_TRUE(matchesService(session, TicketsServiceFilter::all));

    // Both bounds are inclusive and either can be absent. A minimum above the maximum is not
    // swapped, so nothing matches.
    EXPECT_TRUE(matchesAmount(session, 10.0, 10.0));
    EXPECT_FALSE(matchesAmount(session, 10.01, std::nullopt));
    EXPECT_FALSE(matchesAmount(session, std::nullopt, 9.99));
    EXPECT_FALSE(matchesAmount(session, 20.0, 5.0));
}

TEST(TicketsFilters, SearchLooksThroughLabelsAmountsLinesAndNotes)
{
    RoomTableState table4 = closedTable(QStringLiteral("table_4"), 4, 12.5, at(2025, 3, 14));
    table4.lines.first().note = QStringLiteral("Sans oignon");
    table4.lines.first().categoryPrefix = QStringLiteral("Pizza");
    const RoomTableState table40 = closedTable(QStringLiteral("table_40"), 40, 7, at(2025, 3, 14));
    // The two flags are the expected results for table 4 and table 40. Search finds parts of
    // words, so "table 4" also finds table 40. Amounts are searched with a decimal point: "12.50"
    // matches and "12,50" does not, although the typed amount filters accept a comma. "pizza plat"
    // crosses from the category prefix into the text that follows it, and a blank search matches
    // everything.
    const QList<std::tuple<QString, bool, bool>> cases{
        {QStringLiteral("table 4"), true, true},     {QStringLiteral("12.50"), true, false},
        {QStringLiteral("12,50"), false, false},     {QStringLiteral("13"), true, false},
        {QStringLiteral("  OIGNON "), true, false},  {QStringLiteral("pizza plat"), true, false},
        {QStringLiteral("table"), true, true},       {QStringLiteral("   "), true, true},
    };
    for (const auto &[text, matches4, matches40] : cases) {
        EXPECT_EQ(matchesQuery(table4, text), matches4) << text.toStdString();
        EXPECT_EQ(matchesQuery(table40, text), matches40) << text.toStdString();
    }
}

TEST(TicketsFilters, CountSummaryAndActiveFlag)
{
    TicketsFilterValues values;
    EXPECT_EQ(activeFiltersCount(values), 0);
    EXPECT_FALSE(filtersActive(values));
    EXPECT_EQ(filtersSummaryLabel(values), QStringLiteral("Tous - Toute periode - Tous services"));
    // All six criteria are set, and each bound counts as one of its own. The label always names
    // type, period and service, then adds the trimmed search text and the bounds only when they
    // are set.
    values = {TicketsFilter::takeaway, TicketsPeriodFilter::last7Days, TicketsServiceFilter::soir, 10.0, 20.5,
              QStringLiteral(" pizza ")};
    EXPECT_EQ(activeFiltersCount(values), 6);
    EXPECT_EQ(filtersSummaryLabel(values),
              QStringLiteral("Emporter - 7 jours - Soir - Recherche: pizza - Min: 10.00 EUR - Max: 20.50 EUR"));
    EXPECT_EQ(filtersSummaryLabel({.periodFilter = TicketsPeriodFilter::last7Days, .searchText = QStringLiteral(" x ")}),
              QStringLiteral("Tous - 7 jours - Tous services - Recherche: x"));
}

TEST(TicketsFilters, TypedAmountsAcceptOnlyFiniteDecimals)
{
    // A blank field is valid and means no bound, which callers must tell apart from invalid text.
    // A comma works as the decimal sign, and exponents and negative numbers are accepted.
    const QList<std::pair<QString, std::optional<double>>> valid{
        {QString(), std::nullopt}, {QStringLiteral("  "), std::nullopt}, {QStringLiteral("12"), 12.0},
        {QStringLiteral("12.5"), 12.5}, {QStringLiteral(" 12,50 "), 12.5}, {QStringLiteral(".5"), 0.5},
        {QStringLiteral("1e3"), 1000.0}, {QStringLiteral("-5"), -5.0},
    };
    for (const auto &[text, amount] : valid) {
        const ParsedAmount parsed = parseAmountFilter(text);
        EXPECT_TRUE(parsed.valid) << text.toStdString();
        EXPECT_EQ(parsed.amount, amount) << text.toStdString();
    }
    // Number parsers often accept some of these: spelled-out infinities and NaN, hexadecimal, or
    // 1e999, which is too large for a double. A NaN bound would be harmful because every ordered
    // comparison with it is false.
    for (const QString text : {"12a", "-", "abc", "NaN", "nan", "Infinity", "-Infinity", "inf", "0x10", "1e999",
                               "1,2,3", "1.2.3"})
        EXPECT_FALSE(parseAmountFilter(text).valid) << text.toStdString();
}

TEST(TicketsFilters, RulesRunInOrderAndSearchOnlyWhenTyped)
{
    const FilterClock now = FilterClock::at(at(2025, 3, 14, 20, 0));
    const RoomTableState session = closedTable(QStringLiteral("table_4"), 4, 15, at(2025, 3, 14, 19, 0));
    // Default values filter nothing, and fields left out of the calls below keep those defaults.
    // The minimum of 15.0 equals the ticket's amount, so the bound is inclusive here too.
    EXPECT_TRUE(passesFilters(session, {}, now));
    EXPECT_TRUE(passesFilters(session, {.serviceFilter = TicketsServiceFilter::soir, .minAmount = 15.0}, now));
    EXPECT_FALSE(passesFilters(session, {.searchText = QStringLiteral("pizza")}, now));
    EXPECT_FALSE(passesFilters(session, {.filter = TicketsFilter::paid}, now));
}

} // namespace
