// The agenda's derived values over 2,000 reservations spread on three months: the selected
// day's lists, its counters, the signatures and their comparison, and the 42 calendar cells.
#include "features/reservations/application/reservations_notification_service.h"
#include "features/reservations/domain/reservation_agenda_data.h"
#include "features/reservations/domain/reservation_calendar_month.h"
#include "features/reservations/domain/reservation_day_summary.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace reservations;

namespace {

const QDate kFirstDay(2025, 6, 1);

// Every field derives from the index, so each run measures the same list.
QList<Reservation> restaurantList(int count)
{
    QList<Reservation> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        Reservation r;
        r.id = QStringLiteral("res%1").arg(i);
        r.customerName = QStringLiteral("Client %1").arg(i);
        // The last two digits run from 00 to 99 and repeat every 100 reservations.
        r.phone = QStringLiteral("06 12 34 %1").arg(i % 100, 2, 10, QLatin1Char('0'));
        r.guests = 1 + i % 8;
        // Multiples of 7 win over multiples of 5: 35 gets 2, 10 gets 1 and 11 gets 0.
        r.status = static_cast<ReservationStatus>(i % 7 == 0 ? 2 : i % 5 == 0 ? 1 : 0);
        // Odd indexes fall in the noon hour and even ones in the evening: 3 gives 12:21 and 4
        // gives 19:44.
        const QTime time = i % 2 ? QTime(12, (i * 7) % 60) : QTime(19, (i * 11) % 60);
        // With 2,000 reservations over 90 days, the first 20 days get 23 each and the others 22.
        r.reservedAt = QDateTime(kFirstDay.addDays(i % 90), time, Qt::LocalTime);
        r.createdAt = r.reservedAt.addDays(-3);
        r.notes = i % 3 ? QString() : QStringLiteral("Allergie aux noix");
        r.customFields = docdb::Map{{"table", i % 30}, {"occasion", "anniversaire"}};
        r.source = QStringLiteral("app_user");
        r.createdBy = QStringLiteral("u1");
        list.append(r);
    }
    return list;
}

void BM_AgendaDerivedValues(benchmark::State &state)
{
    const auto all = restaurantList(int(state.range(0)));
    const auto profile = restaurant::RestaurantProfile::defaults();
    const ReservationsNotificationService alerts;
    const QDate day = kFirstDay.addDays(12);
    ReservationsViewState view{day, AgendaStatusFilter::planned, QString(), std::nullopt};
    // Signatures of the very list compared in the loop, so each timed diff is the case where
    // nothing changed.
    QHash<QString, QString> previous = alerts.computeDiff({}, all).signatures;
    for (auto _ : state) {
        const auto data = ReservationAgendaData::build(all, view, profile);
        QList<Reservation> ofDay;
        for (const auto &r : all) {
            // The day's filter is part of the measured work, as is the grouping by day below.
            if (r.reservedAt.date() == day)
                ofDay.append(r);
        }
        const auto summary = ReservationDaySummary::fromReservations(ofDay, profile);
        const auto diff = alerts.computeDiff(previous, all);
        const auto cells = buildMonthCells(day, day, day, groupReservationsByDay(all), profile);
        // The sum uses a value from each result, so that none of the work can be optimised away.
        benchmark::DoNotOptimize(data.lunch.size() + summary.plannedCount + diff.modifiedCount + cells.size());
    }
}
BENCHMARK(BM_AgendaDerivedValues)->Arg(2000)->Unit(benchmark::kMillisecond);

// The parts of the figure above, one by one.
void BM_AgendaParts(benchmark::State &state)
{
    // The size is fixed here because the benchmark's argument selects the part instead.
    const auto all = restaurantList(2000);
    const auto profile = restaurant::RestaurantProfile::defaults();
    const ReservationsNotificationService alerts;
    const QDate day = kFirstDay.addDays(12);
    const ReservationsViewState view{day, AgendaStatusFilter::planned, QString(), std::nullopt};
    const QHash<QString, QString> previous = alerts.computeDiff({}, all).signatures;
    // Grouped once outside the loop, so case 3 times the cells alone and case 2 the grouping. The
    // day's filter and summary have no case, so the four parts do not add up to the whole.
    const auto byDay = groupReservationsByDay(all);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(ReservationAgendaData::build(all, view, profile).lunch.size()); break;
        case 1: benchmark::DoNotOptimize(alerts.computeDiff(previous, all).modifiedCount); break;
        case 2: benchmark::DoNotOptimize(groupReservationsByDay(all).size()); break;
        case 3: benchmark::DoNotOptimize(buildMonthCells(day, day, day, byDay, profile).size()); break;
        }
    }
}
// Registers 0, 1, 2 and 3; a new case in the switch needs a wider range here.
BENCHMARK(BM_AgendaParts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_AgendaSearch(benchmark::State &state)
{
    const auto all = restaurantList(int(state.range(0)));
    const auto profile = restaurant::RestaurantProfile::defaults();
    // The text begins the phones ending in 50 to 59, a tenth of the list: 200 of 2,000.
    ReservationsViewState view{kFirstDay, AgendaStatusFilter::planned, QStringLiteral("06 12 34 5"), std::nullopt};
    for (auto _ : state)
        benchmark::DoNotOptimize(ReservationAgendaData::build(all, view, profile).searchResults.size());
}
BENCHMARK(BM_AgendaSearch)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before anything asks for local time, since the reservations are built in Qt::LocalTime
    // and would otherwise depend on the machine's zone. This is why the file has its own main.
    qputenv("TZ", QByteArrayLiteral("Europe/Paris"));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
