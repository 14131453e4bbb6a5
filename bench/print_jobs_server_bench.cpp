// A year of print jobs on the document server: the duplicate check of "Envoyer" (one
// array-contains query on a line id, of a line printed before or of a new one) and the jobs
// changed since a server time, each asked of a real orvanel_server by a device's link, at 100
// and at 100,000 jobs of about 2.3 KB, beside the same SELECT in bare libpq (the floor).
// Reports the server's resident memory after the queries.
//
// Run with ORVANEL_TEST_PG_URL set to a server (scripts/test shows how to start one).
#include "remote_bench_support.h"

#include "platform/docdb/postgres/json_value_codec.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/wire/wire_codec.h"
#include "support/run_task.h"

#include <QCborArray>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace docdb;
using namespace benchsupport;

namespace {

// A kitchen ticket as the print queue stores it, about 2.3 KB: "@N@" stands for its number,
// "@T@" for its server time.
QByteArray jobTemplate()
{
    Array lines;
    for (int i = 0; i < 6; ++i)
        lines.append(Map{{"lineId", Value(QStringLiteral("line-@N@-%1").arg(i))},
                         {"name", Value(QStringLiteral("Entrecote grillee, sauce bearnaise %1").arg(i))},
                         {"quantity", Value(2)},
                         {"notes", Value(QStringLiteral("sans sel, cuisson a point, servir avec la table"))},
                         {"station", Value("grill")},
                         {"modifiers", Value(Array{Value("frites maison"), Value("salade verte")})}});
    const Map payload{{"ticketTitle", Value("CUISINE")},
                      {"tableName", Value("Table 12")},
                      {"covers", Value(4)},
                      {"waiter", Value("Camille")},
                      {"lines", Value(lines)},
                      {"footer", Value(QString(400, QLatin1Char('-')))}};
    const Map job{{"printJobId", Value("job-@N@")},
                  {"orderId", Value("order-@N@")},
                  {"targetPrinterId", Value("kitchen")},
                  {"type", Value("kitchen_ticket")},
                  {"payloadHash", Value(QString(64, QLatin1Char('a')))},
                  {"idempotencyKey", Value("key-@N@")},
                  {"status", Value("printed")},
                  {"retryCount", Value(0)},
                  {"createdAt", Value("2026-03-01T12:00:00.000")},
                  {"updatedAt", Value("2026-03-01T12:00:01.000")},
                  {"claimedBy", Value("device-1")},
                  {"printedAt", Value("2026-03-01T12:00:01.000")},
                  {"restaurantId", Value("r1")},
                  {"payload", Value(payload)},
                  {"sourceLineIds", Value(Array{Value("line-@N@-0"), Value("line-@N@-1"), Value("line-@N@-2")})},
                  {"updatedAtServer", Value(Timestamp{1})}};
    return JsonValueCodec::encode(job).replace("{\"$time\":1}", "\"@T@\"");
}

constexpr qint64 firstJobMicros = 1'767'225'600'000'000; // the year's first ticket
constexpr qint64 microsBetweenJobs = 300'000'000;         // about 300 tickets a day

// The server's VmRSS in MB, found by its schema among the processes' arguments.
double serverResidentMegabytes(const QString &schema)
{
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString folder = processes.next();
        QFile commandLine(folder + QStringLiteral("/cmdline"));
        if (!commandLine.open(QIODevice::ReadOnly) || !commandLine.readAll().contains(schema.toUtf8() + '\0'))
            continue;
        QFile status(folder + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
        }
    }
    return 0;
}

// A server holding `count` jobs, kept for every benchmark of that size.
struct Restaurant {
    explicit Restaurant(int count) : jobs(count)
    {
        device = server.device(); // the server has made its tables by now
        remote::LinkOptions options;
        options.url = server.deviceUrl();
        link = std::make_shared<remote::RemoteLink>(options);
        LoopWait connected([&] { return link->isConnected(); });
        const QMetaObject::Connection watch =
            QObject::connect(link.get(), &remote::RemoteLink::connected, link.get(), [&] { connected.check(); });
        connected.wait(30000);
        QObject::disconnect(watch);
        PgConnection admin(qgetenv("ORVANEL_TEST_PG_URL"), QString());
        admin.connect();
        const QByteArray documents = '"' + schema().toUtf8() + "\".documents";
        const QByteArray fields = "(SELECT coalesce(jsonb_object_agg(e.key, e.value), '{}') FROM jsonb_each(d) e"
                                  " WHERE jsonb_typeof(e.value) IN ('string', 'number', 'boolean') AND left(e.key, 1) <> '$')";
        for (int start = 0; start < count; start += 10000) {
            admin.exec(("INSERT INTO " + documents + " (path, collection, doc_id, revision, data, fields)"
                        " SELECT 'restaurants/r1/print_jobs/job-' || g, 'restaurants/r1/print_jobs', 'job-' || g, 1, d, "
                        + fields + " FROM generate_series($2::int, $3::int) g,"
                        " LATERAL (SELECT replace(replace($1, '@N@', g::text), '\"@T@\"',"
                        " '{\"$time\":' || ($4::bigint + g::bigint * $5::bigint) || '}')::jsonb AS d) j")
                           .constData(),
                       {jobTemplate(), QByteArray::number(start), QByteArray::number(std::min(count, start + 10000) - 1),
                        QByteArray::number(firstJobMicros), QByteArray::number(microsBetweenJobs)});
        }
        admin.exec(("VACUUM ANALYZE " + documents).constData());
    }
    QString schema() const { return server.process().schema(); }

    const int jobs;
    RemoteBenchServer server;
    std::shared_ptr<DocumentStore> device;
    std::shared_ptr<remote::RemoteLink> link;
};

Restaurant &restaurant(int jobs)
{
    static std::map<int, std::unique_ptr<Restaurant>> kept;
    auto &held = kept[jobs];
    if (!held)
        held = std::make_unique<Restaurant>(jobs);
    return *held;
}

const QString jobsPath = QStringLiteral("restaurants/r1/print_jobs");

Query duplicateCheck(int job)
{
    return Query{jobsPath}.where("sourceLineIds", FilterOp::ArrayContains, Value(QStringLiteral("line-%1-1").arg(job)));
}

// The last ten jobs.
Query changedSince(int jobs)
{
    return Query{jobsPath}.where("updatedAtServer", FilterOp::GreaterOrEqual,
                                 Value(Timestamp{firstJobMicros + qint64(jobs - 10) * microsBetweenJobs}));
}

// The device's link asks the server; the answer is decoded as the device does.
void askTheServer(benchmark::State &state, const std::function<Query(Restaurant &)> &query, qsizetype expected)
{
    if (skipWithoutDocumentServer(state))
        return;
    Restaurant &r = restaurant(int(state.range(0)));
    for (auto _ : state) {
        const Query asked = query(r);
        const QCborMap arguments{{QStringLiteral("query"), wire::encodeQuery(asked)}};
        const QCborValue answer = testsupport::runTask(r.link->call(QStringLiteral("query"), arguments));
        if (wire::decodeDocuments(answer.toMap().value(QStringLiteral("docs"))).size() != expected) {
            state.SkipWithError("wrong answer");
            return;
        }
    }
    state.counters["server_rss_mb"] = serverResidentMegabytes(r.schema());
}

// The same rows read with one bare statement over the same indexes.
void askBare(benchmark::State &state, const QByteArray &condition, const std::function<QByteArray(Restaurant &)> &operand,
             int expected)
{
    if (skipWithoutDocumentServer(state))
        return;
    Restaurant &r = restaurant(int(state.range(0)));
    PgConnection db(qgetenv("ORVANEL_TEST_PG_URL"), QString());
    db.connect();
    const QByteArray s = '"' + r.schema().toUtf8() + '"';
    const QByteArray sql = "SELECT path, revision, data::text FROM " + s + ".documents d WHERE collection = $1 AND "
        + QByteArray(condition).replace("@S@", s);
    for (auto _ : state) {
        const PgResult rows = db.exec(sql.constData(), {jobsPath.toUtf8(), operand(r)});
        if (rows.rows() != expected) {
            state.SkipWithError("wrong answer");
            return;
        }
    }
}

int randomJob(const Restaurant &r)
{
    return int(QRandomGenerator::global()->bounded(r.jobs));
}

void BM_ServerDuplicateCheck(benchmark::State &state)
{
    askTheServer(state, [](Restaurant &r) { return duplicateCheck(randomJob(r)); }, 1);
}
BENCHMARK(BM_ServerDuplicateCheck)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A line sent for the first time, the common case of "Envoyer": no job carries it.
void BM_ServerDuplicateCheckOfANewLine(benchmark::State &state)
{
    askTheServer(state, [](Restaurant &r) { return duplicateCheck(r.jobs + randomJob(r)); }, 0);
}
BENCHMARK(BM_ServerDuplicateCheckOfANewLine)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_BareDuplicateCheck(benchmark::State &state)
{
    askBare(state, "@S@.array_elements(d.data) @> $2::jsonb", [](Restaurant &r) {
        return QByteArray("{\"sourceLineIds\": [\"line-") + QByteArray::number(randomJob(r)) + "-1\"]}";
    }, 1);
}
BENCHMARK(BM_BareDuplicateCheck)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ServerChangedSince(benchmark::State &state)
{
    askTheServer(state, [](Restaurant &r) { return changedSince(r.jobs); }, 10);
}
BENCHMARK(BM_ServerChangedSince)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_BareChangedSince(benchmark::State &state)
{
    askBare(state, "@S@.time_field(d.data, 'updatedAtServer') >= $2::bigint", [](Restaurant &r) {
        return QByteArray::number(firstJobMicros + qint64(r.jobs - 10) * microsBetweenJobs);
    }, 10);
}
BENCHMARK(BM_BareChangedSince)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
