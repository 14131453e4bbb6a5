// A commit read straight from its bytes is the commit the codec reads; whatever lies outside
// the plain frames devices send is left to the codec.
#include "server/net/commit_frame.h"
#include "server/net/stored_json.h"
#include "server/net/wire_answers.h"
#include "server/store/commit_plan.h"

#include "server_test_frames.h"
#include "set_documents.h"

#include "platform/docdb/postgres/json_value_codec.h"
#include "platform/docdb/value_rules.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QCborStreamWriter>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

using namespace servertest;
using server::CommitRequest;
using server::net::decodePlainCommitFrame;
using server::net::SentData;
using docdb::Map;
using docdb::Value;
using docdb::Write;

namespace {

// As a device sends it: the arguments, then "id" and "op".
QByteArray deviceFrame(QCborMap arguments, const QString &op = QStringLiteral("commit"))
{
    arguments.insert(QLatin1String("id"), 41);
    arguments.insert(QLatin1String("op"), op);
    return QCborValue(arguments).toCbor();
}

CommitRequest decodedByTheCodec(const QByteArray &frame)
{
    const QCborMap map = docdb::wire::fromFrame(frame);
    return CommitRequest{docdb::wire::requireText(map, QLatin1StringView("commitId")),
                         docdb::wire::decodeWrites(map.value(QLatin1String("writes"))),
                         docdb::wire::decodeReadVersions(map.value(QLatin1String("preconditions")))};
}

struct PlainCase {
    const char *name;
    QList<Write> writes;
    QList<docdb::ReadVersion> preconditions;
};

class PlainCommitFrames : public ::testing::TestWithParam<PlainCase> {};

// Compared as encoded: a NaN, which a damaged byte easily makes, is not equal to itself.
QByteArray encoded(const Map &data)
{
    return QCborValue(docdb::wire::encodeMap(data)).toCbor();
}

void expectSameRequest(const CommitRequest &plain, const CommitRequest &codec)
{
    EXPECT_EQ(plain.commitId, codec.commitId);
    ASSERT_EQ(plain.writes.size(), codec.writes.size());
    for (qsizetype i = 0; i < codec.writes.size(); ++i) {
        EXPECT_EQ(plain.writes[i].kind, codec.writes[i].kind) << i;
        EXPECT_EQ(plain.writes[i].path, codec.writes[i].path) << i;
        EXPECT_EQ(encoded(plain.writes[i].data), encoded(codec.writes[i].data)) << i;
    }
    ASSERT_EQ(plain.preconditions.size(), codec.preconditions.size());
    for (qsizetype i = 0; i < codec.preconditions.size(); ++i) {
        EXPECT_EQ(plain.preconditions[i].path, codec.preconditions[i].path);
        EXPECT_EQ(plain.preconditions[i].revision, codec.preconditions[i].revision);
    }
}

// A set's data taken as sent answers with the bytes the document, once stored, is written as.
void expectSentAsStored(const Write &write, const SentData &sent, qint64 revision = 0)
{
    const QHash<QString, server::StoredRow> rows{{write.path, server::StoredRow{revision, Map{}}}};
    const server::CommitPlan plan({write}, rows, docdb::Timestamp{1797300000123456});
    const server::StoredDocument stored = plan.storedAfter().constFirst();
    EXPECT_EQ(server::net::storedDocumentCbor(stored, sent).toHex().toStdString(),
              server::net::storedDocumentCbor(stored).toHex().toStdString())
        << write.path.toStdString();
    // And is stored as the JSON the codec of stored documents writes.
    const std::optional<server::StoredJson> json = server::net::storedJson(sent);
    ASSERT_TRUE(json.has_value());
    // Planned without going through its data again: the same document.
    const server::CommitPlan taken({write}, rows, docdb::Timestamp{1797300000123456}, {{write.path, *json}});
    EXPECT_EQ(encoded(*taken.entries().first().after), encoded(*stored.data));
    EXPECT_EQ(server::storedText(*json, *stored.data).value_or("none").toStdString(),
              docdb::JsonValueCodec::encode(*stored.data).toStdString());
}

// Every write's data taken as sent, when it was, checked against the document it stores.
void expectSentDataAsStored(const CommitRequest &plain, const QList<std::optional<SentData>> &sentData)
{
    ASSERT_EQ(sentData.size(), plain.writes.size());
    for (qsizetype i = 0; i < sentData.size(); ++i) {
        if (sentData[i]) {
            EXPECT_EQ(plain.writes[i].kind, Write::Kind::Set);
            expectSentAsStored(plain.writes[i], *sentData[i]);
        }
    }
}

TEST_P(PlainCommitFrames, AreReadAsTheCodecReadsThem)
{
    const PlainCase &c = GetParam();
    const QByteArray frame = deviceFrame(commitArguments(c.writes, c.preconditions));
    const std::optional<CommitRequest> plain = decodePlainCommitFrame(frame);
    ASSERT_TRUE(plain.has_value());
    expectSameRequest(*plain, decodedByTheCodec(frame));
}

// Frames come from the network: every cut and every damaged byte of a commit is either left
// to the codec or read exactly as the codec reads it, never past the frame's end (the memory
// pass runs this under AddressSanitizer).
TEST_P(PlainCommitFrames, DamagedFramesAreDeclinedOrReadAsTheCodecReadsThem)
{
    const PlainCase &c = GetParam();
    const QByteArray frame = deviceFrame(commitArguments(c.writes, c.preconditions));
    QList<QByteArray> damaged;
    for (qsizetype length = 0; length < frame.size(); ++length)
        damaged.append(frame.left(length));
    // Every byte of a small frame; about a thousand spread over a large one (each read plainly
    // is decoded again by the codec).
    const qsizetype step = std::max<qsizetype>(1, frame.size() / 1000);
    for (qsizetype at = 0; at < frame.size(); at += step) {
        for (const char replacement : {'\x00', '\x1b', '\x1f', '\x9f', '\xff'}) {
            QByteArray changed = frame;
            changed[at] = replacement;
            if (changed != frame)
                damaged.append(changed);
        }
    }
    int readPlainly = 0;
    for (const QByteArray &bytes : damaged) {
        // A copy of its own, so that a read past the end lands outside the allocation.
        const QByteArray exact(bytes.constData(), bytes.size());
        QList<std::optional<SentData>> sentData;
        const std::optional<CommitRequest> plain = decodePlainCommitFrame(exact, &sentData);
        if (!plain)
            continue;
        ++readPlainly;
        CommitRequest codec;
        ASSERT_NO_THROW(codec = decodedByTheCodec(exact)) << "read plainly, refused by the codec: " << exact.toHex().constData();
        expectSameRequest(*plain, codec);
        expectSentDataAsStored(*plain, sentData);
        if (HasFailure())
            return;
    }
    // Damage inside texts and numbers still makes plain frames: the comparison above ran.
    EXPECT_GT(readPlainly, 0);
}

const QString table = QStringLiteral("restaurants/r1/room_orders/table_12");

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainCommitFrames,
    ::testing::Values(
        PlainCase{"orderChange", {Write{Write::Kind::Set, table, tableSession()}}, {{table, 167}}},
        PlainCase{"sentinels",
                  {Write{Write::Kind::Update, table,
                         Map{{QStringLiteral("covers"), Value::increment(qint64(-1))},
                             {QStringLiteral("total"), Value::increment(2.5)},
                             {QStringLiteral("tags"), Value::arrayUnion({QStringLiteral("vip"), 3})},
                             {QStringLiteral("a.b"), Value::deleteField()},
                             {QStringLiteral("at"), Value::serverTimestamp()}}}},
                  {}},
        PlainCase{"severalWrites",
                  {Write{Write::Kind::Merge, table, Map{{QStringLiteral("x"), Map{}}}},
                   Write{Write::Kind::Delete, QStringLiteral("restaurants/r1/print_jobs/j1"), {}},
                   Write{Write::Kind::Set, QStringLiteral("restaurants/r1/counters/c"), Map{}}},
                  {{QStringLiteral("restaurants/r1/counters/c"), 0}, {table, 3}}},
        PlainCase{"nothingToWrite", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

class SetsTakenAsSent : public ::testing::TestWithParam<servertest::SetDocument> {};

// The set a device sends for an order change: its bytes are reused for the answer and for the
// stored JSON, the server timestamps in it replaced by the time stored.
TEST_P(SetsTakenAsSent, AreAnsweredAndStoredAsTheirValuesAre)
{
    const Write write{Write::Kind::Set, table, GetParam().data};
    QList<std::optional<SentData>> sentData;
    const std::optional<CommitRequest> plain =
        decodePlainCommitFrame(deviceFrame(commitArguments({write}, {{table, 70000}})), &sentData);
    ASSERT_TRUE(plain.has_value());
    ASSERT_EQ(sentData.size(), 1);
    ASSERT_TRUE(sentData.first().has_value());
    expectSentAsStored(plain->writes.first(), *sentData.first(), 70000);
    expectSentAsStored(plain->writes.first(), *sentData.first(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SetsTakenAsSent,
    ::testing::ValuesIn(setDocuments()),
    [](const auto &info) { return std::string(info.param.name); });

// A document set again with a few fields changed, as each order change sends it: the fields
// sent as before are taken from the last decoding, and everything reads as the codec reads it.
TEST(PlainCommitFrame, ReadsADocumentSentAgainAsTheCodecReadsIt)
{
    const QString path = QStringLiteral("restaurants/r1/room_orders/sent_again");
    Map session = servertest::tableSession();
    Map withNestedMarker = session;
    withNestedMarker.insert(QStringLiteral("nested"), Map{{QStringLiteral("at"), Value::serverTimestamp()}});
    Map changedLine = session;
    docdb::Array lines = changedLine.value(QStringLiteral("lines")).toArray();
    Map line = lines.first().toMap();
    line.insert(QStringLiteral("quantity"), 3);
    lines.replace(0, line);
    changedLine.insert(QStringLiteral("lines"), lines);
    changedLine.insert(QStringLiteral("covers"), 5);
    Map fewerFields = changedLine;
    fewerFields.remove(QStringLiteral("discount"));
    fewerFields.insert(QStringLiteral("isOpen"), false);

    // The nested marker makes its field, then the data, unfit to reuse, as sent first and again.
    const QList<std::pair<Map, bool>> sends{{session, true},          {session, true},          {changedLine, true},
                                            {withNestedMarker, false}, {withNestedMarker, false}, {session, true},
                                            {fewerFields, true},      {session, true},          {changedLine, true}};
    for (const auto &[data, reusable] : sends) {
        const QByteArray frame = deviceFrame(commitArguments({Write{Write::Kind::Set, path, data}}, {{path, 4}}));
        QList<std::optional<SentData>> sentData;
        const std::optional<CommitRequest> plain = decodePlainCommitFrame(frame, &sentData);
        ASSERT_TRUE(plain.has_value());
        expectSameRequest(*plain, decodedByTheCodec(frame));
        ASSERT_EQ(sentData.size(), 1);
        EXPECT_EQ(sentData.first().has_value(), reusable);
        expectSentDataAsStored(*plain, sentData);
    }
}

// Workers decoding sets of one document at once, each sending its own version of it: each
// reads what it sent, whatever the other left among the fields kept.
TEST(PlainCommitFrame, ReadsSetsOfOneDocumentDecodedAtOnceAsTheCodecReadsThem)
{
    const QString path = QStringLiteral("restaurants/r1/room_orders/shared");
    const auto worker = [&](int covers) {
        Map data = servertest::tableSession();
        data.insert(QStringLiteral("covers"), covers);
        for (int i = 0; i < 200; ++i) {
            data.insert(QStringLiteral("discount"), double(i % 3));
            const QByteArray frame = deviceFrame(commitArguments({Write{Write::Kind::Set, path, data}}));
            QList<std::optional<SentData>> sentData;
            const std::optional<CommitRequest> plain = decodePlainCommitFrame(frame, &sentData);
            ASSERT_TRUE(plain.has_value());
            expectSameRequest(*plain, decodedByTheCodec(frame));
            expectSentDataAsStored(*plain, sentData);
        }
    };
    std::thread other(worker, 7);
    worker(3);
    other.join();
}

// Devices write their commits straight into bytes: the sets in them are taken as sent.
TEST(PlainCommitFrame, TakesTheSetsDevicesWriteAsSent)
{
    const Write write{Write::Kind::Set, QStringLiteral("restaurants/r1/room_orders/written"), servertest::tableSession()};
    QByteArray frame;
    docdb::wire::appendMapHead(frame, 5);
    docdb::wire::appendText(frame, u"commitId");
    docdb::wire::appendText(frame, u"c1");
    docdb::wire::appendText(frame, u"writes");
    docdb::wire::appendWrites(frame, {write});
    docdb::wire::appendText(frame, u"preconditions");
    docdb::wire::appendReadVersions(frame, {{write.path, 3}});
    docdb::wire::appendText(frame, u"id");
    frame.append(QCborValue(9).toCbor());
    docdb::wire::appendText(frame, u"op");
    docdb::wire::appendText(frame, u"commit");
    QList<std::optional<SentData>> sentData;
    const std::optional<CommitRequest> plain = decodePlainCommitFrame(frame, &sentData);
    ASSERT_TRUE(plain.has_value());
    expectSameRequest(*plain, decodedByTheCodec(frame));
    ASSERT_EQ(sentData.size(), 1);
    EXPECT_TRUE(sentData.first().has_value());
    expectSentDataAsStored(*plain, sentData);
}

// Resident memory of this process, in bytes; nullopt where the allocator holds freed memory
// back (AddressSanitizer's quarantine).
std::optional<qint64> residentBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return std::nullopt;
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return std::nullopt;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
#endif
}

// The fields kept of the documents set last stay within their bound however the documents are
// made: many small ones at long paths, or ones of many tiny fields.
TEST(PlainCommitFrame, KeepsBoundedMemoryOfTheDocumentsSetLast)
{
    const QString longName(200, QChar(u'x'));
    Map manyFields;
    for (int i = 0; i < 2000; ++i)
        manyFields.insert(QStringLiteral("f%1").arg(i, 4, 10, QChar(u'0')), i % 20);
    const std::optional<qint64> before = residentBytes();
    if (!before)
        GTEST_SKIP() << "No resident memory of its own to measure";
    for (int i = 0; i < 300; ++i) {
        const QString path = QStringLiteral("restaurants/r1/wide/d%1").arg(i);
        ASSERT_TRUE(decodePlainCommitFrame(deviceFrame(commitArguments({Write{Write::Kind::Set, path, manyFields}}))));
    }
    for (int i = 0; i < 100000; ++i) {
        const QString path = QStringLiteral("restaurants/r1/small/%1%2").arg(longName).arg(i);
        ASSERT_TRUE(decodePlainCommitFrame(deviceFrame(commitArguments({Write{Write::Kind::Set, path, Map{}}}))));
    }
    EXPECT_LT(residentBytes().value_or(0) - *before, qint64(32) * 1024 * 1024);
}

// Documents kept small at first, then sent again much larger, count as the larger.
TEST(PlainCommitFrame, KeepsBoundedMemoryOfDocumentsThatGrow)
{
    const std::optional<qint64> before = residentBytes();
    if (!before)
        GTEST_SKIP() << "No resident memory of its own to measure";
    const Map large{{QStringLiteral("photo"), Value(QByteArray(40000, 'p'))}};
    for (const Map &data : {Map{}, large}) {
        for (int i = 0; i < 2000; ++i) {
            const QString path = QStringLiteral("restaurants/r1/growing/d%1").arg(i);
            ASSERT_TRUE(decodePlainCommitFrame(deviceFrame(commitArguments({Write{Write::Kind::Set, path, data}}))));
        }
    }
    EXPECT_LT(residentBytes().value_or(0) - *before, qint64(32) * 1024 * 1024);
}

// Written by hand: what QCborValue never produces but a peer may send.
QByteArray written(const std::function<void(QCborStreamWriter &)> &write)
{
    QByteArray bytes;
    QCborStreamWriter out(&bytes);
    write(out);
    return bytes;
}

void writeEnvelope(QCborStreamWriter &out)
{
    out.append(QLatin1StringView("id"));
    out.append(7);
    out.append(QLatin1StringView("op"));
    out.append(QLatin1StringView("commit"));
    out.append(QLatin1StringView("commitId"));
    out.append(QLatin1StringView("c1"));
}

// A set of `path` whose data map is written by `data`.
void writeSet(QCborStreamWriter &out, const std::function<void(QCborStreamWriter &)> &data)
{
    out.append(QLatin1StringView("writes"));
    out.startArray(1);
    out.startMap(3);
    out.append(QLatin1StringView("kind"));
    out.append(QLatin1StringView("set"));
    out.append(QLatin1StringView("path"));
    out.append(QLatin1StringView("a/b"));
    out.append(QLatin1StringView("data"));
    data(out);
    out.endMap();
    out.endArray();
}

QByteArray commitWithData(const std::function<void(QCborStreamWriter &)> &data, int extraEntries = 0,
                          const std::function<void(QCborStreamWriter &)> &extra = {})
{
    return written([&](QCborStreamWriter &out) {
        out.startMap(4 + extraEntries);
        writeEnvelope(out);
        writeSet(out, data);
        if (extra)
            extra(out);
        out.endMap();
    });
}

TEST(PlainCommitFrame, LeavesEverythingElseToTheCodec)
{
    const auto oneField = [](const std::function<void(QCborStreamWriter &)> &value) {
        return commitWithData([&](QCborStreamWriter &out) {
            out.startMap(1);
            out.append(QLatin1StringView("v"));
            value(out);
            out.endMap();
        });
    };
    // {first: 1, second: 2}
    const auto twoFields = [](const char *first, const char *second) {
        return commitWithData([&](QCborStreamWriter &out) {
            out.startMap(2);
            out.append(QLatin1StringView(first));
            out.append(1);
            out.append(QLatin1StringView(second));
            out.append(2);
            out.endMap();
        });
    };
    const QByteArray valid = oneField([](QCborStreamWriter &out) { out.append(1); });
    ASSERT_TRUE(decodePlainCommitFrame(valid).has_value());

    const QList<std::pair<const char *, QByteArray>> cases = {
        {"half float", oneField([](QCborStreamWriter &out) { out.append(qfloat16(1.5)); })},
        {"undefined", oneField([](QCborStreamWriter &out) { out.append(QCborSimpleType::Undefined); })},
        {"unknown tag", oneField([](QCborStreamWriter &out) {
             out.append(QCborTag(32));
             out.append(QLatin1StringView("https://example.test"));
         })},
        {"integer beyond 64 bits signed", oneField([](QCborStreamWriter &out) { out.append(quint64(1) << 63); })},
        {"invalid UTF-8", oneField([](QCborStreamWriter &out) { out.appendTextString("\xc3\x28", 2); })},
        {"indefinite map", commitWithData([](QCborStreamWriter &out) {
             out.startMap();
             out.endMap();
         })},
        {"a name twice", twoFields("v", "v")},
        {"a name holding U+0000", commitWithData([](QCborStreamWriter &out) {
             out.startMap(1);
             out.appendTextString("a\0b", 3);
             out.append(1);
             out.endMap();
         })},
        {"a name that is not text", commitWithData([](QCborStreamWriter &out) {
             out.startMap(1);
             out.append(5);
             out.append(1);
             out.endMap();
         })},
        {"an argument more", commitWithData([](QCborStreamWriter &out) {
             out.startMap(0);
             out.endMap();
         }, 1, [](QCborStreamWriter &out) {
             out.append(QLatin1StringView("extra"));
             out.append(true);
         })},
        {"another operation", deviceFrame(commitArguments({}), QStringLiteral("get"))},
        {"bytes after the frame", valid + QByteArray(1, '\x00')},
        {"cut short", valid.left(valid.size() - 1)},
    };
    for (const auto &[name, frame] : cases)
        EXPECT_FALSE(decodePlainCommitFrame(frame).has_value()) << name;

    // Read, but not in the form the server writes: the data is written afresh for the answer.
    const QList<std::pair<const char *, QByteArray>> rewritten = {
        // {"v": 1} with its 1, then its name's length, in a byte of their own.
        {"integer in a longer form", QByteArray(valid).replace("\xa1\x61v\x01", "\xa1\x61v\x18\x01")},
        {"length in a longer form", QByteArray(valid).replace("\xa1\x61v\x01", "\xa1\x78\x01v\x01")},
        {"names out of order", twoFields("b", "a")},
        // Dropped when decoded, so never written back.
        {"leading byte order mark", oneField([](QCborStreamWriter &out) { out.append(QStringLiteral("\ufeffstart")); })},
        {"nested marker", oneField([](QCborStreamWriter &out) {
             out.startMap(1);
             out.append(QLatin1StringView("at"));
             out.append(QCborTag(docdb::wire::tags::serverTimestamp));
             out.append(nullptr);
             out.endMap();
         })},
    };
    for (const auto &[name, frame] : rewritten) {
        QList<std::optional<SentData>> sentData;
        const std::optional<CommitRequest> plain = decodePlainCommitFrame(frame, &sentData);
        ASSERT_TRUE(plain.has_value()) << name;
        ASSERT_EQ(sentData.size(), 1) << name;
        EXPECT_FALSE(sentData.first().has_value()) << name;
    }

    // Nested beyond what a document may hold: the codec gives the error.
    Map deep{{QStringLiteral("v"), 1}};
    for (int level = 0; level < docdb::valueRules::maxNesting + 2; ++level)
        deep = Map{{QStringLiteral("v"), deep}};
    EXPECT_FALSE(decodePlainCommitFrame(deviceFrame(commitArguments({Write{Write::Kind::Set, table, deep}}))).has_value());
}

} // namespace
