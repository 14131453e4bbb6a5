// Devices on the document server, through a relay adding the same delay each way (15 ms:
// a 30 ms round trip), as a restaurant reaching a server over the Internet:
//   - an order change through the order store's transaction (its read answered from the
//     session the device remembers from its last commit, then one commit);
//   - a set() (one commit);
//   - a change seen by a second device's listener, after the writer's commit returned;
// and without delay, the order change beside a bare libpq read-modify-write of the same
// stored document, in the same run.
//
// Each sample is timed by hand (UseManualTime); the counters give milliseconds, the
// round trips they amount to, and the target the server is held to.
//
// Run with ORVANEL_TEST_PG_URL set to a PostgreSQL server (scripts/test shows how to
// start one); the orvanel_server program is the one built beside this benchmark.
#include "busy_table.h"
#include "load/protocol_client.h"
#include "docdb_bench_support.h"
#include "order_document.h"
#include "remote_bench_support.h"

#include "core/time/clock.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/wire/wire_codec.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <optional>
#include <stdexcept>

using namespace benchsupport;
using namespace std::chrono_literals;
using orders::RoomTableState;

namespace {

const QString kRestaurant = QStringLiteral("bench");
const QString kTable = QStringLiteral("table_12");

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// A device's order store on the remote store, with one busy table stored.
struct OrdersDevice {
    explicit OrdersDevice(std::shared_ptr<docdb::DocumentStore> documents)
        : documents(std::move(documents)),
          store(this->documents, kRestaurant,
                orders::FirestoreRoomOrdersStore::makeDeviceSessionId(QStringLiteral("bench")),
                std::make_shared<core::SystemClock>())
    {
        const RoomTableState table = benchfixtures::busyTable(kTable);
        testsupport::runTask(store.mutateTable(QStringLiteral("seed"), table, table.id,
                                               [table](const RoomTableState &) { return table; }));
    }

    // One change of the stored session; milliseconds until its transaction completed.
    double addCover()
    {
        QElapsedTimer timer;
        timer.start();
        testsupport::runTask(store.mutateTable(QStringLiteral("set_covers"), RoomTableState{}, kTable,
                                               [](const RoomTableState &state) {
                                                   return state.copyWith({.covers = state.covers + 1});
                                               }));
        return elapsedMs(timer);
    }

    std::shared_ptr<docdb::DocumentStore> documents;
    orders::FirestoreRoomOrdersStore store;
};

std::chrono::milliseconds oneWayDelay(const benchmark::State &state)
{
    return std::chrono::milliseconds(state.range(0));
}

double roundTripMs(std::chrono::milliseconds oneWay)
{
    return 2.0 * double(oneWay.count());
}

// A read from the server (no cache): one round trip and the server's read, the unit the
// other figures are counted in.
void BM_RemoteGet(benchmark::State &state)
{
    if (skipWithoutDocumentServer(state))
        return;
    const auto delay = oneWayDelay(state);
    RemoteBenchServer server(delay);
    auto store = server.device();
    const QString path = QStringLiteral("restaurants/%1/orders/o1").arg(kRestaurant);
    testsupport::runTask(store->set(path, benchfixtures::orderDocument()));
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        testsupport::runTask(store->getDocument(path, docdb::Source::Server));
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
    }
    reportLatency(state, samples, delay, 0);
}
BENCHMARK(BM_RemoteGet)->Arg(15)->Arg(0)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// The order change: the transaction reads the session (remembered from the previous commit's
// answer), then commits it with its revision as precondition. Target: 2 round trips + 10 ms.
void BM_RemoteMutateTable(benchmark::State &state)
{
    if (skipWithoutDocumentServer(state))
        return;
    const auto delay = oneWayDelay(state);
    RemoteBenchServer server(delay);
    OrdersDevice device(server.device());
    device.addCover(); // the first one on a connection made and a cache warm
    std::vector<double> samples;
    for (auto _ : state) {
        const double ms = device.addCover();
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
    }
    reportLatency(state, samples, delay, 2 * roundTripMs(delay) + 10);
}
BENCHMARK(BM_RemoteMutateTable)->Arg(15)->Arg(0)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole order written with set(): one commit. Target: 1 round trip + 10 ms.
void BM_RemoteSet(benchmark::State &state)
{
    if (skipWithoutDocumentServer(state))
        return;
    const auto delay = oneWayDelay(state);
    RemoteBenchServer server(delay);
    auto store = server.device();
    docdb::Map order = benchfixtures::orderDocument();
    const QString path = QStringLiteral("restaurants/%1/orders/o1").arg(kRestaurant);
    testsupport::runTask(store->set(path, order));
    std::vector<double> samples;
    qint64 revision = 0;
    for (auto _ : state) {
        order.insert(QStringLiteral("revision"), docdb::Value(++revision));
        QElapsedTimer timer;
        timer.start();
        testsupport::runTask(store->set(path, order));
        const double ms = elapsedMs(timer);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
    }
    reportLatency(state, samples, delay, roundTripMs(delay) + 10);
}
BENCHMARK(BM_RemoteSet)->Arg(15)->Arg(0)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// One device sets an order, another listens to it: the time from the writer's set()
// completing until the listener delivered the change (it may come first: then 0). Target:
// 1.5 round trips + 10 ms. Also reported: from the set() being called.
void BM_RemoteChangeSeenByAnotherDevice(benchmark::State &state)
{
    if (skipWithoutDocumentServer(state))
        return;
    const auto delay = oneWayDelay(state);
    RemoteBenchServer server(delay);
    auto writing = server.device();
    auto listening = server.device();
    const QString path = QStringLiteral("restaurants/%1/orders/watched").arg(kRestaurant);
    docdb::Map order = benchfixtures::orderDocument();
    order.insert(QStringLiteral("seq"), docdb::Value(0));
    testsupport::runTask(writing->set(path, order));

    QElapsedTimer clock;
    clock.start();
    qint64 seen = -1;
    qint64 seenAtNs = 0;
    qint64 awaited = 0;
    LoopWait arrived([&] { return seen >= awaited; });
    auto registration = listening->listenDocument(path, {}, [&](const docdb::DocumentSnapshot &snapshot) {
        const qint64 seq = snapshot.data.value(QStringLiteral("seq")).toInteger(-1);
        if (seq > seen) {
            seen = seq;
            seenAtNs = clock.nsecsElapsed();
        }
        arrived.check();
    });
    if (!arrived.wait(30000)) {
        state.SkipWithError("the listener never answered");
        return;
    }
    std::vector<double> afterReturn;
    std::vector<double> afterCall;
    for (auto _ : state) {
        turnLoopFor(10 + int(QRandomGenerator::global()->bounded(20)));
        const qint64 seq = ++awaited;
        order.insert(QStringLiteral("seq"), docdb::Value(seq));
        const qint64 calledNs = clock.nsecsElapsed();
        qint64 returnedNs = 0;
        auto write = [&]() -> QCoro::Task<void> {
            co_await writing->set(path, order);
            returnedNs = clock.nsecsElapsed();
        };
        testsupport::runTask(write());
        if (!arrived.wait(30000)) {
            state.SkipWithError("a change never reached the other device");
            return;
        }
        const double ms = std::max(0.0, double(seenAtNs - returnedNs) / 1e6);
        state.SetIterationTime(ms / 1000.0);
        afterReturn.push_back(ms);
        afterCall.push_back(double(seenAtNs - calledNs) / 1e6);
    }
    reportLatency(state, afterReturn, delay, 1.5 * roundTripMs(delay) + 10);
    state.counters["from_call_p50_ms"] = percentile(afterCall, 0.5);
    state.counters["from_call_p99_ms"] = percentile(afterCall, 0.99);
}
BENCHMARK(BM_RemoteChangeSeenByAnotherDevice)->Arg(15)->Arg(0)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bare baseline: the stored session as jsonb in a table of its own, read with a row
// lock, changed, written back and notified in one transaction over one libpq connection.
class BareSessionTable {
public:
    explicit BareSessionTable(const docdb::Map &session)
        : m_db(qgetenv("ORVANEL_TEST_PG_URL"), QString()),
          m_schema(QStringLiteral("bench_bare_%1").arg(QRandomGenerator::global()->generate64(), 0, 36).toUtf8()),
          m_initial(QJsonDocument(docdb::wire::encodeMap(session).toJsonObject()).toJson(QJsonDocument::Compact))
    {
        m_db.connect();
        m_db.exec(QByteArray("CREATE SCHEMA " + m_schema).constData());
        m_db.exec(QByteArray("CREATE TABLE " + m_schema + ".docs (path text PRIMARY KEY, body jsonb NOT NULL)").constData());
        m_db.exec(QByteArray("INSERT INTO " + m_schema + ".docs VALUES ('session', $1::jsonb)").constData(),
                  {m_initial});
        m_select = "SELECT body::text FROM " + m_schema + ".docs WHERE path = 'session' FOR UPDATE";
        m_update = "UPDATE " + m_schema + ".docs SET body = $1::jsonb WHERE path = 'session'";
    }
    ~BareSessionTable()
    {
        try {
            m_db.exec(QByteArray("DROP SCHEMA " + m_schema + " CASCADE").constData());
        } catch (...) {
        }
    }

    qsizetype jsonBytes() const { return m_initial.size(); }

    double addCover()
    {
        QElapsedTimer timer;
        timer.start();
        m_db.exec("BEGIN");
        QJsonObject doc = QJsonDocument::fromJson(m_db.exec(m_select.constData()).bytes(0, 0).toByteArray()).object();
        doc.insert(QStringLiteral("covers"), doc.value(QStringLiteral("covers")).toInteger() + 1);
        m_db.exec(m_update.constData(), {QJsonDocument(doc).toJson(QJsonDocument::Compact)});
        m_db.exec("SELECT pg_notify('bench_bare', '1')");
        m_db.exec("COMMIT");
        return elapsedMs(timer);
    }

private:
    docdb::PgConnection m_db;
    QByteArray m_schema;
    QByteArray m_initial;
    QByteArray m_select;
    QByteArray m_update;
};

// The same change with nothing of the device store: a bare client of the protocol reads the
// session, then commits it with its revision as precondition, as a transaction does. What
// the protocol and the server cost, apart from the device's cache and threads (and apart
// from its memory of what the server said: the client reads every time).
class BareProtocolDevice {
public:
    BareProtocolDevice(const QUrl &url, QString path) : m_path(std::move(path))
    {
        bool ready = false;
        LoopWait opened([&] { return ready; });
        m_client.open(url, [&] {
            ready = true;
            opened.check();
        });
        if (!opened.wait(30000))
            throw std::runtime_error("a bare client could not reach the document server");
    }

    double addCover()
    {
        QElapsedTimer timer;
        timer.start();
        commitCover(docdb::wire::decodeDocument(call(QStringLiteral("get"), QCborMap{{QStringLiteral("path"), m_path}})));
        return elapsedMs(timer);
    }

    // The same change planned from the document the last commit answered, as the device does
    // when it remembers the session: the commit alone.
    double addCoverFromLastAnswer()
    {
        QElapsedTimer timer;
        timer.start();
        commitCover(m_last);
        return elapsedMs(timer);
    }

private:
    void commitCover(const docdb::wire::WireDocument &read)
    {
        docdb::Map data = read.data.value_or(docdb::Map());
        data.insert(QStringLiteral("covers"), docdb::Value(data.value(QStringLiteral("covers")).toInteger() + 1));
        const QCborMap commit{
            {QStringLiteral("commitId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("writes"), docdb::wire::encodeWrites({docdb::Write{docdb::Write::Kind::Set, m_path, data}})},
            {QStringLiteral("preconditions"), docdb::wire::encodeReadVersions({docdb::ReadVersion{m_path, read.revision}})}};
        const QCborMap answer = call(QStringLiteral("commit"), commit).toMap();
        if (!answer.value(QStringLiteral("applied")).toBool())
            throw std::runtime_error("a bare commit was not applied");
        m_last = docdb::wire::decodeDocuments(answer.value(QStringLiteral("docs"))).value(0);
    }

    QCborValue call(const QString &op, const QCborMap &arguments)
    {
        std::optional<QCborMap> answer;
        LoopWait answered([&] { return answer.has_value(); });
        m_client.request(op, arguments, [&](const QCborMap &frame) {
            answer = frame;
            answered.check();
        });
        if (!answered.wait(30000))
            throw std::runtime_error("the document server did not answer");
        if (!answer->contains(QStringLiteral("ok")))
            throw docdb::wire::decodeError(answer->value(QStringLiteral("error")));
        return answer->value(QStringLiteral("ok"));
    }

    load::ProtocolClient m_client;
    QString m_path;
    docdb::wire::WireDocument m_last;
};

// Without delay, the order change against the bare read-modify-write of the same stored
// session, one after the other in each iteration. Target: a ratio of at most 1.5. Beside
// them, the same read and commit sent by a bare protocol client.
void BM_RemoteMutateTableBesideBareLibpq(benchmark::State &state)
{
    if (skipWithoutDocumentServer(state))
        return;
    RemoteBenchServer server;
    OrdersDevice device(server.device());
    const docdb::DocumentSnapshot stored = testsupport::runTask(
        device.documents->getDocument(device.store.tablePath(kTable), docdb::Source::Server));
    BareSessionTable bare(stored.data);
    // A copy of its own: changing the device's session behind its back would make every one
    // of the device's transactions plan from a stale copy.
    const QString protocolPath = device.store.tablePath(kTable + QStringLiteral("_bare"));
    testsupport::runTask(device.documents->set(protocolPath, stored.data));
    BareProtocolDevice protocol(server.deviceUrl(), protocolPath);
    device.addCover();
    bare.addCover();
    protocol.addCover();
    std::vector<double> remote;
    std::vector<double> baseline;
    std::vector<double> protocolOnly;
    std::vector<double> protocolCommitOnly;
    for (auto _ : state) {
        const double ms = device.addCover();
        baseline.push_back(bare.addCover());
        protocolOnly.push_back(protocol.addCover());
        protocolCommitOnly.push_back(protocol.addCoverFromLastAnswer());
        state.SetIterationTime(ms / 1000.0);
        remote.push_back(ms);
    }
    reportLatency(state, remote, {}, 0);
    const double remoteP50 = percentile(remote, 0.5);
    const double bareP50 = percentile(baseline, 0.5);
    state.counters["bare_p50_ms"] = bareP50;
    state.counters["bare_p99_ms"] = percentile(baseline, 0.99);
    state.counters["ratio_p50"] = bareP50 > 0 ? remoteP50 / bareP50 : 0;
    state.counters["target_ratio"] = 1.5;
    state.counters["bare_json_bytes"] = double(bare.jsonBytes());
    state.counters["protocol_p50_ms"] = percentile(protocolOnly, 0.5);
    state.counters["protocol_p99_ms"] = percentile(protocolOnly, 0.99);
    state.counters["protocol_commit_p50_ms"] = percentile(protocolCommitOnly, 0.5);
}
BENCHMARK(BM_RemoteMutateTableBesideBareLibpq)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
