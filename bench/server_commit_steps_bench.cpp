// The server's own work on the commit of an order change (a table session set whole, with its
// server timestamp), step by step, without the database: reading the frame, checking and
// planning the write, its stored JSON, writing the answer's documents, releasing the document.
#include "server/net/commit_frame.h"
#include "server/net/stored_json.h"
#include "server/net/wire_answers.h"
#include "server/store/commit_plan.h"

#include "platform/docdb/postgres/json_value_codec.h"
#include "platform/docdb/wire/wire_codec.h"
#include "platform/docdb/write_applier.h"

#include <QCborArray>
#include <QCborMap>

#include <benchmark/benchmark.h>

namespace {

using docdb::Value;

// The session as a device sends it: updatedAtServer holds the server-timestamp marker, not a time.
// Only `covers` varies between calls, so two sessions with different covers differ in that one
// field.
docdb::Map tableSession(int covers = 4)
{
    docdb::Array lines;
    // Thirty lines mixing text, integers, doubles, an empty value and timestamps, so that the
    // codecs meet several value types. Prices run from 18.5 to 47.5, quantities cycle through 1, 2
    // and 3, and the times are one microsecond apart.
    for (int i = 0; i < 30; ++i) {
        lines.append(docdb::Map{{QStringLiteral("id"), Value(QStringLiteral("line-%1").arg(i))},
                                {QStringLiteral("name"), Value(QStringLiteral("Entrecôte sauce poivre %1").arg(i))},
                                {QStringLiteral("quantity"), Value(1 + i % 3)},
                                {QStringLiteral("unitPrice"), Value(18.5 + i)},
                                {QStringLiteral("sendStatus"), Value("sentKitchen")},
                                {QStringLiteral("course"), Value("main")},
                                {QStringLiteral("note"), Value()},
                                {QStringLiteral("addedAt"), Value(docdb::Timestamp{1765720800000000 + i})}});
    }
    return docdb::Map{{QStringLiteral("tableId"), Value("t12")},
                      {QStringLiteral("tableLabel"), Value("12")},
                      {QStringLiteral("restaurantId"), Value("r1")},
                      {QStringLiteral("covers"), Value(covers)},
                      {QStringLiteral("isClosed"), Value(false)},
                      {QStringLiteral("total"), Value(0.0)},
                      {QStringLiteral("revision"), Value(167)},
                      {QStringLiteral("lastAction"), Value("add_cover")},
                      {QStringLiteral("lastWriterDeviceSessionId"), Value("bench-5f1c2a")},
                      {QStringLiteral("updatedAt"), Value("2026-12-15T04:20:00.000")},
                      {QStringLiteral("updatedAtServer"), Value::serverTimestamp()},
                      {QStringLiteral("lines"), Value(lines)}};
}

const QString kPath = QStringLiteral("restaurants/r1/room_orders/t12");

// A whole commit request as CBOR bytes, with a single Set of the session. The benches below take
// the first write, entry or document, which therefore stands for the entire commit.
QByteArray commitFrame(int covers = 4)
{
    QCborMap frame;
    frame.insert(QLatin1String("commitId"), QStringLiteral("0b9e8f7a-1c2d-4e5f-8a9b-0c1d2e3f4a5b"));
    frame.insert(QLatin1String("writes"),
                 docdb::wire::encodeWrites({docdb::Write{docdb::Write::Kind::Set, kPath, tableSession(covers)}}));
    // The revision expected here is the one storedRows() gives the same path; change both
    // together.
    frame.insert(QLatin1String("preconditions"), docdb::wire::encodeReadVersions({{kPath, 167}}));
    frame.insert(QLatin1String("id"), 41);
    frame.insert(QLatin1String("op"), QStringLiteral("commit"));
    return QCborValue(frame).toCbor();
}

// A fixed clock keeps the plans identical from run to run. It is 123,456 microseconds after the
// time in the stored row.
const docdb::Timestamp kClock{1797300000123456};

// What the database would hold before the commit: the same session at revision 167.
QHash<QString, server::StoredRow> storedRows()
{
    docdb::Map before = tableSession();
    // Replaces the marker left by tableSession() with a real time, as a stored document has one
    // already.
    before.insert(QStringLiteral("updatedAtServer"), Value(docdb::Timestamp{1797300000000000}));
    return {{kPath, server::StoredRow{167, before}}};
}

// Each commit changes a field of the session, as an order change does.
void BM_DecodeCommitFrame(benchmark::State &state)
{
    // Both frames are built before timing starts, and the loop alternates between them, so no
    // decode gets the same bytes as the one just before it.
    const QByteArray frames[] = {commitFrame(4), commitFrame(5)};
    int turn = 0;
    for (auto _ : state) {
        // A new list each time, so the decoder starts from an empty one; creating and releasing it
        // is part of the figure.
        QList<std::optional<server::net::SentData>> sentData;
        benchmark::DoNotOptimize(server::net::decodePlainCommitFrame(frames[turn++ % 2], &sentData));
    }
    state.counters["frame_bytes"] = double(frames[0].size());
}
BENCHMARK(BM_DecodeCommitFrame)->Unit(benchmark::kMicrosecond);

void BM_PlanCommit(benchmark::State &state)
{
    // The result is dereferenced as it stands here and in the benches below, so commitFrame() must
    // remain a frame that the decoder accepts.
    const server::CommitRequest request = *server::net::decodePlainCommitFrame(commitFrame());
    const auto rows = storedRows();
    for (auto _ : state) {
        // The plan is built and destroyed within each iteration, so its release is timed too. The
        // request and rows are reused unchanged.
        const server::CommitPlan plan(request.writes, rows, kClock);
        benchmark::DoNotOptimize(plan.plannedWrites());
    }
}
BENCHMARK(BM_PlanCommit)->Unit(benchmark::kMicrosecond);

void BM_ValidateWrite(benchmark::State &state)
{
    // Decoded outside the loop, which leaves the check of the write as the only timed work.
    const server::CommitRequest request = *server::net::decodePlainCommitFrame(commitFrame());
    for (auto _ : state)
        docdb::WriteApplier::validate(request.writes.first());
}
BENCHMARK(BM_ValidateWrite)->Unit(benchmark::kMicrosecond);

void BM_FreeDocument(benchmark::State &state)
{
    for (auto _ : state) {
        // Each iteration needs a freshly decoded request, because reset() leaves nothing to free
        // the next time. Decoding is kept out of the timing, though pausing and resuming has a
        // small cost of its own that weighs on short measurements.
        state.PauseTiming();
        std::optional<server::CommitRequest> request = server::net::decodePlainCommitFrame(commitFrame());
        state.ResumeTiming();
        request.reset();
    }
}
BENCHMARK(BM_FreeDocument)->Unit(benchmark::kMicrosecond);

void BM_StoredJson(benchmark::State &state)
{
    const server::CommitRequest request = *server::net::decodePlainCommitFrame(commitFrame());
    // Planned once, so that only the encoding is timed. The plan must outlive the loop, which
    // reads the document from its entries.
    const server::CommitPlan plan(request.writes, storedRows(), kClock);
    for (auto _ : state)
        benchmark::DoNotOptimize(docdb::JsonValueCodec::encode(*plan.entries().first().after));
}
BENCHMARK(BM_StoredJson)->Unit(benchmark::kMicrosecond);

// The same JSON from the bytes the device sent.
void BM_StoredJsonFromSentData(benchmark::State &state)
{
    QList<std::optional<server::net::SentData>> sentData;
    // Called for the sent data it fills in; the decoded request is not needed here.
    server::net::decodePlainCommitFrame(commitFrame(), &sentData);
    for (auto _ : state)
        benchmark::DoNotOptimize(server::net::storedJson(*sentData.constFirst()));
}
BENCHMARK(BM_StoredJsonFromSentData)->Unit(benchmark::kMicrosecond);

void BM_AnswerDocuments(benchmark::State &state)
{
    const server::CommitRequest request = *server::net::decodePlainCommitFrame(commitFrame());
    // Planning and collecting the documents stay outside the loop, which times only the writing of
    // the CBOR.
    const server::CommitPlan plan(request.writes, storedRows(), kClock);
    const QList<server::StoredDocument> documents = plan.storedAfter();
    for (auto _ : state)
        benchmark::DoNotOptimize(server::net::storedDocumentsCbor(documents));
}
BENCHMARK(BM_AnswerDocuments)->Unit(benchmark::kMicrosecond);

// The same answer from the bytes the device sent.
void BM_AnswerDocumentFromSentData(benchmark::State &state)
{
    QList<std::optional<server::net::SentData>> sentData;
    // One call yields both the request and the sent data, so the planned document and the bytes
    // describe the same write.
    const server::CommitRequest request = *server::net::decodePlainCommitFrame(commitFrame(), &sentData);
    const server::CommitPlan plan(request.writes, storedRows(), kClock);
    // Copied out of the list, so the loop passes the same document each time without asking the
    // plan again.
    const server::StoredDocument document = plan.storedAfter().constFirst();
    for (auto _ : state)
        benchmark::DoNotOptimize(server::net::storedDocumentCbor(document, *sentData.constFirst()));
}
BENCHMARK(BM_AnswerDocumentFromSentData)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
