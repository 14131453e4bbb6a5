/*
 * Runs a table of stored values through the typed field readers and compares what each gives back,
 * so that one row shows how a single stored shape looks to the whole family. The readers report a
 * value of the wrong kind through a callback, which here throws; outcome() then turns a result, an
 * absence or a thrown kind into one string that can be compared with the row. The two later tests
 * call the fields functions directly, for the text form of list entries and for conversion at the
 * limits of the integer types.
 */
#include "platform/docdb/field_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace docdb;

namespace {

// Carries the expected kind out of the callback, so that outcome() can tell the three refusals
// apart.
struct WrongKindError {
    fields::Expected expected;
};

// Handed to the readers as their wrong-kind callback. It throws instead of returning, so the
// reader cannot carry on with a refused value.
void throwWrongKind(const QString &, fields::Expected expected)
{
    throw WrongKindError{expected};
}

// What a typed reader made of the key: its value as text, "absent", or the kind it refused to take.
template <typename Read>
QString outcome(Read read)
{
    try {
        // Numbers are printed with 17 significant digits, enough to tell any two doubles apart.
        // Integers pass through double on the way, and 2^40 still prints exactly, as
        // 1099511627776.
        const auto result = read();
        // The list reader gives an Array and not an optional, so a missing list reads as "0
        // entries", never as "absent". The constexpr test also keeps the optional's operators from
        // being compiled for an Array.
        if constexpr (std::is_same_v<std::decay_t<decltype(result)>, Array>)
            return QString::number(result.size()) + QStringLiteral(" entries");
        else if (!result)
            return QStringLiteral("absent");
        else
            return QString::number(*result, 'g', 17);
    } catch (const WrongKindError &error) {
        switch (error.expected) {
        case fields::Expected::Number: return QStringLiteral("not a number");
        case fields::Expected::Integer: return QStringLiteral("not an integer");
        case fields::Expected::List: return QStringLiteral("not a list");
        }
    }
    // Reached only for a kind the switch does not name; the empty string matches no row, so the
    // test would fail.
    return {};
}

struct StoredShape {
    const char *name;
    std::optional<Value> stored; // nullopt: the key is missing
    QString text;                // "<none>": optionalText gives nothing
    // Only a stored boolean true counts; the text "true" gives false.
    bool isTrue;
    // Only a stored boolean false gives false; a missing key, null and the other kinds give true.
    bool trueUnlessFalse;
    QString number;
    QString smallInteger; // read as int
    QString wholeInteger; // read as qint64
    QString list;
};

} // namespace

TEST(FieldReaders, ReadEachStoredShapeAsEveryReaderTakesIt)
{
    const QString none = QStringLiteral("<none>");
    const QString notNumber = QStringLiteral("not a number");
    const QString notInteger = QStringLiteral("not an integer");
    const QString notList = QStringLiteral("not a list");
    const QString absent = QStringLiteral("absent");
    const QString empty = QStringLiteral("0 entries");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Integers are cut towards zero, so -2.5 reads as -2. 3e9 is past the int maximum of
    // 2147483647 and is refused as int but taken as qint64; 2^63 is one past the largest qint64,
    // so both integer readers refuse it.
    const StoredShape shapes[] = {
        {"missing", std::nullopt, none, false, true, absent, absent, absent, empty},
        {"null", Value(), none, false, true, absent, absent, absent, empty},
        {"true", Value(true), "true", true, true, notNumber, notInteger, notInteger, notList},
        {"false", Value(false), "false", false, false, notNumber, notInteger, notInteger, notList},
        {"integer", Value(3), "3", false, true, "3", "3", "3", notList},
        {"negative double", Value(-2.5), "-2.5", false, true, "-2.5", "-2", "-2", notList},
        {"whole double", Value(4.0), "4.0", false, true, "4", "4", "4", notList},
        {"integer beyond int", Value(qint64(1) << 40), "1099511627776", false, true, "1099511627776", notInteger,
         "1099511627776", notList},
        {"double beyond int", Value(3e9), "3000000000.0", false, true, "3000000000", notInteger, "3000000000",
         notList},
        {"double at 2^63", Value(9223372036854775808.0), "9.2233720368547758e+18", false, true,
         "9.2233720368547758e+18", notInteger, notInteger, notList},
        {"NaN", Value(nan), "nan", false, true, "nan", notInteger, notInteger, notList},
        {"infinity", Value(infinity), "inf", false, true, "inf", notInteger, notInteger, notList},
        {"number's text", Value("12"), "12", false, true, notNumber, notInteger, notInteger, notList},
        {"text true", Value("true"), "true", false, true, notNumber, notInteger, notInteger, notList},
        {"timestamp", Value(Timestamp{0}), "1970-01-01T00:00:00.000+00:00", false, true, notNumber, notInteger,
         notInteger, notList},
        {"list", Value(Array{Value(1), Value("a")}), none, false, true, notNumber, notInteger, notInteger,
         "2 entries"},
        {"map", Value(Map{{"a", Value(1)}}), none, false, true, notNumber, notInteger, notInteger, notList},
    };
    for (const StoredShape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The second key keeps the map from being empty in the "missing" row, so the reader has to
        // miss this key among others.
        Map map{{"other", Value(1)}};
        if (shape.stored)
            map.insert("key", *shape.stored);
        const QString key = QStringLiteral("key");

        // A stored null counts as missing, which is why the "null" row expects the same as the
        // "missing" one.
        EXPECT_EQ(fields::find(map, key) != nullptr, shape.stored && !shape.stored->isNull());
        // The list and map rows take neither branch: they have no text, yet find() does return
        // their value.
        if (shape.text != none) {
            EXPECT_EQ(fields::optionalText(map, key), shape.text);
            EXPECT_EQ(fields::text(map, key, "fallback"), shape.text);
        } else if (!fields::find(map, key)) {
            EXPECT_EQ(fields::optionalText(map, key), std::nullopt);
            EXPECT_EQ(fields::text(map, key, "fallback"), "fallback");
            EXPECT_EQ(fields::text(map, key), "");
        }
        EXPECT_EQ(fields::isTrue(map, key), shape.isTrue);
        EXPECT_EQ(fields::trueUnlessFalse(map, key), shape.trueUnlessFalse);
        EXPECT_EQ(outcome([&] { return fields::optionalNumber(map, key, &throwWrongKind); }), shape.number);
        EXPECT_EQ(outcome([&] { return fields::optionalInteger<int>(map, key, &throwWrongKind); }),
                  shape.smallInteger);
        EXPECT_EQ(outcome([&] { return fields::optionalInteger<qint64>(map, key, &throwWrongKind); }),
                  shape.wholeInteger);
        EXPECT_EQ(outcome([&] { return fields::list(map, key, &throwWrongKind); }), shape.list);
    }
}

TEST(FieldReaders, TextsOfAListTakeTheTextFormOfEachEntry)
{
    const Map map{{"key", Value(Array{Value("a"), Value(2), Value(true), Value()})}};
    // The null entry becomes an empty text and is not dropped, so texts keep the positions of
    // their entries.
    EXPECT_EQ(fields::texts(map, "key", &throwWrongKind), (QStringList{"a", "2", "true", ""}));
    // A lone text is not taken as a list of one; it is reported like any other wrong kind.
    EXPECT_THROW(fields::texts(Map{{"key", Value("a")}}, "key", &throwWrongKind), WrongKindError);
}

TEST(FieldReaders, IntegersAtTheEdgesOfTheirType)
{
    const auto asInt = [](const Value &value) { return fields::integralPart<int>(value); };
    EXPECT_EQ(asInt(Value(qint64(std::numeric_limits<int>::max()))), std::numeric_limits<int>::max());
    EXPECT_EQ(asInt(Value(qint64(std::numeric_limits<int>::min()))), std::numeric_limits<int>::min());
    // The addition is done in qint64, since adding one to the int maximum as an int would
    // overflow.
    EXPECT_EQ(asInt(Value(qint64(std::numeric_limits<int>::max()) + 1)), std::nullopt);
    // The fraction is cut off before the limit counts: 2147483647.9 still fits as 2147483647,
    // while 2147483648.0 does not. The lower end mirrors this with -2147483648.9.
    EXPECT_EQ(asInt(Value(2147483647.9)), std::numeric_limits<int>::max());
    EXPECT_EQ(asInt(Value(2147483648.0)), std::nullopt);
    EXPECT_EQ(asInt(Value(-2147483648.9)), std::numeric_limits<int>::min());
    EXPECT_EQ(asInt(Value(-2147483649.0)), std::nullopt);
    EXPECT_EQ(fields::integralPart<qint64>(Value(std::numeric_limits<qint64>::min())),
              std::numeric_limits<qint64>::min());
    // -2^63 is a power of two and so exact as a double; it must be accepted, although its positive
    // counterpart is refused in the table above.
    EXPECT_EQ(fields::integralPart<qint64>(Value(-9223372036854775808.0)), std::numeric_limits<qint64>::min());
}
