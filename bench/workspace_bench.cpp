/*
 * Times buildOrdersPageContent over 10,000 closed sessions made before the timed loop, once
 * unfiltered with a ticket id passed in, once with filters and a search text.
 */
#include "workspace_sessions.h"

#include "features/workspace/domain/orders_page_content.h"

#include <benchmark/benchmark.h>

using namespace workspace;
using orders::RoomTableState;

namespace {

const QDateTime kNow(QDate(2025, 3, 31), QTime(22, 0));

QList<RoomTableState> closedSessions(int count)
{
    // With 10,000 sessions the oldest closes 9,999 × 250 s, about 28.9 days, before kNow, so the
    // whole set stays inside a 30-day period.
    return benchfixtures::closedSessions(count, kNow, 250);
}

void BM_RebuildWithoutFilter(benchmark::State &state)
{
    const QList<RoomTableState> sessions = closedSessions(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildOrdersPageContent(sessions, {}, QStringLiteral("table_5000"), kNow));
}
BENCHMARK(BM_RebuildWithoutFilter)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RebuildWithEveryFilterAndASearch(benchmark::State &state)
{
    const QList<RoomTableState> sessions = closedSessions(int(state.range(0)));
    // The lines of each session add up to 35, between 5 and 100, and one is named "Pizza Reine".
    const TicketsFilterValues filters{TicketsFilter::paid, TicketsPeriodFilter::last30Days,
                                      TicketsServiceFilter::soir, 5.0, 100.0, QStringLiteral("reine")};
    for (auto _ : state)
        benchmark::DoNotOptimize(buildOrdersPageContent(sessions, filters, std::nullopt, kNow));
}
BENCHMARK(BM_RebuildWithEveryFilterAndASearch)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
