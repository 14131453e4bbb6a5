/*
 * Checks the byte keys of the index against the two things they have to agree with:
 * Value::compare() for their order and QueryMatcher for what a filter's ranges must hold. The same
 * samples() serve as stored values and as filter operands; keyOf() gives a value's key and inAny()
 * looks it up in the ranges. Keys may be coarser than the values, so distinct values can share
 * one. The last test covers the list of entries made for a whole document and its packed form.
 */
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/sqlite/index_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace docdb;

namespace {

// Values of every type, with the edges the store's order has to keep.
QList<Value> samples()
{
    // The samples sit where a key could go wrong: -0.0 beside 0, 1 beside 1.0, 2^53 beside 2^53 +
    // 1 (which a double cannot tell apart), and two texts alike in their first 40 characters. The
    // emoji and U+FFFF sort one way by UTF-16 units and the other way by UTF-8 bytes.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    return {Value(),
            Value(false),
            Value(true),
            Value(nan),
            Value(-inf),
            Value(qint64(std::numeric_limits<qint64>::min())),
            Value(-2.5),
            Value(-1),
            Value(-0.0),
            Value(0),
            Value(0.5),
            Value(1),
            Value(1.0),
            Value(qint64(1) << 53),
            Value((qint64(1) << 53) + 1),
            Value(qint64(std::numeric_limits<qint64>::max())),
            Value(inf),
            Value(Timestamp{-5}),
            Value(Timestamp{0}),
            Value(Timestamp{7}),
            Value(""),
            Value("A"),
            Value("a"),
            Value("ab"),
            Value(QString(40, QLatin1Char('z')) + "a"),
            Value(QString(40, QLatin1Char('z')) + "b"),
            Value(QStringLiteral("\u00e9t\u00e9")),
            Value(QString::fromUtf16(u"\U0001F600")),
            Value(QStringLiteral("\uffff")),
            Value(QByteArray()),
            Value(QByteArray("\x00\x01", 2)),
            Value(QByteArray("\xff", 1)),
            Value(Array{}),
            Value(Array{Value(1)}),
            Value(Map{}),
            Value(Map{{"k", Value(1)}})};
}

// Takes the first entry, which is the key of the whole value; for an array the entries of its
// elements come after it.
QByteArray keyOf(const Value &value)
{
    return IndexKeys::of(Map{{"f", value}}).front().key;
}

// Ranges are half open: low belongs to the range, high does not.
bool inAny(const QByteArray &key, const QList<IndexKeys::Range> &ranges)
{
    return std::any_of(ranges.cbegin(), ranges.cend(),
                       [&key](const IndexKeys::Range &r) { return r.low <= key && key < r.high; });
}

} // namespace

TEST(IndexKeys, KeysFollowTheStoresCrossTypeOrder)
{
    const QList<Value> values = samples();
    for (const auto &a : values) {
        for (const auto &b : values) {
            const int order = Value::compare(a, b);
            const QByteArray ka = keyOf(a);
            const QByteArray kb = keyOf(b);
            // An order above zero needs no branch, since the loops visit each pair both ways
            // round.
            if (order < 0) {
                // Sharing a key is allowed here and only costs extra candidates; a key in the
                // wrong order would make a range leave documents out.
                EXPECT_LE(ka, kb) << a.toText().toStdString() << " < " << b.toText().toStdString();
            } else if (order == 0) {
                // Values that compare equal must share a key, or a lookup for one would miss the
                // other.
                EXPECT_EQ(ka, kb) << a.toText().toStdString() << " == " << b.toText().toStdString();
            }
        }
    }
}

// Every document a filter passes lies in the filter's ranges: the index may give more
// candidates than the answer, never fewer.
TEST(IndexKeys, RangesHoldEveryDocumentTheFilterPasses)
{
    const QList<Value> values = samples();
    const QList<FilterOp> ops = {FilterOp::Equal,   FilterOp::NotEqual,       FilterOp::Less,
                                 FilterOp::LessOrEqual, FilterOp::Greater, FilterOp::GreaterOrEqual};
    for (const auto &operand : values) {
        for (const FilterOp op : ops) {
            const FieldFilter filter{"f", op, operand};
            const auto ranges = IndexKeys::rangesFor(filter);
            ASSERT_TRUE(ranges.has_value());
            // The matcher, built from the same operator and operand, decides which samples the
            // ranges must hold. Samples it rejects are not checked, as they may lie in a range
            // too.
            const QueryMatcher matcher(Query{"c"}.where("f", op, operand));
            for (const auto &value : values) {
                const Map doc{{"f", value}};
                if (matcher.matches(doc)) {
                    EXPECT_TRUE(inAny(keyOf(value), *ranges))
                        << int(op) << " " << operand.toText().toStdString() << " left out " << value.toText().toStdString();
                }
            }
        }
        // The operand is the second element, so the match has to come from an element's own entry.
        // One entry in range is enough to make the document a candidate.
        const Map listed{{"f", Value(Array{Value("x"), operand})}};
        const auto contains = IndexKeys::rangesFor(FieldFilter{"f", FilterOp::ArrayContains, operand});
        const QList<IndexEntry> entries = IndexKeys::of(listed);
        EXPECT_TRUE(std::any_of(entries.cbegin(), entries.cend(),
                                [&contains](const IndexEntry &e) { return inAny(e.key, *contains); }))
            << operand.toText().toStdString();
    }
    const auto in = IndexKeys::rangesFor(FieldFilter{"f", FilterOp::In, Value(Array{Value(2), Value("x"), Value(2.0)})});
    // 2 and 2.0 share one range, so three operands give two ranges.
    ASSERT_EQ(in->size(), 2);
    EXPECT_TRUE(inAny(keyOf(Value(2.0)), *in));
    EXPECT_TRUE(inAny(keyOf(Value("x")), *in));
    EXPECT_FALSE(inAny(keyOf(Value(3)), *in));
    // A filter on a nested path gets no ranges at all, which callers must tell apart from ranges
    // that hold nothing.
    EXPECT_FALSE(IndexKeys::rangesFor(FieldFilter{"a.b", FilterOp::Equal, Value(1)}).has_value());
}

TEST(IndexKeys, PackedEntriesComeBackAndDamageIsReported)
{
    const Map doc{{"n", Value(2)}, {"tags", Value(Array{Value("a"), Value(true), Value("a"), Value(1)})},
                  {"\u00e9", Value()}, {"N", Value(Array{Value(3), Value(-1)})}};
    const QList<IndexEntry> entries = IndexKeys::of(doc);
    // n; tags as an array and its three distinct elements; the accented field; N and its two elements.
    EXPECT_EQ(entries.size(), 9);
    // Sorted and unique, as the index's replacement walks them: fields in order, each value's
    // key before its elements' keys, repeated elements once.
    QList<IndexEntry> sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(entries, sorted);
    // Comparing neighbours finds every duplicate only because the list was just shown to be
    // sorted.
    EXPECT_EQ(std::adjacent_find(entries.cbegin(), entries.cend()), entries.cend());
    EXPECT_EQ(IndexKeys::unpack(IndexKeys::pack(entries)), entries);
    // Empty input means no entries and is not damage, whereas one missing byte at the end must
    // raise an error and not give a shorter list.
    EXPECT_TRUE(IndexKeys::unpack(QByteArrayView()).isEmpty());
    const QByteArray packed = IndexKeys::pack(entries);
    EXPECT_THROW(IndexKeys::unpack(packed.left(packed.size() - 1)), CloudError);
}
