// Answers written straight into CBOR bytes are the bytes the codec of the devices reads: the
// same as encoding them through QCborValue.
#include "server/net/wire_answers.h"

#include "platform/docdb/wire/wire_codec.h"

#include <QCborValue>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using server::StoredDocument;
using namespace server::net;

namespace {

// Besides plain values, the map holds a server timestamp, an array union, two increments and a
// field deletion, so the comparison covers these markers too.
docdb::Map everyKindOfValue()
{
    docdb::Map nested{{QStringLiteral("deep"), docdb::Array{1, QStringLiteral("x"), docdb::Map{{QStringLiteral("y"), 2.5}}}}};
    docdb::Map many;
    // Forty entries push the map's count past the 23 that fit in its first byte. Padding to two
    // digits gives line00 to line39, so text order is also number order. The values run from 0,
    // which takes a single byte, to 39 * 1000003 = 39000117, which takes a four-byte integer.
    for (int i = 0; i < 40; ++i)
        many.insert(QStringLiteral("line%1").arg(i, 2, 10, QLatin1Char('0')), docdb::Value(qint64(i) * 1000003));
    return docdb::Map{
        {QStringLiteral("null"), docdb::Value()},
        {QStringLiteral("yes"), true},
        {QStringLiteral("small"), 7},
        {QStringLiteral("negative"), qint64(-40000000000)},
        {QStringLiteral("big"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("double"), 0.1},
        {QStringLiteral("whole double"), 3.0},
        {QStringLiteral("infinity"), std::numeric_limits<double>::infinity()},
        {QStringLiteral("nan"), std::nan("")},
        {QStringLiteral("time"), docdb::Timestamp{1797300000123456}},
        {QStringLiteral("text"), QStringLiteral("Entrecôte sauce poivre — 12 €")},
        {QStringLiteral("long text"), QString(300, QLatin1Char('a'))},
        {QStringLiteral("bytes"), docdb::Value(QByteArray("\x00\x01\xff", 3))},
        {QStringLiteral("empty"), docdb::Map{}},
        {QStringLiteral("nested"), nested},
        {QStringLiteral("many"), many},
        {QStringLiteral("stamp"), docdb::Value::serverTimestamp()},
        {QStringLiteral("union"), docdb::Value::arrayUnion({QStringLiteral("a")})},
        {QStringLiteral("plus"), docdb::Value::increment(qint64(2))},
        {QStringLiteral("plus half"), docdb::Value::increment(0.5)},
        {QStringLiteral("gone"), docdb::Value::deleteField()},
    };
}

// Comparing bytes is stricter than comparing decoded values: a different key order or a wider
// integer than needed would decode alike but fail here.
TEST(WireAnswers, DocumentsWrittenInOnePassAreTheBytesOfTheCodec)
{
    // The second entry has no data, so a document without a map is compared as well as a full one.
    const QList<StoredDocument> documents{
        StoredDocument{QStringLiteral("restaurants/r1/room_orders/t12"), 167, everyKindOfValue()},
        StoredDocument{QStringLiteral("restaurants/r1/room_orders/gone"), 0, std::nullopt},
    };
    // Each document is compared alone first, so a failure names the path before the whole list is
    // compared.
    for (const StoredDocument &document : documents)
        EXPECT_EQ(storedDocumentCbor(document), QCborValue(encodeStoredDocument(document)).toCbor()) << document.path.toStdString();
    EXPECT_EQ(storedDocumentsCbor(documents), QCborValue(encodeStoredDocuments(documents)).toCbor());
    // An empty list still has to give an array, the single byte 0x80, or a map it is spliced into
    // would have a key without a value.
    EXPECT_EQ(storedDocumentsCbor({}), QCborValue(QCborArray()).toCbor());

    // Spliced into a map, as the answers are.
    QCborMap answer;
    answer.insert(QLatin1String("docs"), encodeStoredDocuments(documents));
    answer.insert(QLatin1String("seq"), 12);
    // The entries are listed in the order in which the expected map was filled, since the bytes
    // depend on it.
    EXPECT_EQ(cborMap({{QLatin1StringView("docs"), storedDocumentsCbor(documents)},
                       {QLatin1StringView("seq"), QCborValue(12).toCbor()}}),
              QCborValue(answer).toCbor());
}

} // namespace

namespace {

// The small values of answers, and a map written after the start of its frame.
TEST(WireAnswers, ValuesAndMapsAfterAFrameHeadAreTheBytesOfTheCodec)
{
    // 23 and 24 lie on either side of the one-byte limit. The smallest qint64 is sent as -1 - n
    // with n = 2^63 - 1, which avoids negating it, as that would overflow.
    for (const docdb::Value &value : {docdb::Value(true), docdb::Value(false), docdb::Value(qint64(0)),
                                      docdb::Value(qint64(23)), docdb::Value(qint64(24)), docdb::Value(qint64(-1)),
                                      docdb::Value(std::numeric_limits<qint64>::min()),
                                      docdb::Value(docdb::Timestamp{1797300000123456}), docdb::Value(docdb::Timestamp{-5})})
        EXPECT_EQ(cborOf(value), docdb::wire::encodeValue(value).toCbor()) << cborOf(value).toHex().toStdString();

    QCborMap frame;
    frame.insert(QLatin1String("id"), 41);
    QCborMap ok;
    ok.insert(QLatin1String("seq"), 12);
    frame.insert(QLatin1String("ok"), ok);
    // The ok map was inserted last, so its bytes end the frame and cutting them off leaves the
    // head. Here the frame has 15 bytes and ok has 6, so the head keeps 9: the map's start, id
    // with 41, and the key ok.
    const QByteArray head = QCborValue(frame).toCbor().chopped(QCborValue(ok).toCbor().size());
    EXPECT_EQ(cborMap({{QLatin1StringView("seq"), cborOf(qint64(12))}}, head), QCborValue(frame).toCbor());
}

} // namespace
