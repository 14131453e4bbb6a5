#include "features/workspace/domain/orders_page_content.h"

#include <benchmark/benchmark.h>

using namespace workspace;
using orders::RoomTableState;

namespace {

const QDateTime kNow(QDate(2025, 3, 31), QTime(22, 0));

// Closed sessions spread over 30 days, three lines each, a third of them unpaid.
QList<RoomTableState> closedSessions(int count)
{
    QList<RoomTableState> sessions;
    sessions.reserve(count);
    for (int i = 0; i < count; ++i) {
        RoomTableState session;
        session.id = QStringLiteral("table_%1").arg(i);
        session.dailyNumber = 1 + i % 60;
        session.sessionKind = i % 4 == 0 ? orders::OrderSessionKind::takeaway : orders::OrderSessionKind::room;
        session.isClosed = true;
        session.closedAt = kNow.addSecs(-qint64(i) * 250);
        session.updatedAt = session.closedAt;
        session.serviceKey = session.closedAt->date().toString(QStringLiteral("yyyy-MM-dd"))
            + (i % 2 ? QStringLiteral("-midi") : QStringLiteral("-soir"));
        session.isPaid = i % 3 != 0;
        session.paymentMethodKey = i % 2 ? QStringLiteral("cash") : QStringLiteral("card");
        for (int l = 0; l < 3; ++l) {
            orders::RoomOrderLine line;
            line.id = QStringLiteral("l%1").arg(l);
            line.name = l == 0 ? QStringLiteral("Pizza Reine") : QStringLiteral("Boisson");
            line.unitPrice = 4.5 + l;
            line.quantity = 1 + l;
            session.lines.append(line);
        }
        sessions.append(session);
    }
    return sessions;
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
    const TicketsFilterValues filters{TicketsFilter::paid, TicketsPeriodFilter::last30Days,
                                      TicketsServiceFilter::soir, 5.0, 100.0, QStringLiteral("reine")};
    for (auto _ : state)
        benchmark::DoNotOptimize(buildOrdersPageContent(sessions, filters, std::nullopt, kNow));
}
BENCHMARK(BM_RebuildWithEveryFilterAndASearch)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
