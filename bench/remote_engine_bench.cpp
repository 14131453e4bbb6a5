// A device listening to a collection of thousands of print jobs, hearing one of them change
// (a claim, a print): the cost of each change must not grow with the jobs kept.
#include "platform/docdb/remote/remote_engine.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kJobs = QStringLiteral("restaurants/r/print_jobs");

docdb::wire::WireDocument printJob(int n, int revision)
{
    docdb::Map payload{{QStringLiteral("role"), QStringLiteral("cuisine")},
                       {QStringLiteral("bytesBase64"), QString(600, QLatin1Char('A'))},
                       {QStringLiteral("tableId"), QStringLiteral("table_%1").arg(n % 40)}};
    return {kJobs + QStringLiteral("/job%1").arg(n, 6, 10, QLatin1Char('0')), revision,
            docdb::Map{{QStringLiteral("status"), QStringLiteral("printed")},
                       {QStringLiteral("retryCount"), revision},
                       {QStringLiteral("payload"), payload}}};
}

void BM_RemoteEngineHearsOneJobChange(benchmark::State &state)
{
    const int jobs = int(state.range(0));
    QTemporaryDir dir;
    qsizetype heard = 0;
    docdb::remote::RemoteEngine engine(dir.filePath(QStringLiteral("cache.sqlite3")), [&heard](docdb::ListenerEvent event) {
        if (const auto *query = std::get_if<docdb::QuerySnapshot>(&event.payload))
            heard = query->docs.size();
    });
    QList<docdb::wire::WireDocument> all;
    for (int n = 0; n < jobs; ++n)
        all.append(printJob(n, 1));
    engine.storeFromServer(all, true, 1);
    engine.addQueryListener(1, docdb::QueryMatcher(docdb::Query{kJobs}));
    qint64 seq = 2;
    for (auto _ : state) {
        engine.storeFromServer({printJob(int(seq % jobs), int(seq))}, true, seq);
        ++seq;
    }
    if (heard != jobs)
        state.SkipWithError("the listener did not hear every job");
}
BENCHMARK(BM_RemoteEngineHearsOneJobChange)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
