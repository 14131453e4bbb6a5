// A device listening to a collection of thousands of print jobs, hearing one of them change
// (a claim, a print): the cost of each change must not grow with the jobs kept. The
// ...ChangesOnly benches listen as the print queue does, for the changes only.
// BM_RemoteEngineHearsOneRecentJobChange listens as the print queue does, to the jobs changed
// in the last days, with the cache holding a year of older ones besides.
#include "platform/docdb/remote/remote_engine.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kJobs = QStringLiteral("restaurants/r/print_jobs");

// Changed at `micros` (the store's clock).
docdb::wire::WireDocument printJob(int n, int revision, qint64 micros = 0)
{
    docdb::Map payload{{QStringLiteral("role"), QStringLiteral("cuisine")},
                       {QStringLiteral("bytesBase64"), QString(600, QLatin1Char('A'))},
                       {QStringLiteral("tableId"), QStringLiteral("table_%1").arg(n % 40)}};
    return {kJobs + QStringLiteral("/job%1").arg(n, 6, 10, QLatin1Char('0')), revision,
            docdb::Map{{QStringLiteral("status"), QStringLiteral("printed")},
                       {QStringLiteral("retryCount"), revision},
                       {QStringLiteral("updatedAtServer"), docdb::Timestamp{micros}},
                       {QStringLiteral("payload"), payload}}};
}

// A device's store holding `count` print jobs, with a listener of them all.
struct ListenedJobs {
    explicit ListenedJobs(int count, bool changesOnly = false)
        : engine(dir.filePath(QStringLiteral("cache.sqlite3")), [this](docdb::ListenerEvent event) {
              ++events;
              if (const auto *query = std::get_if<docdb::QuerySnapshot>(&event.payload)) {
                  heard = query->docs.size();
                  told = query->changedDocs.size();
              }
          })
    {
        for (int n = 0; n < count; ++n)
            all.append(printJob(n, 1));
        engine.storeFromServer(all, true, 1);
        engine.addQueryListener(1, docdb::QueryMatcher(docdb::Query{kJobs}), changesOnly);
    }
    // The next change: job `seq` modulo the count, at revision `seq`.
    docdb::wire::WireDocument change(qint64 seq)
    {
        const int n = int(seq % all.size());
        all[n] = printJob(n, int(seq));
        return all[n];
    }

    QTemporaryDir dir;
    qsizetype heard = 0;
    qsizetype told = 0;
    int events = 0;
    docdb::remote::RemoteEngine engine;
    QList<docdb::wire::WireDocument> all;
};

void BM_RemoteEngineHearsOneJobChange(benchmark::State &state)
{
    ListenedJobs jobs(int(state.range(0)));
    qint64 seq = 2;
    for (auto _ : state) {
        jobs.engine.storeFromServer({jobs.change(seq)}, true, seq);
        ++seq;
    }
    if (jobs.heard != state.range(0))
        state.SkipWithError("the listener did not hear every job");
}
BENCHMARK(BM_RemoteEngineHearsOneJobChange)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One job changed per iteration, heard by a listener of changes only.
template <typename Listened>
void hearChangesOnly(benchmark::State &state, Listened &jobs)
{
    qint64 seq = 2;
    for (auto _ : state) {
        jobs.engine.storeFromServer({jobs.change(seq)}, true, seq);
        ++seq;
    }
    if (jobs.told != 1)
        state.SkipWithError("the listener was not told of the one job changed");
    state.counters["kept"] = double(jobs.engine.documentsHeld());
}

void BM_RemoteEngineHearsOneJobChangeChangesOnly(benchmark::State &state)
{
    ListenedJobs jobs(int(state.range(0)), true);
    hearChangesOnly(state, jobs);
}
BENCHMARK(BM_RemoteEngineHearsOneJobChangeChangesOnly)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A retry pass reads every job from the server again; one of them changed since.
void BM_RemoteEngineStoresAReadOfEveryJob(benchmark::State &state)
{
    ListenedJobs jobs(int(state.range(0)));
    qint64 seq = 2;
    for (auto _ : state) {
        jobs.change(seq);
        jobs.engine.storeFromServer(jobs.all, true, seq);
        ++seq;
    }
    state.counters["events"] = jobs.events;
}
BENCHMARK(BM_RemoteEngineStoresAReadOfEveryJob)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

constexpr qint64 kDayMicros = 24LL * 3600 * 1000 * 1000;

// A cache holding `count` jobs of a year, the last 600 within two days, and a listener of
// the jobs changed since two days ago; each change is one of the recent jobs again.
struct ListenedWindow {
    explicit ListenedWindow(int count, bool changesOnly = false)
        : engine(dir.filePath(QStringLiteral("cache.sqlite3")), [this](docdb::ListenerEvent event) {
              if (const auto *query = std::get_if<docdb::QuerySnapshot>(&event.payload)) {
                  heard = query->docs.size();
                  told = query->changedDocs.size();
              }
          })
    {
        QList<docdb::wire::WireDocument> all;
        for (int n = 0; n < count; ++n) {
            const qint64 age = n >= count - 600 ? (count - n) * kDayMicros / 600 : 3 * kDayMicros + (count - n) * 100'000'000LL;
            all.append(printJob(n, 1, kNow - age));
        }
        engine.storeFromServer(all, true, 1);
        engine.addQueryListener(1, docdb::QueryMatcher(docdb::Query{kJobs}.where(
                                       QStringLiteral("updatedAtServer"), docdb::FilterOp::GreaterOrEqual,
                                       docdb::Timestamp{kNow - 2 * kDayMicros})),
                                changesOnly);
        total = count;
        recent = std::min(count, 600);
    }
    docdb::wire::WireDocument change(qint64 seq) const
    {
        return printJob(total - 1 - int(seq % recent), int(seq), kNow);
    }

    static constexpr qint64 kNow = 1'800'000'000'000'000LL;
    QTemporaryDir dir;
    qsizetype heard = 0;
    qsizetype told = 0;
    int total = 0;
    int recent = 0;
    docdb::remote::RemoteEngine engine;
};

void BM_RemoteEngineHearsOneRecentJobChange(benchmark::State &state)
{
    ListenedWindow jobs(int(state.range(0)));
    const qsizetype before = jobs.heard;
    qint64 seq = 2;
    for (auto _ : state) {
        jobs.engine.storeFromServer({jobs.change(seq)}, true, seq);
        ++seq;
    }
    if (jobs.heard != before)
        state.SkipWithError("the listener did not hold the recent jobs");
}
BENCHMARK(BM_RemoteEngineHearsOneRecentJobChange)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoteEngineHearsOneRecentJobChangeChangesOnly(benchmark::State &state)
{
    ListenedWindow jobs(int(state.range(0)), true);
    hearChangesOnly(state, jobs);
}
BENCHMARK(BM_RemoteEngineHearsOneRecentJobChangeChangesOnly)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
