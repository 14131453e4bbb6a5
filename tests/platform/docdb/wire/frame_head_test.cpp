// The envelope the server reads on its main thread: "id" and "op" wherever they sit in the
// map, the other values skipped undecoded; and the whole head a device routes a frame by.
#include "platform/docdb/wire/frame_head.h"

#include "platform/docdb/cloud_error.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

#include <gtest/gtest.h>

using docdb::wire::FrameHead;
using docdb::wire::FrameReach;

namespace {

// This shares its name with the library function but fixes the reach to the envelope, so the tests
// built on it can't ask for the whole head by accident. The hand-over test below needs the other
// reach and calls the qualified name instead.
FrameHead readFrameHead(const QByteArray &frame)
{
    return docdb::wire::readFrameHead(frame, FrameReach::envelope);
}

QByteArray cbor(const QCborValue &value)
{
    return value.toCbor();
}

// Each of the 200 fields holds an array with an integer, a text and a map keyed by an integer, so
// a reader that skips this value has to step through nested containers of mixed types, not over
// one long string.
QCborMap bigDocument()
{
    QCborMap nested;
    for (int i = 0; i < 200; ++i)
        nested.insert(QStringLiteral("field%1").arg(i), QCborArray{i, QStringLiteral("text %1").arg(i), QCborMap{{1, 2}}});
    return nested;
}

struct HeadCase {
    const char *name;
    QByteArray frame;
    // An empty optional means the frame was accepted but had no usable value under that key,
    // either because the key is missing or because its value has the wrong type or range. A
    // refused frame throws instead and doesn't belong in this table.
    std::optional<quint64> id;
    std::optional<QString> op;
};

class FrameHeadTest : public ::testing::TestWithParam<HeadCase> {};

TEST_P(FrameHeadTest, FindsIdAndOp)
{
    const HeadCase &c = GetParam();
    const auto head = readFrameHead(c.frame);
    EXPECT_EQ(head.id, c.id);
    EXPECT_EQ(head.op, c.op);
}

// QCborMap encodes its entries in the order they were inserted, so "id" and "op" come out behind
// the large value and can be found only by skipping it correctly.
QByteArray lastAfterDocument()
{
    QCborMap frame;
    frame.insert(QStringLiteral("writes"), bigDocument());
    frame.insert(QStringLiteral("commitIdentifierLongKey"), QStringLiteral("c"));
    // An integer key has to be stepped over together with its value. Taking it for an error, or
    // losing the key and value pairing here, would lose the "id" and "op" behind it.
    frame.insert(42, QStringLiteral("a key that is not text"));
    frame.insert(QStringLiteral("id"), 7);
    frame.insert(QStringLiteral("op"), QStringLiteral("commit"));
    return cbor(frame);
}

// id and op first, then a value cut off: what follows is the worker's to judge.
QByteArray firstThenTruncated()
{
    QCborMap frame;
    frame.insert(QStringLiteral("id"), 3);
    frame.insert(QStringLiteral("op"), QStringLiteral("get"));
    frame.insert(QStringLiteral("path"), bigDocument());
    const QByteArray whole = cbor(frame);
    // The document makes up nearly all of the bytes, so cutting at half lands inside "path" and
    // leaves "id" and "op" intact at the front.
    return whole.left(whole.size() / 2);
}

// A value of the wrong kind empties only its own field, and the other one is still reported. In
// idBeyondSigned64 the head 1b is followed by eight ff bytes, which is 2^64-1 and so above the
// signed maximum: the id is dropped while "get" is kept. The hand-written frames pass their length
// explicitly, and a literal is split where a hex escape would otherwise swallow the next letter,
// as in "\x62" "a/".
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameHeadTest,
    ::testing::Values(
        HeadCase{"afterALargeValue", lastAfterDocument(), 7, QStringLiteral("commit")},
        HeadCase{"firstThenTruncated", firstThenTruncated(), 3, QStringLiteral("get")},
        HeadCase{"negativeId", cbor(QCborMap{{QStringLiteral("id"), -1}, {QStringLiteral("op"), QStringLiteral("get")}}),
                 std::nullopt, QStringLiteral("get")},
        HeadCase{"idBeyondSigned64", QByteArray("\xa2\x62id\x1b\xff\xff\xff\xff\xff\xff\xff\xff\x62op\x63get", 20),
                 std::nullopt, QStringLiteral("get")},
        // {_ "path": (_ "a/", "b"), "op": (_ "ge", "t"), "id": 9 } with indefinite lengths.
        HeadCase{"indefiniteLengths", QByteArray("\xbf\x64path\x7f\x62" "a/\x61" "b\xff\x62op\x7f\x62ge\x61t\xff\x62id\x09\xff", 28),
                 9, QStringLiteral("get")},
        HeadCase{"idAsText", cbor(QCborMap{{QStringLiteral("id"), QStringLiteral("7")}, {QStringLiteral("op"), QStringLiteral("get")}}),
                 std::nullopt, QStringLiteral("get")},
        HeadCase{"opNotText", cbor(QCborMap{{QStringLiteral("id"), 1}, {QStringLiteral("op"), 5}}), 1, std::nullopt},
        HeadCase{"neither", cbor(QCborMap{{QStringLiteral("path"), QStringLiteral("a/b")}}), std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrameHead, RefusesWhatIsNotAMapOrBreaksOffBeforeTheEnvelope)
{
    QCborMap frame;
    frame.insert(QStringLiteral("path"), bigDocument());
    frame.insert(QStringLiteral("id"), 3);
    // One hundred bytes end inside the first few fields of "path", long before "id" is reached.
    const QByteArray cutBeforeId = cbor(frame).left(100);
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\xff\xfe garbage", 10), cbor(QCborArray{1, 2}), cutBeforeId}) {
        try {
            readFrameHead(bytes);
            // The failure is recorded without leaving the loop, so the remaining inputs are still
            // tried.
            ADD_FAILURE() << "accepted " << bytes.toHex().left(40).constData();
        } catch (const docdb::CloudError &error) {
            EXPECT_EQ(error.code(), QStringLiteral("invalid-argument"));
        }
    }
}

TEST(FrameHead, EveryCutOfAFrameIsAnsweredWithoutReadingPastIt)
{
    const QByteArray whole = lastAfterDocument();
    // The frame ends with the text of "op", so even the longest cut, one byte short, breaks inside
    // "commit". Size 0 is covered too, and the full length is left out because that frame is
    // valid.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        // Copied so that nothing follows the cut in memory.
        const QByteArray cut(whole.constData(), size);
        try {
            const auto head = readFrameHead(cut);
            ADD_FAILURE() << "a frame cut at " << size << " read as complete, id " << head.id.value_or(0);
        } catch (const docdb::CloudError &error) {
            EXPECT_EQ(error.code(), QStringLiteral("invalid-argument"));
        }
    }
}

// A frame a device hands over unread is one the whole decoder takes for a plain answer to
// the same id: never a push, an error, or a frame it would drop.
TEST(FrameHead, OnlyAPlainAnswerIsHandedOverUnread)
{
    const QCborMap error{{QStringLiteral("code"), QStringLiteral("aborted")}};
    const QCborMap docs{{QStringLiteral("docs"), QCborArray{QCborMap{{QStringLiteral("path"), QStringLiteral("a/b")}}}}};
    // Starting from an empty array and wrapping it 300 times gives 301 arrays inside one another.
    QCborValue deep = QCborArray{};
    for (int level = 0; level < 300; ++level)
        deep = QCborArray{deep};
    struct Case {
        const char *what;
        QByteArray frame;
        bool handedOver;
    };
    // Some rows differ only in their bytes. In "id in a longer head" the id 3 is written as 18 03
    // instead of 03 and is still accepted. The indefinite lengths that the envelope reader accepts
    // above are turned away here, both for the map itself and for a value within it.
    const Case cases[] = {
        {"answer", cbor(QCborMap{{QStringLiteral("id"), 3}, {QStringLiteral("ok"), docs}}), true},
        {"ok first", cbor(QCborMap{{QStringLiteral("ok"), docs}, {QStringLiteral("id"), 3}}), true},
        {"ok not a map", cbor(QCborMap{{QStringLiteral("id"), 3}, {QStringLiteral("ok"), 5}}), true},
        {"conflict", cbor(QCborMap{{QStringLiteral("id"), 3}, {QStringLiteral("ok"), QCborMap{{QStringLiteral("conflict"), true}}}}), true},
        {"id in a longer head", QByteArray::fromHex("a2626964180362" "6f6bf6"), true},
        {"id twice", QByteArray::fromHex("a3626964036269640462" "6f6bf6"), true},
        {"push", cbor(QCborMap{{QStringLiteral("push"), QStringLiteral("docs")}, {QStringLiteral("id"), 3}, {QStringLiteral("ok"), docs}}), false},
        {"error", cbor(QCborMap{{QStringLiteral("id"), 3}, {QStringLiteral("ok"), QCborValue()}, {QStringLiteral("error"), error}}), false},
        {"error after ok", cbor(QCborMap{{QStringLiteral("id"), 3}, {QStringLiteral("ok"), docs}, {QStringLiteral("error"), error}}), false},
        {"negative id", cbor(QCborMap{{QStringLiteral("id"), -3}, {QStringLiteral("ok"), docs}}), false},
        {"id as text", cbor(QCborMap{{QStringLiteral("id"), QStringLiteral("3")}, {QStringLiteral("ok"), docs}}), false},
        {"no ok", cbor(QCborMap{{QStringLiteral("id"), 3}}), false},
        {"bytes after the map", cbor(QCborMap{{QStringLiteral("id"), 3}, {QStringLiteral("ok"), docs}}) + QByteArray(1, char(0x01)), false},
        {"cut short", cbor(QCborMap{{QStringLiteral("id"), 3}, {QStringLiteral("ok"), docs}}).chopped(2), false},
        {"indefinite map", QByteArray::fromHex("bf62696403626f6bf6ff"), false},
        {"indefinite value", QByteArray::fromHex("a262696403626f6b9f01ff"), false},
        {"key not text", QByteArray::fromHex("a36269640362" "6f6bf601f6"), false},
        {"nested deeper than the encoders go", cbor(QCborMap{{QStringLiteral("id"), 3}, {QStringLiteral("ok"), deep}}), false},
        {"not a map", cbor(QCborArray{3, docs}), false},
        {"empty", QByteArray(), false},
    };
    for (const Case &c : cases) {
        // With this reach a cut, empty or non-map frame has to come back as a head that fails the
        // condition below. There is no catch here, so an exception would fail the test.
        const FrameHead head = docdb::wire::readFrameHead(c.frame, FrameReach::whole);
        const bool handedOver = head.regular && head.id && head.hasOk && !head.hasOther;
        EXPECT_EQ(handedOver, c.handedOver) << c.what;
        // Only frames that would go out unread need to agree with Qt's full decoder, so the
        // rejected ones stop here.
        if (!handedOver)
            continue;
        QCborParserError parsed;
        const QCborMap whole = QCborValue::fromCbor(c.frame, &parsed).toMap();
        ASSERT_EQ(parsed.error, QCborError::NoError) << c.what;
        EXPECT_FALSE(whole.contains(QStringLiteral("push")) || whole.contains(QStringLiteral("error"))) << c.what;
        // This is checked before the number is compared because toInteger() gives 0 for a value
        // that isn't an integer, which would blur the reason for a mismatch.
        EXPECT_TRUE(whole.value(QStringLiteral("id")).isInteger()) << c.what;
        // For "id twice", with 3 and then 4, this requires the head to settle on the same entry
        // that a lookup in the decoded map returns.
        EXPECT_EQ(quint64(whole.value(QStringLiteral("id")).toInteger()), *head.id) << c.what;
    }
}

} // namespace
