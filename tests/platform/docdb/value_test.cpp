/*
 * Checks the rules for values, document paths and writes: order across types, integers kept apart
 * from doubles, dotted field lookup, segment limits and validation. The tests share no state and
 * can run in any order. Inside the last one order does matter, because one memory of checked
 * containers is carried through a series of writes and its verdicts are compared with checks made
 * without it.
 */
#include "platform/docdb/document_path.h"
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/value.h"
#include "platform/docdb/value_rules.h"
#include "platform/docdb/write_applier.h"

#include <gtest/gtest.h>

#include <functional>

using namespace docdb;

TEST(ValueOrder, FollowsTheCrossTypeOrder)
{
    const QList<Value> ascending = {Value(), Value(false), Value(true), Value(qint64(-3)), Value(1.5), Value(2),
                                    Value(Timestamp{10}), Value("a"), Value("b"), Value(QByteArray("x")),
                                    Value(Array{Value(1)}), Value(Map{{"k", Value(1)}})};
    // Compares neighbours in both directions, so a new type belongs at its exact place in the
    // list.
    for (qsizetype i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_LT(Value::compare(ascending[i], ascending[i + 1]), 0) << i;
        EXPECT_GT(Value::compare(ascending[i + 1], ascending[i]), 0) << i;
    }
    // Ordering treats 2 and 2.0 as equal although operator== tells an integer from a double, as
    // the next test shows. Code that needs identity cannot rely on compare() returning 0.
    EXPECT_EQ(Value::compare(Value(2), Value(2.0)), 0);
}

TEST(ValueKinds, IntegerAndDoubleStayDistinct)
{
    EXPECT_TRUE(Value(3).isInteger());
    EXPECT_TRUE(Value(3.0).isDouble());
    EXPECT_NE(Value(3), Value(3.0));
    EXPECT_EQ(Value(3.0).toText(), "3.0");
    EXPECT_EQ(Value(qint64(3)).toText(), "3");
}

TEST(ValueFields, ReadsNestedFields)
{
    Map m{{"a", Map{{"b", Value("x")}}}};
    EXPECT_EQ(fieldAt(m, "a.b")->toString(), "x");
    EXPECT_FALSE(fieldAt(m, "a.c").has_value());
    // "a.b" holds a text, so the path cannot go further and gives no value, just like a missing
    // key.
    EXPECT_FALSE(fieldAt(m, "a.b.c").has_value());
}

TEST(DocumentPaths, RefusesUnsafeSegments)
{
    // The last two are one step over the limit of 1500 bytes: 1501 ASCII letters, and 751 two-byte
    // letters making 1502 bytes.
    for (const QString &bad : {QString(), QString("."), QString(".."), QString("a/b"), QString("__x__"),
                              QString(1501, QLatin1Char('a')), QString(751, QChar(u'\u00e9'))}) {
        EXPECT_FALSE(paths::isValidSegment(bad)) << bad.left(10).toStdString();
        try {
            paths::checkSegment(bad);
            ADD_FAILURE() << "accepted " << bad.left(10).toStdString();
        } catch (const CloudError &e) {
            EXPECT_EQ(e.code(), "invalid-argument");
        }
    }
    EXPECT_TRUE(paths::isValidSegment("ZLT-ABCD2345"));
    // The bound counts UTF-8 bytes: 750 two-byte letters are 1500 bytes, as are 1500 ASCII ones.
    EXPECT_TRUE(paths::isValidSegment(QString(750, QChar(u'\u00e9'))));
    EXPECT_TRUE(paths::isValidSegment(QString(1500, QLatin1Char('a'))));
    // Underscores at the start alone are accepted; "__x__" above is refused for having them at
    // both ends.
    EXPECT_TRUE(paths::isValidSegment("__x"));
    EXPECT_THROW(paths::documentSegments("restaurants"), CloudError);
    EXPECT_THROW(paths::documentSegments("restaurants//x"), CloudError);
    EXPECT_EQ(paths::documentSegments("restaurants/R1").size(), 2);
    EXPECT_EQ(paths::autoId().size(), 20);
    EXPECT_NE(paths::autoId(), paths::autoId());
}

// Validating with what was found valid before refuses exactly what validating afresh refuses,
// also for the same shared value placed deeper by an update, or changed since.
TEST(WriteValidation, RememberedValuesAreRefusedWhereverAFreshCheckRefusesThem)
{
    // Nested as deep as a field of a set may be: one level deeper is too deep.
    Value deepest(1);
    // Wraps the starting 1 in maxNesting arrays, which leaves no room for another container around
    // it.
    for (int level = valueRules::maxNesting; level >= 1; --level)
        deepest = Value(Array{deepest, Value(2), Value(3), Value(4)});
    Array lines;
    for (int i = 0; i < 8; ++i)
        lines.append(Map{{"id", Value(QString::number(i))}});
    Array badName = lines;
    badName[5] = Map{{QString(QChar(0)), Value(1)}};
    const QString path("r/1");
    // The order matters: the first write lets "v" and "lines" be remembered, and the later ones
    // place them deeper or alter them. The last write repeats a valid value, so the earlier
    // refusal of the same value under "a.v" must not stick to it.
    const QList<Write> writes{
        {Write::Kind::Set, path, Map{{"v", deepest}, {"lines", lines}}},
        {Write::Kind::Update, path, Map{{"v", deepest}}},
        {Write::Kind::Update, path, Map{{"a.v", deepest}}},  // one level deeper
        {Write::Kind::Merge, path, Map{{"lines", badName}}}, // changed since: checked again
        {Write::Kind::Update, path, Map{{"a.b.lines", lines}}},
        {Write::Kind::Set, path, Map{{"v", deepest}}},
    };
    const auto outcome = [](const std::function<void()> &check) {
        try {
            check();
        } catch (const CloudError &error) {
            return error.code();
        }
        return QStringLiteral("valid");
    };
    // Declared outside the loop so that what one write leaves in it is there for the next.
    SharedContainerFacts<int> checked;
    for (const Write &write : writes) {
        const QString fresh = outcome([&] { WriteApplier::validate(write); });
        EXPECT_EQ(outcome([&] { WriteApplier::validate(write, checked); }), fresh) << write.data.firstKey().toStdString();
    }
    // The loop only proves that both ways agree, so these two lines also fix the verdict itself,
    // now with a filled memory.
    EXPECT_EQ(outcome([&] { WriteApplier::validate(writes[2], checked); }), QStringLiteral("invalid-argument"));
    EXPECT_EQ(outcome([&] { WriteApplier::validate(writes[3], checked); }), QStringLiteral("invalid-argument"));
    // Without this the test would also pass if nothing were ever remembered.
    EXPECT_GE(checked.count(), 2);
}
