/*
 * Checks the JSON form of documents and queued writes by round trip, by exact bytes and by
 * refusal. Types that JSON lacks travel as objects with a "$" key, so several tests are about
 * telling such a tag from ordinary data whose keys look the same. cases() feeds both the local
 * round trip and the one through PostgreSQL's jsonb, which respells what it is given. Damaged
 * input is expected to fail with dataLoss, and data that cannot be written with invalidArgument.
 */
#include "pg_test_schema.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/postgres/json_value_codec.h"
#include "platform/docdb/value_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using docdb::Array;
using docdb::CloudError;
using docdb::JsonValueCodec;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;

namespace {

struct Case {
    const char *name;
    Value value;
};

const QList<Case> &cases()
{
    // 9007199254740993 is 2^53 + 1 and would come back as 9007199254740992 if it passed through a
    // double. 4.9e-324 is the smallest positive double. jsonb refuses an escaped NUL, so text
    // holding one needs a form of its own, and the map with "$time" and "$map" keys is plain data
    // that must not be taken for tags.
    static const QList<Case> all = {
        {"integer beyond double precision", Value(qint64(9007199254740993))},
        {"smallest integer", Value(std::numeric_limits<qint64>::min())},
        {"integral double", Value(3.0)},
        {"negative fraction", Value(-2.5)},
        {"tenth", Value(0.1)},
        {"huge double", Value(1e300)},
        {"tiny double", Value(4.9e-324)},
        {"infinity", Value(std::numeric_limits<double>::infinity())},
        {"timestamp", Value(Timestamp{1765720800123456})},
        {"text with quotes and controls", Value(QStringLiteral("\"a\\b\"\n\t\x01 é 🍕"))},
        {"text holding NUL", Value(QString::fromUtf8("a\0b", 3))},
        {"bytes", Value(QByteArray("\x00\xff\x10", 3))},
        {"map with tag-like keys", Value(Map{{"$time", Value(5)}, {"$map", Value(Map{{"$bytes", Value("x")}})}})},
        {"nested", Value(Array{Value(), Value(true), Value(Map{}), Value(Array{})})},
    };
    return all;
}

TEST(JsonValueCodec, EveryValueComesBackWithItsType)
{
    for (const auto &c : cases()) {
        const Map data{{"v", c.value}};
        const Map back = JsonValueCodec::decode(JsonValueCodec::encode(data));
        EXPECT_EQ(back, data) << c.name << ": " << JsonValueCodec::encode(data).toStdString();
        // The type is checked apart from equality, so that 3.0 coming back as the integer 3 shows
        // even if the two compare equal.
        EXPECT_EQ(back["v"].type(), c.value.type()) << c.name;
    }
    // NaN is tested through isnan() and kept out of cases(), because a NaN double is not equal to
    // itself.
    const Map nan{{"v", Value(std::numeric_limits<double>::quiet_NaN())}};
    EXPECT_TRUE(std::isnan(JsonValueCodec::decode(JsonValueCodec::encode(nan))["v"].toDouble()));
}

TEST(JsonValueCodec, TheServersJsonbKeepsEveryType)
{
    if (pgtest::serverUrl().isEmpty())
        GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
    pgtest::TestSchema schema(QStringLiteral("json"));
    for (const auto &c : cases()) {
        const Map data{{"v", c.value}};
        // The cast to jsonb and back to text makes the decoder read the server's spelling, with
        // its own key order, spacing and escapes, and not the bytes encode() wrote.
        const auto result = schema.admin().exec("SELECT $1::jsonb::text", {JsonValueCodec::encode(data)});
        EXPECT_EQ(JsonValueCodec::decode(result.bytes(0, 0)), data) << c.name << ": " << result.text(0, 0).toStdString();
    }
    // Plain values stay plain for SQL.
    const auto plain = schema.admin().exec("SELECT $1::jsonb->>'name', jsonb_typeof($1::jsonb->'price')",
                                           {JsonValueCodec::encode(Map{{"name", Value("Café")}, {"price", Value(2.5)}})});
    EXPECT_EQ(plain.text(0, 0), QStringLiteral("Café"));
    // 2.5 reaches SQL as a JSON number and not wrapped in a tag, so queries can compare it
    // directly.
    EXPECT_EQ(plain.text(0, 1), QStringLiteral("number"));
}

TEST(JsonValueCodec, QueuedWritesKeepTheirMarkers)
{
    // Markers such as serverTimestamp and increment must come back from the queue still
    // unresolved. The batch holds each of the four kinds of write, both an integer and a
    // fractional increment, and an ordinary "$odd" key beside a marker.
    const QList<docdb::Write> writes = docdb::WriteBatch()
                                           .set("a/1", Map{{"at", Value::serverTimestamp()}, {"$odd", Value(1)}})
                                           .update("a/2", Map{{"n", Value::increment(qint64(2))}, {"x", Value::deleteField()}})
                                           .merge("a/3", Map{{"tags", Value::arrayUnion(Array{Value("v")})},
                                                             {"d", Value::increment(0.5)}})
                                           .remove("a/4")
                                           .writes();
    const QList<docdb::Write> back = JsonValueCodec::decodeWrites(JsonValueCodec::encodeWrites(writes));
    // An ASSERT, because the loop below indexes back by the size of writes.
    ASSERT_EQ(back.size(), writes.size());
    for (qsizetype i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(back[i].kind, writes[i].kind);
        EXPECT_EQ(back[i].path, writes[i].path);
        EXPECT_EQ(back[i].data, writes[i].data);
    }
}

TEST(JsonValueCodec, DataNestedToTheLimitSurvivesTheQueueAndDeeperIsRefused)
{
    constexpr int limit = docdb::valueRules::maxNesting;
    // Maps with a "$" key take two JSON levels each, and the deepest value is tagged too.
    const auto nested = [](int levels) {
        // Wraps a timestamp the given number of times, in a map for even i and in an array for odd
        // i: nested(2) is an array holding a map whose "$k" is the timestamp.
        Value v(Timestamp{5});
        for (int i = 0; i < levels; ++i)
            v = i % 2 ? Value(Array{v}) : Value(Map{{"$k", v}});
        return v;
    };
    // The document's own map does not count towards the limit: a field's value may itself be
    // nested to the full limit.
    const Map deepest{{"$top", nested(limit)}};
    EXPECT_EQ(JsonValueCodec::decode(JsonValueCodec::encode(deepest)), deepest);
    // The array given to arrayUnion takes up one level, so its element is nested one level less.
    const QList<docdb::Write> writes = docdb::WriteBatch()
                                           .set("a/1", deepest)
                                           .update("a/1", Map{{"l", Value::arrayUnion(Array{nested(limit - 1)})}})
                                           .writes();
    const QList<docdb::Write> back = JsonValueCodec::decodeWrites(JsonValueCodec::encodeWrites(writes));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].data, deepest);
    EXPECT_EQ(back[1].data, writes[1].data);

    // Written by hand, since encode() would refuse to produce it: limit + 1 arrays inside each
    // other as the value of one field.
    const QByteArray tooDeep = "{\"k\":" + QByteArray("[").repeated(limit + 1) + QByteArray("]").repeated(limit + 1) + "}";
    try {
        JsonValueCodec::decode(tooDeep);
        // Reached only when nothing was thrown. The catch block then checks the error's code,
        // which EXPECT_THROW alone would not do.
        ADD_FAILURE() << "decoded data nested past the limit";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), docdb::codes::dataLoss);
    }
    try {
        // The array around nested(limit) is the one level too many.
        JsonValueCodec::encode(Map{{"k", Value(Array{nested(limit)})}});
        ADD_FAILURE() << "encoded data nested past the limit";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), docdb::codes::invalidArgument);
    }
}

// The stored form is read by every server and device version: text is written byte for byte
// as it always was, whichever way it is escaped.
TEST(JsonValueCodec, WritesTextInItsExactStoredForm)
{
    // Only the quote, the backslash and control characters below 0x20 are escaped; "/", 0x7f and
    // non-ASCII text go out as they are. For a lone surrogate the expected bytes are whatever Qt's
    // toUtf8() makes of each half by itself.
    const struct {
        const char *name;
        QString text;
        QByteArray quoted;
    } texts[] = {
        {"plain", QStringLiteral("Entrecote"), R"("Entrecote")"},
        {"escaped", QStringLiteral("q\"\\/\n\r\t\x01\x1f\x7f"), "\"q\\\"\\\\/\\n\\r\\t\\u0001\\u001f\x7f\""},
        {"two, three and four UTF-8 bytes", QStringLiteral("é€🍕"), "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8d\x95\""},
        {"escapes between long plain runs", QStringLiteral("a").repeated(100) + u'"' + QStringLiteral("b").repeated(100),
         '"' + QByteArray("a").repeated(100) + "\\\"" + QByteArray("b").repeated(100) + '"'},
        {"lone surrogates", QString(QChar(0xd83c)) + u'x' + QChar(0xdf55),
         '"' + QString(QChar(0xd83c)).toUtf8() + 'x' + QString(QChar(0xdf55)).toUtf8() + '"'},
    };
    for (const auto &t : texts) {
        EXPECT_EQ(JsonValueCodec::encode(Map{{"v", Value(t.text)}}), "{\"v\":" + t.quoted + '}') << t.name;
        // Field names follow the same escaping as values, so each text is tried in both places.
        EXPECT_EQ(JsonValueCodec::encode(Map{{t.text, Value(1)}}), '{' + t.quoted + ":1}") << t.name << " as a field name";
    }
}

// jsonb prints text with its own escapes and spacing; tags may come escaped too.
TEST(JsonValueCodec, ReadsEveryEscapeJsonAllows)
{
    const struct {
        QByteArray json;
        Map data;
    } reads[] = {
        {R"({"v": "\u00e9\/\b\f\ud83c\udf55"})", Map{{"v", Value(QStringLiteral("é/\b\f🍕"))}}},
        {R"({"\u0076": [1, {"\u0024time": 7}]})", Map{{"v", Value(Array{Value(1), Value(Timestamp{7})})}}},
        {R"({"v" : { "$time" : 7 } , "w": {"$time": 8, "x": 1}})",
         Map{{"v", Value(Timestamp{7})}, {"w", Value(Map{{"$time", Value(8)}, {"x", Value(1)}})}}},
    };
    for (const auto &r : reads)
        EXPECT_EQ(JsonValueCodec::decode(r.json), r.data) << r.json.toStdString();
}

TEST(JsonValueCodec, RefusesWhatItCannotKeep)
{
    // Each sample breaks the form in its own way: input cut short, a marker that belongs in queued
    // writes only, a "$time" that is text or a fraction, a top level that is not an object, or
    // text after the end. The twenty-digit integer does not fit in 64 bits and is refused, not
    // rounded to a double.
    for (const QByteArray &damaged : {QByteArray("{\"v\":"), QByteArray("{\"v\":{\"$serverTimestamp\":true}}"),
                                      QByteArray("{\"v\":{\"$time\":\"x\"}}"), QByteArray("[1]"),
                                      QByteArray("{\"v\":99999999999999999999}"), QByteArray("{} x"),
                                      QByteArray("{\"v\":\"open"), QByteArray("{\"v\":{\"$time\":1.5}}"),
                                      QByteArray("{\"v\":1-2}")}) {
        try {
            JsonValueCodec::decode(damaged);
            ADD_FAILURE() << damaged.toStdString() << " was read";
        } catch (const CloudError &error) {
            EXPECT_EQ(error.code(), docdb::codes::dataLoss) << damaged.toStdString();
        }
    }
    try {
        // NUL is accepted in a text value, as cases() shows, but not in a field name.
        JsonValueCodec::encode(Map{{QString::fromUtf8("a\0b", 3), Value(1)}});
        ADD_FAILURE() << "a field name holding NUL was written";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), docdb::codes::invalidArgument);
    }
}

} // namespace
