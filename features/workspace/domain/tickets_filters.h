#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace workspace {

enum class TicketsFilter { all, room, takeaway, today, paid, unpaid };
enum class TicketsPeriodFilter { all, today, last7Days, last30Days };
enum class TicketsServiceFilter { all, midi, soir };

inline constexpr std::array kTicketsFilters{TicketsFilter::all,   TicketsFilter::room, TicketsFilter::takeaway,
                                            TicketsFilter::today, TicketsFilter::paid, TicketsFilter::unpaid};
inline constexpr std::array kTicketsPeriodFilters{TicketsPeriodFilter::all, TicketsPeriodFilter::today,
                                                  TicketsPeriodFilter::last7Days, TicketsPeriodFilter::last30Days};
inline constexpr std::array kTicketsServiceFilters{TicketsServiceFilter::all, TicketsServiceFilter::midi,
                                                   TicketsServiceFilter::soir};

// The name kept in the filters box, and the chip label.
QString storedName(TicketsFilter value);
QString storedName(TicketsPeriodFilter value);
QString storedName(TicketsServiceFilter value);
QString label(TicketsFilter value);
QString label(TicketsPeriodFilter value);
QString label(TicketsServiceFilter value);
// A missing or unknown name gives all.
TicketsFilter ticketsFilterFromStoredName(const QString &name);
TicketsPeriodFilter periodFilterFromStoredName(const QString &name);
TicketsServiceFilter serviceFilterFromStoredName(const QString &name);

// Everything that narrows the list; the search text is kept as typed.
struct TicketsFilterValues {
    TicketsFilter filter = TicketsFilter::all;
    TicketsPeriodFilter periodFilter = TicketsPeriodFilter::all;
    TicketsServiceFilter serviceFilter = TicketsServiceFilter::all;
    std::optional<double> minAmount{};
    std::optional<double> maxAmount{};
    QString searchText{};
};

// The day and the period bounds of one build, worked out once for every session.
struct FilterClock {
    QDate today;
    QDateTime last7DaysBound;
    QDateTime last30DaysBound;
    static FilterClock at(const QDateTime &now);
};

bool matchesFilter(const orders::RoomTableState &session, TicketsFilter filter, const FilterClock &clock);
bool matchesPeriod(const orders::RoomTableState &session, TicketsPeriodFilter period, const FilterClock &clock);
bool matchesService(const orders::RoomTableState &session, TicketsServiceFilter service);
bool matchesAmount(const orders::RoomTableState &session, std::optional<double> minAmount,
                   std::optional<double> maxAmount);
bool matchesQuery(const orders::RoomTableState &session, const QString &searchText);
// Type, period, service, amount, then the search when its trimmed text is not empty.
bool passesFilters(const orders::RoomTableState &session, const TicketsFilterValues &values, const FilterClock &clock);

int activeFiltersCount(const TicketsFilterValues &values);
bool filtersActive(const TicketsFilterValues &values);
QString filtersSummaryLabel(const TicketsFilterValues &values);

// A typed amount bound: "," or "." as separator, "" gives no bound. Only finite decimal
// numbers are valid ("NaN", "Infinity", "0x10" and "1e999" are not).
struct ParsedAmount {
    bool valid = true;
    std::optional<double> amount{};
};
ParsedAmount parseAmountFilter(const QString &text);

} // namespace workspace
