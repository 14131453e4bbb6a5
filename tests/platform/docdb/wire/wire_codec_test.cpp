/*
 * Checks the wire codec from three sides. Values, writes, queries, read versions, documents and
 * errors are encoded and decoded again and must come back equal. The functions that append
 * straight to a byte array must produce exactly the bytes of the QCborValue encoders, which serve
 * as the reference, also when fields come from a store of recent bytes kept between calls.
 * Malformed or too deeply nested input must end in a CloudError with the invalid-argument code.
 * The sample lists of values and writes feed both the round trips and the byte comparisons.
 */
#include "platform/docdb/wire/wire_codec.h"

#include "platform/docdb/value_rules.h"

#include <QCborArray>

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>

using namespace docdb;

namespace {

// Turns the outcome of a call into a text that can be compared. A call that returns normally gives
// "none", so an input accepted by mistake shows up as a mismatch. Exceptions of other types aren't
// caught and fail the test that made the call.
QString errorCode(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const CloudError &error) {
        return error.code();
    }
    return QStringLiteral("none");
}

// A value through a whole frame and back, as it travels.
Value travelled(const Value &value)
{
    // The value is wrapped under a key because a frame has to be a map at its top level; fromFrame
    // refuses anything else, as the malformed cases below show.
    QCborMap frame;
    frame.insert(QStringLiteral("v"), wire::encodeValue(value));
    return wire::decodeValue(wire::fromFrame(wire::toFrame(frame)).value(QStringLiteral("v")), 1);
}

// Builds from the inside out around the integer 1, so a depth of 2 gives {n: {n: 1}}. A depth of 0
// would return the bare integer, which is not a map.
Value nestedMaps(int depth)
{
    Value value = Value(qint64(1));
    for (int i = 0; i < depth; ++i)
        value = Map{{QStringLiteral("n"), value}};
    return value;
}

// One list feeds both the round trip and the byte comparison, so a value added here is checked in
// both. It includes the two ends of the 64-bit range, an empty field name holding a null, and the
// write-only markers such as deleteField. The byte string gives its length because its first byte
// is zero and would otherwise end it.
QList<Value> everyValueType()
{
    return {
        Value(),
        Value(true),
        Value(false),
        Value(qint64(0)),
        Value(std::numeric_limits<qint64>::min()),
        Value(std::numeric_limits<qint64>::max()),
        Value(2.0), // a whole double stays a double
        Value(-0.5),
        Value(Timestamp{1765756800123456}),
        Value(Timestamp{-1}),
        Value(QStringLiteral("Cafe creme \u00e9 \U0001F600")),
        Value(QString()),
        Value(QByteArray("\x00\xff", 2)),
        Value(Array{Value(qint64(1)), Value(1.0), Value(QStringLiteral("a"))}),
        Value(Map{{QStringLiteral("a.b"), Value(Map{{QStringLiteral(""), Value()}})}}),
        Value::serverTimestamp(),
        Value::deleteField(),
        Value::increment(qint64(-3)),
        Value::increment(0.25),
        Value::arrayUnion({Value(qint64(7)), Value(QStringLiteral("x"))}),
    };
}

// Delete carries an empty map, so comparing the data after a round trip also shows that nothing is
// made up for it.
QList<Write> everyWriteKind()
{
    return {
        {Write::Kind::Set, QStringLiteral("a/1"), Map{{QStringLiteral("at"), Value::serverTimestamp()}}},
        {Write::Kind::Merge, QStringLiteral("a/2"), Map{{QStringLiteral("n"), Value::increment(qint64(1))}}},
        {Write::Kind::Update, QStringLiteral("a/3"), Map{{QStringLiteral("x.y"), Value::deleteField()}}},
        {Write::Kind::Delete, QStringLiteral("a/4"), Map{}},
    };
}

} // namespace

TEST(WireCodec, KeepsEveryValueTypeExact)
{
    const QList<Value> values = everyValueType();
    for (const auto &value : values) {
        const Value back = travelled(value);
        // The type is compared separately so that 2.0 coming back as the integer 2 is caught
        // whatever operator== makes of the two.
        EXPECT_EQ(back.type(), value.type()) << value.toText().toStdString();
        EXPECT_TRUE(back == value) << value.toText().toStdString();
    }
}

TEST(WireCodec, CarriesWritesQueriesPreconditionsDocumentsAndErrors)
{
    const QList<Write> writes = everyWriteKind();
    const QList<Write> back = wire::decodeWrites(wire::encodeWrites(writes));
    // This must stop the test on a mismatch, since the loop indexes both lists by the size of the
    // first.
    ASSERT_EQ(back.size(), writes.size());
    for (int i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(back[i].kind, writes[i].kind);
        EXPECT_EQ(back[i].path, writes[i].path);
        EXPECT_TRUE(back[i].data == writes[i].data);
    }

    // The filters take an array, a double and a text as operands, so the operand has to keep its
    // type as well as its field and operator. Their order is checked too, because they are
    // compared by index.
    const Query query = Query{QStringLiteral("restaurants/r/room_orders")}
                            .where(QStringLiteral("status"), FilterOp::In, Array{Value("open"), Value("sent")})
                            .where(QStringLiteral("total"), FilterOp::GreaterOrEqual, Value(2.5))
                            .where(QStringLiteral("tags"), FilterOp::ArrayContains, Value("vip"))
                            .orderedBy(QStringLiteral("openedAt"), true)
                            .limitedTo(20);
    const Query q = wire::decodeQuery(wire::encodeQuery(query));
    EXPECT_EQ(q.collectionPath, query.collectionPath);
    ASSERT_EQ(q.filters.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(q.filters[i].field, query.filters[i].field);
        EXPECT_EQ(q.filters[i].op, query.filters[i].op);
        EXPECT_TRUE(q.filters[i].value == query.filters[i].value);
    }
    ASSERT_EQ(q.orderBy.size(), 1);
    EXPECT_TRUE(q.orderBy[0].descending);
    EXPECT_EQ(q.limit, 20);
    // A query without a limit must come back with none at all, not with 0 or some default.
    EXPECT_FALSE(wire::decodeQuery(wire::encodeQuery(Query{QStringLiteral("c")})).limit.has_value());

    const auto reads = wire::decodeReadVersions(wire::encodeReadVersions({{QStringLiteral("a/1"), 0}, {QStringLiteral("a/2"), 7}}));
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[1].path, QStringLiteral("a/2"));
    EXPECT_EQ(reads[1].revision, 7);

    // The second document has no data, which must stay distinct from a document whose map is
    // empty.
    const auto docs = wire::decodeDocuments(wire::encodeDocuments(
        {{QStringLiteral("a/1"), 3, Map{{QStringLiteral("k"), Value(qint64(1))}}}, {QStringLiteral("a/2"), 0, std::nullopt}}));
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].revision, 3);
    ASSERT_TRUE(docs[0].data.has_value());
    EXPECT_FALSE(docs[1].data.has_value());

    // Tag, code and message are three different texts, so swapping any two of them would be
    // noticed.
    const CloudError error = wire::decodeError(
        wire::encodeError(CloudError(QStringLiteral("firebase_auth"), QStringLiteral("invalid-credential"), QStringLiteral("Non."))));
    EXPECT_EQ(error.tag(), QStringLiteral("firebase_auth"));
    EXPECT_EQ(error.code(), QStringLiteral("invalid-credential"));
    EXPECT_EQ(error.message(), QStringLiteral("Non."));
}

// The server reads what is appended straight to bytes as it reads what the encoders build.
TEST(WireCodec, AppendedBytesAreTheEncodersBytes)
{
    QList<Value> values = everyValueType();
    // These sit on both sides of the points where a CBOR integer head grows: 23 fits in the first
    // byte, 24 needs one more, 256 two, 65536 four and 4294967296 eight. Negative numbers are
    // stored as -1-n, so -24 becomes 23 and still fits, -25 becomes 24 and needs a byte, and -257
    // becomes 256 and needs two.
    for (const qint64 n : {23LL, 24LL, 255LL, 256LL, 65535LL, 65536LL, 4294967295LL, 4294967296LL, -24LL, -25LL, -257LL})
        values.append(Value(n));
    // Each of the 300 characters takes two bytes in UTF-8, so the length written must be 600.
    // Counting QChars would give 300 and leave the rest of the text to be read as further items.
    values.append(Value(QString(300, QChar(u'\u00e9'))));
    // At 70000 bytes the length no longer fits in 16 bits and takes the four-byte form.
    values.append(Value(QByteArray(70000, 'b')));
    Map everything;
    // The 33 values get the names f00 to f32. With "list" the map has 34 entries and the list
    // itself 33, so both counts pass 23 and need a length byte of their own.
    for (int i = 0; i < values.size(); ++i)
        everything.insert(QStringLiteral("f%1").arg(i, 2, 10, QChar('0')), values[i]);
    everything.insert(QStringLiteral("list"), Array(values.cbegin(), values.cend()));
    QList<Write> writes = everyWriteKind();
    // The path isn't plain ASCII, so it too must be written with its UTF-8 length.
    writes.append({Write::Kind::Set, QStringLiteral("a/\u00e9t\u00e9"), everything});
    const QList<ReadVersion> reads{{QStringLiteral("a/1"), 0}, {QStringLiteral("a/2"), std::numeric_limits<qint64>::max()}};

    const auto appended = [](const std::function<void(QByteArray &)> &append) {
        QByteArray bytes;
        append(bytes);
        return bytes;
    };
    for (const Value &value : values)
        EXPECT_EQ(appended([&](QByteArray &out) { wire::appendValue(out, value); }), wire::encodeValue(value).toCbor())
            << value.toText().left(40).toStdString();
    EXPECT_EQ(appended([&](QByteArray &out) { wire::appendMap(out, everything); }),
              QCborValue(wire::encodeMap(everything)).toCbor());
    EXPECT_EQ(appended([&](QByteArray &out) { wire::appendWrites(out, writes); }),
              QCborValue(wire::encodeWrites(writes)).toCbor());
    EXPECT_EQ(appended([&](QByteArray &out) { wire::appendReadVersions(out, reads); }),
              QCborValue(wire::encodeReadVersions(reads)).toCbor());
}

// Commits in a row sharing, changing and dropping large fields: every frame is the encoders'.
TEST(WireCodec, FieldsServedFromRecentBytesAreTheEncodersBytes)
{
    Array lines;
    for (int i = 0; i < 40; ++i)
        lines.append(Map{{QStringLiteral("id"), QStringLiteral("line-%1").arg(i)}, {QStringLiteral("qty"), i}});
    Map payments{{QStringLiteral("cash"), Value(QString(400, QChar(u'p')))}};
    const QString path = QStringLiteral("r/1");
    // The lambda refers to lines and payments by reference and reads them when called. The commits
    // below therefore take the original lines, while the call near the end picks up the changed
    // ones.
    const auto session = [&](int covers) {
        return Map{{QStringLiteral("covers"), covers}, {QStringLiteral("lines"), lines}, {QStringLiteral("payments"), payments}};
    };
    Array changedInPlace = lines; // shares the lines until written to
    changedInPlace[3] = Map{{QStringLiteral("id"), QStringLiteral("changed")}};
    // Copying through iterators gives a list with equal content in storage of its own, unlike a
    // plain copy, which would share it.
    const Array sameContentOtherData(lines.cbegin(), lines.cend());
    const QList<QList<Write>> commits{
        {{Write::Kind::Set, path, session(1)}},
        {{Write::Kind::Set, path, session(2)}}, // the same lines and payments
        {{Write::Kind::Merge, path, Map{{QStringLiteral("lines"), changedInPlace}}}},
        {{Write::Kind::Set, path, Map{{QStringLiteral("lines"), sameContentOtherData}}}},
        {{Write::Kind::Delete, path, {}}, {Write::Kind::Set, QStringLiteral("r/2"), session(3)}},
        {{Write::Kind::Update, path, Map{{QStringLiteral("lines"), lines}, {QStringLiteral("small"), Array{1, 2}}}}},
    };
    // One store lives through all the commits, so their order matters: each frame is written with
    // whatever the earlier ones left behind.
    wire::RecentFieldBytes recent;
    for (const QList<Write> &writes : commits) {
        QByteArray bytes;
        wire::appendWrites(bytes, writes, recent);
        EXPECT_EQ(bytes, QCborValue(wire::encodeWrites(writes)).toCbor());
    }
    // The comparisons above would also hold if nothing were ever remembered. This shows that the
    // store was really filled.
    EXPECT_GE(recent.count(), 3);
    // A field changed once remembered: its new content is written, never the old bytes.
    lines[0] = Map{{QStringLiteral("id"), QStringLiteral("first changed")}};
    const QList<Write> changed{{Write::Kind::Set, path, session(4)}};
    QByteArray bytes;
    wire::appendWrites(bytes, changed, recent);
    EXPECT_EQ(bytes, QCborValue(wire::encodeWrites(changed)).toCbor());
}

// Doubles and texts whose bytes an encoder may write its own way.
TEST(WireCodec, AppendedUnusualDoublesAndTextsAreTheEncodersBytes)
{
    const double negativeNan = -std::numeric_limits<double>::quiet_NaN();
    // The texts of 24, 256 and 65536 letters are the shortest that need a length of one, two and
    // four extra bytes. A lone surrogate has no valid UTF-8 form, so both ways of writing it must
    // settle on the same replacement. The empty array, map and union check that a count of zero is
    // still written.
    const QList<Value> values{
        Value(std::numeric_limits<double>::quiet_NaN()),
        Value(negativeNan),
        Value(std::bit_cast<double>(quint64(0x7ff0000000000001))), // a signalling NaN
        Value(std::numeric_limits<double>::infinity()),
        Value(-std::numeric_limits<double>::infinity()),
        Value(-0.0),
        Value(std::numeric_limits<double>::denorm_min()),
        Value(QString(QChar(0xd800))), // a lone surrogate
        Value(QString(QChar(0))),
        Value(QString(24, QChar('a'))),
        Value(QString(256, QChar('a'))),
        Value(QString(65536, QChar('a'))),
        Value::increment(std::numeric_limits<double>::quiet_NaN()),
        Value(Array{}),
        Value(Map{}),
        Value::arrayUnion({}),
        Value(Map{{QStringLiteral("\u00e9"), Value(Array{Value(Map{{QStringLiteral("t"), Value::serverTimestamp()}})})}}),
    };
    for (const Value &value : values) {
        QByteArray bytes;
        wire::appendValue(bytes, value);
        // Compared as hex so that a mismatch prints legibly.
        EXPECT_EQ(bytes.toHex(), wire::encodeValue(value).toCbor().toHex()) << value.toText().left(40).toStdString();
    }
}

// The server's answers carry a NaN's bits as they are, wherever the double sits; the rest
// of the bytes are the encoders'.
TEST(WireCodec, NaNsWrittenAsTheyAreKeepTheirPayload)
{
    // All exponent bits are set and the fraction is 1 with its top bit clear, which makes it a
    // signalling NaN. An ordinary conversion may set that top bit, and the difference would show.
    // In the expected bytes, fb is the CBOR head of an eight-byte double.
    const double signalling = std::bit_cast<double>(quint64(0x7ff0000000000001));
    const QByteArray bits = QByteArray::fromHex("fb7ff0000000000001");
    // In each of these the double is the last thing written, which is what lets the checks below
    // look at the end of the bytes.
    const QList<Value> values{
        Value(signalling),
        Value::increment(signalling),
        Value(Array{Value(signalling)}),
        Value(Map{{QStringLiteral("x"), Value(signalling)}}),
        Value::arrayUnion({Value(signalling)}),
    };
    for (const Value &value : values) {
        QByteArray kept;
        wire::appendValue(kept, value, wire::NaNs::asTheyAre);
        QByteArray quiet;
        wire::appendValue(quiet, value);
        EXPECT_TRUE(kept.endsWith(bits)) << kept.toHex().constData();
        // Dropping the last nine bytes from both leaves whatever surrounds the double. They can be
        // equal only if the default form of the NaN also takes nine bytes.
        EXPECT_EQ(kept.chopped(bits.size()), quiet.chopped(bits.size())) << kept.toHex().constData();
        EXPECT_FALSE(quiet.contains(bits)) << quiet.toHex().constData();
    }
}

TEST(WireCodec, RefusesMalformedFramesAsInvalidArgument)
{
    const auto asFrame = [](const QCborValue &v) { return v.toCbor(); };
    QCborMap nonTextKey;
    nonTextKey.insert(qint64(1), QCborValue(true));
    QCborMap nulInName;
    nulInName.insert(QString(QChar(0)), QCborValue(true));
    QCborMap unknownKind;
    unknownKind.insert(QStringLiteral("kind"), QStringLiteral("drop"));
    unknownKind.insert(QStringLiteral("path"), QStringLiteral("a/1"));
    QCborMap badLimit;
    badLimit.insert(QStringLiteral("collection"), QStringLiteral("c"));
    badLimit.insert(QStringLiteral("limit"), qint64(-1));

    // The lambdas refer to the maps above by reference, so those must stay alive until the loop
    // has run. An empty QCborValue is CBOR's undefined, not null, which is why it is refused
    // although a null value travels well.
    const std::vector<std::pair<const char *, std::function<void()>>> cases{
        {"not CBOR", [] { wire::fromFrame(QByteArray("\xff\xff\xff", 3)); }},
        {"not a map", [&] { wire::fromFrame(asFrame(QCborArray{1, 2})); }},
        {"empty", [] { wire::fromFrame(QByteArray()); }},
        {"unknown tag", [] { wire::decodeValue(QCborValue(QCborTag(99999), QCborValue(1))); }},
        {"timestamp not an integer", [] { wire::decodeValue(QCborValue(QCborTag(wire::tags::timestamp), QCborValue("x"))); }},
        {"undefined value", [] { wire::decodeValue(QCborValue()); }},
        {"non-text field name", [&] { wire::decodeMap(nonTextKey); }},
        {"U+0000 in a field name", [&] { wire::decodeMap(nulInName); }},
        {"unknown write kind", [&] { wire::decodeWrite(unknownKind); }},
        {"write without data", [] {
             // Kind and path are both valid here, so only the absent data can be the reason for
             // the refusal.
             QCborMap w;
             w.insert(QStringLiteral("kind"), QStringLiteral("set"));
             w.insert(QStringLiteral("path"), QStringLiteral("a/1"));
             wire::decodeWrite(w);
         }},
        {"negative limit", [&] { wire::decodeQuery(badLimit); }},
        {"missing field", [] { wire::requireText(QCborMap{}, QLatin1StringView("op")); }},
    };
    for (const auto &[name, fn] : cases)
        EXPECT_EQ(errorCode(fn), codes::invalidArgument) << name;
}

TEST(WireCodec, BoundsNestingBeforeRecursing)
{
    // The deepest data a document may hold passes; one level more and a hostile depth do not.
    // (the document itself is the outermost map and nests 0).
    const Map deepest = nestedMaps(valueRules::maxNesting + 1).toMap();
    // The field rules and the decoder must draw the line at the same depth. If the decoder were
    // stricter, a document that passes the rules could be written but not read back.
    EXPECT_NO_THROW(valueRules::checkFields(deepest));
    EXPECT_TRUE(wire::decodeMap(wire::encodeMap(deepest)) == deepest);
    const Map tooDeep = nestedMaps(valueRules::maxNesting + 2).toMap();
    EXPECT_EQ(errorCode([&] { valueRules::checkFields(tooDeep); }), codes::invalidArgument);
    EXPECT_EQ(errorCode([&] { wire::decodeMap(wire::encodeMap(tooDeep)); }), codes::invalidArgument);

    QByteArray hostile;
    for (int i = 0; i < 30000; ++i)
        hostile.append(char(0x81)); // an array of one element, 30,000 times
    hostile.append(char(0x01));
    EXPECT_EQ(errorCode([&] {
                  // The three bytes open a map with one entry and its key "v", and the nested
                  // arrays become the value. Both calls sit inside the same check, so either may
                  // refuse the frame, but it must happen before recursion at that depth exhausts
                  // the stack.
                  QCborMap frame = wire::fromFrame(QByteArray("\xa1\x61v", 3) + hostile);
                  wire::decodeValue(frame.value(QStringLiteral("v")));
              }),
              codes::invalidArgument);
}
