/*
 * Checks that documents survive encoding and decoding, and that damaged or over-nested input ends
 * in a CloudError instead of a value. Some samples go through the encoder and back; where it would
 * not produce the bytes a test needs, small helpers put them together by hand. The partial decoder
 * is held to the same refusals as the full one, for damage and for depth. One test pins the exact
 * bytes, because a round trip alone would not notice encoder and decoder changing together.
 */
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/value_codec.h"
#include "platform/docdb/value_rules.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

using namespace docdb;

TEST(ValueCodec, DamagedOrTooDeepBytesFailWithDataLoss)
{
    const QByteArray good = ValueCodec::encode(Map{{"text", Value("abc")}, {"list", Value(Array{Value(1), Value(2.0)})}});
    ASSERT_EQ(ValueCodec::decode(good).size(), 2);

    // Three fixed cases: no bytes at all, a first byte of 2 where the other samples start with 1,
    // and a complete document followed by one stray byte.
    QList<QByteArray> damaged = {QByteArray(), QByteArray("\x02m\x00", 3), good + 'x'};
    // Starts at 1 because the empty array is already listed, and stops before the full length,
    // which decodes.
    for (qsizetype cut = 1; cut < good.size(); ++cut)
        damaged.append(good.left(cut));
    // A length far beyond the end.
    damaged.append(QByteArray("\x01m\x01\xff\xff\xff\xff\x0f", 8));
    // Nesting deep enough to exhaust the stack if it were followed.
    damaged.append(QByteArray("\x01m\x01\x01k", 5) + QByteArray("a\x01", 2).repeated(100000));

    // Much of the damage lies outside "text", such as the stray last byte or the deep nesting
    // under "k". A partial decode must refuse it even though the asked field could be read.
    const QSet<QString> oneField{QStringLiteral("text")};
    for (const auto &bytes : damaged) {
        for (const bool partly : {false, true}) {
            try {
                partly ? ValueCodec::decodeFields(bytes, oneField) : ValueCodec::decode(bytes);
                ADD_FAILURE() << (partly ? "partly " : "") << "decoded " << bytes.toHex().left(40).toStdString();
            } catch (const CloudError &error) {
                // The code must be data loss in both modes; any other exception type escapes the
                // catch and fails the test.
                EXPECT_EQ(error.code(), codes::dataLoss);
            }
        }
    }
}

TEST(ValueCodec, ChosenFieldsComeBackExactlyAndTheOthersAreLeftOut)
{
    const Map whole{{"isClosed", Value(false)},
                    {"lines", Value(Array{Value(Map{{"qty", Value(2)}, {"note", Value("sans sel")}}), Value(Timestamp{42})})},
                    {"meta", Value(Map{{"by", Value(QByteArray("\x00\x01", 2))}, {"at", Value(1.5)}})},
                    {"number", Value(qint64(1) << 60)},
                    {"é", Value()}};
    const QByteArray bytes = ValueCodec::encode(whole);
    // Covers no field, single fields, containers and a name the document lacks. "missing" must
    // stay absent, while "é" must be present holding null, so the two cases cannot be confused.
    const QList<QSet<QString>> selections = {{}, {"isClosed"}, {"number", "é"}, {"lines", "meta", "missing"},
                                             {"isClosed", "lines", "meta", "number", "é"}};
    for (const auto &fields : selections) {
        Map expected;
        for (const auto &field : fields) {
            if (whole.contains(field))
                expected.insert(field, whole.value(field));
        }
        EXPECT_EQ(ValueCodec::decodeFields(bytes, fields), expected) << QStringList(fields.cbegin(), fields.cend()).join(',').toStdString();
    }
}

namespace {

// One field of an encoded map: the key's length and bytes, then an integer.
QByteArray integerField(const QByteArray &key, char value)
{
    // The integer is stored low byte first, so the value is followed by seven zero bytes. This
    // suits small non-negative values: a char of -1 would read back as 255.
    return char(key.size()) + key + 'i' + value + QByteArray(7, '\0');
}

} // namespace

TEST(ValueCodec, FieldsInAnyOrderDecodeAndARepeatedKeyKeepsItsLastValue)
{
    // Written by hand because a Map cannot hold a repeated key. The count is 4 but three fields
    // result: b is first 1, then 4, and the later value wins.
    const QByteArray bytes = QByteArray("\x01m\x04", 3) + integerField("b", 1) + integerField("a", 2)
        + integerField("\xc3\xa9", 3) + integerField("b", 4);
    const Map expected{{"a", Value(2)}, {"b", Value(4)}, {"é", Value(3)}};
    EXPECT_EQ(ValueCodec::decode(bytes), expected);
    EXPECT_EQ(ValueCodec::decodeFields(bytes, {"b", "é"}), (Map{{"b", Value(4)}, {"é", Value(3)}}));
}

TEST(ValueCodec, ManyDistinctAndLongFieldNamesComeBackExact)
{
    // More names than are remembered between documents, names sharing a start, and long ones.
    const QString longName = QString(200, QLatin1Char('x'));
    // Gives 300 * 21 = 6300 names used by one document each, plus "shared", which recurs in all
    // documents and at two depths. The long names differ only after their first 200 characters.
    for (int doc = 0; doc < 300; ++doc) {
        Map data{{longName + QString::number(doc), Value(doc)}, {"shared", Value(Array{Value(Map{{"shared", Value(doc)}})})}};
        for (int field = 0; field < 20; ++field)
            data.insert(QStringLiteral("f%1_%2").arg(doc).arg(field), Value(QStringLiteral("v%1").arg(field)));
        ASSERT_EQ(ValueCodec::decode(ValueCodec::encode(data)), data) << doc;
    }
}

namespace {

// Bytes of a document whose field k holds `levels` nested maps around a null.
QByteArray nestedMapBytes(int levels)
{
    return QByteArray("\x01m\x01\x01k", 5) + QByteArray("m\x01\x01k", 4).repeated(levels) + 'n';
}

} // namespace

TEST(ValueCodec, NestingUpToTheSharedLimitRoundTripsAndDeeperIsRefusedBothWays)
{
    constexpr int limit = valueRules::maxNesting;
    Value deepest;
    // Alternates maps and arrays, so both kinds must count towards the limit. The first round
    // wraps null in a map, the second puts that map in an array.
    for (int i = 0; i < limit; ++i)
        deepest = i % 2 ? Value(Array{deepest}) : Value(Map{{"k", deepest}});
    const Map data{{"k", deepest}};
    EXPECT_EQ(ValueCodec::decode(ValueCodec::encode(data)), data);
    EXPECT_EQ(ValueCodec::decode(nestedMapBytes(limit))["k"].type(), Value::Type::Map);
    EXPECT_EQ(ValueCodec::decodeFields(nestedMapBytes(limit), {"k"}).size(), 1);

    for (const bool partly : {false, true}) {
        try {
            // "other" is not in the bytes, so the partial decoder merely steps over "k" and must
            // still notice that it is one level too deep.
            partly ? ValueCodec::decodeFields(nestedMapBytes(limit + 1), {"other"}) : ValueCodec::decode(nestedMapBytes(limit + 1));
            ADD_FAILURE() << "decoded data nested past the limit";
        } catch (const CloudError &error) {
            EXPECT_EQ(error.code(), codes::dataLoss);
        }
    }
    try {
        // The extra array makes limit + 1 levels. Here the caller's value is at fault, hence
        // invalid argument and not data loss.
        ValueCodec::encode(Map{{"k", Value(Array{deepest})}});
        ADD_FAILURE() << "encoded data nested past the limit";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), codes::invalidArgument);
    }
}

// Files are shared with other processes and kept across versions: the bytes written stay
// exactly these, whatever the encoder does to write them faster.
TEST(ValueCodec, EncodedBytesKeepTheStoredForm)
{
    const Map doc{{"a", Value(1)},
                  {"d", Value(1.5)},
                  {"l", Value(Array{Value(true), Value()})},
                  {QStringLiteral("\u00e9"), Value(QStringLiteral("\u00e9"))}};
    // After the opening group there is one row per field, in key order. The length before c3a9 is
    // 2 because it counts UTF-8 bytes, not characters.
    const QByteArray expected = QByteArray::fromHex("016d04"
                                                    "0161" "690100000000000000"
                                                    "0164" "64000000000000f83f"
                                                    "016c" "6102746e"
                                                    "02c3a9" "7302c3a9");
    EXPECT_EQ(ValueCodec::encode(doc).toHex(), expected.toHex());

    // Past the first kilobyte, with texts both ASCII and not.
    Map large;
    for (int i = 0; i < 300; ++i)
        large.insert(QStringLiteral("field_%1").arg(i), Value(i % 2 ? QStringLiteral("caf\u00e9 %1").arg(i) : QStringLiteral("x%1").arg(i)));
    EXPECT_EQ(ValueCodec::decode(ValueCodec::encode(large)), large);
}
