/*
 * Checks the limits on how deep data may nest and which characters names may hold. Small builders
 * make values and field paths of an exact depth, so tests can sit right at the limit or just past
 * it. Each refusal is expected as invalidArgument, and later reads confirm that the refused writes
 * left stored data alone.
 */
#include "conformance_fixture.h"

#include "platform/docdb/value_rules.h"

namespace conformance {

namespace codes = docdb::codes;
using docdb::valueRules::maxNesting;

namespace {

// A value inside `levels` maps and arrays, alternating from a map; maps carry a key
// beginning with "$", which the PostgreSQL backend stores under a wrapper of its own.
Value nested(int levels, const Value &leaf = Value(docdb::Timestamp{7}))
{
    // Built from the inside out, so the innermost container is a map and the outermost depends on
    // the count: nested(2) is an array holding a map, nested(3) a map around that array.
    Value v = leaf;
    for (int i = 0; i < levels; ++i)
        v = i % 2 ? Value(Array{v}) : Value(Map{{"$k", v}});
    return v;
}

Value nestedMaps(int levels)
{
    // The loop wraps the value once per level, so building even 30,000 levels needs no recursion
    // here.
    Value v(1);
    for (int i = 0; i < levels; ++i)
        v = Value(Map{{"k", v}});
    return v;
}

// Kept for the whole run: freeing 30,000 nested maps recurses as deep as building them
// recursively would.
const Value &veryDeep()
{
    static const Value *const value = new Value(nestedMaps(30000));
    return *value;
}

QString dotted(int segments)
{
    // For example, dotted(3) gives "a.a.a", which as an update path means a value inside two maps
    // under the field "a".
    QStringList parts;
    for (int i = 0; i < segments; ++i)
        parts << QStringLiteral("a");
    return parts.join(QLatin1Char('.'));
}

} // namespace

TEST_P(StoreConformance, DataNestedUpToTheLimitIsKeptAndDeeperDataRefusedWhenWritten)
{
    // The document's own top-level map does not count towards the limit: a field may hold
    // maxNesting levels by itself.
    const Map deepest{{"mixed", nested(maxNesting)}, {"maps", nestedMaps(maxNesting)}};
    run(store->set("d/deepest", deepest));
    // An array union adds a level for the array, so its element may have only maxNesting - 1. A
    // dotted path adds one map for each segment after the first.
    run(store->update("d/deepest", Map{{dotted(maxNesting), Value(1)}, {"list", Value::arrayUnion({nested(maxNesting - 1)})}}));
    auto other = database->openStore();
    const DocumentSnapshot read = run(other->getDocument("d/deepest"));
    EXPECT_EQ(read.data["mixed"], deepest["mixed"]);
    EXPECT_EQ(read.data["maps"], deepest["maps"]);
    EXPECT_EQ(read.data["list"], Value(Array{nested(maxNesting - 1)}));

    // These reach past the limit by different routes. Under "maps.k" the value is within bounds,
    // but the map holding k makes it maxNesting + 1. The union element likewise goes one over once
    // inside its array, and maxNesting + 2 path segments imply maxNesting + 1 maps.
    const QList<docdb::Write> tooDeep = {
        {docdb::Write::Kind::Set, "d/deep", Map{{"v", nested(maxNesting + 1)}}},
        {docdb::Write::Kind::Set, "d/deep", Map{{"v", nested(100)}}},
        {docdb::Write::Kind::Set, "d/deep", Map{{"v", veryDeep()}}},
        {docdb::Write::Kind::Merge, "d/deepest", Map{{"maps", nestedMaps(maxNesting + 1)}}},
        {docdb::Write::Kind::Update, "d/deepest", Map{{"maps.k", nestedMaps(maxNesting)}}},
        {docdb::Write::Kind::Update, "d/deepest", Map{{dotted(maxNesting + 2), Value(1)}}},
        {docdb::Write::Kind::Update, "d/deepest", Map{{"list", Value::arrayUnion({nested(maxNesting)})}}},
    };
    for (const auto &write : tooDeep) {
        // Each write is committed alone, so one refusal cannot hide another that wrongly succeeds.
        // Only the start of the key is printed, as dotted keys can be long.
        EXPECT_EQ(errorCode([&] { run(store->commit(QList<docdb::Write>{write})); }), codes::invalidArgument)
            << write.path.toStdString() << " " << write.data.firstKey().left(20).toStdString();
    }
    EXPECT_EQ(errorCode([&] {
                  run(store->runTransaction([](docdb::Transaction &tx) -> QCoro::Task<void> {
                      co_await tx.get("d/deep");
                      tx.set("d/deep", Map{{"v", nested(maxNesting + 1)}});
                  }));
              }),
              codes::invalidArgument);

    // Nothing refused was written, and the collection still answers.
    EXPECT_FALSE(get("d/deep").exists);
    // Compared with the snapshot taken before the refusals, so a partly applied merge or update
    // would show.
    EXPECT_EQ(run(other->getDocument("d/deepest")).data, read.data);
    EXPECT_EQ(ids(collectionQuery("d")), QStringList{"deepest"});
}

TEST_P(StoreConformance, NamesHoldingNulOrALoneSurrogateAreInvalidArguments)
{
    // Stored first as a target: if a name were cut at the NUL, "a/plain" followed by NUL and
    // "junk" would reach this document, and the check near the end would find 2 instead of 1.
    run(store->set("a/plain", Map{{"v", Value(1)}}));
    const QString nul(QChar(0));
    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    for (const QString &path : {"a/plain" + nul + "junk", "a/x" + high, "a/x" + low, "a" + nul + "b/d", high + "/d"}) {
        EXPECT_EQ(errorCode([&] { get(path); }), codes::invalidArgument) << path.toStdString();
        EXPECT_EQ(errorCode([&] { run(store->set(path, Map{{"v", Value(2)}})); }), codes::invalidArgument)
            << path.toStdString();
    }
    // The bad key sits at the top level, then inside a map, then in a map within an array, so
    // checking only the outer keys is not enough.
    for (const Map &data : {Map{{"a" + nul + "b", Value(1)}}, Map{{"m", Value(Map{{high, Value(1)}})}},
                            Map{{"l", Value(Array{Value(Map{{low + "x", Value(1)}})})}}}) {
        EXPECT_EQ(errorCode([&] { run(store->set("a/fields", data)); }), codes::invalidArgument);
        EXPECT_EQ(errorCode([&] { run(store->merge("a/plain", data)); }), codes::invalidArgument);
    }
    // Names also reach the store through update paths, filters, sort fields and collection paths,
    // and the same rule holds there.
    EXPECT_EQ(errorCode([&] { run(store->update("a/plain", Map{{"m." + nul, Value(1)}})); }), codes::invalidArgument);
    EXPECT_EQ(errorCode([&] { run(store->getQuery(collectionQuery("a").where("v" + nul, docdb::FilterOp::Equal, Value(1)))); }),
              codes::invalidArgument);
    EXPECT_EQ(errorCode([&] { run(store->getQuery(collectionQuery("a").orderedBy(low))); }), codes::invalidArgument);
    EXPECT_EQ(errorCode([&] { run(store->getQuery(collectionQuery("a" + nul))); }), codes::invalidArgument);

    // Whole surrogate pairs are ordinary characters, each its own name.
    run(store->set("a/\U0001F600", Map{{"\U0001F600", Value(1)}}));
    // In UTF-16 the two names share the first unit, D83D, and differ only in the second, DE00
    // against DE01. Handling the halves separately could make them collide.
    run(store->set("a/\U0001F601", Map{{"\U0001F601", Value(2)}}));
    EXPECT_EQ(get("a/\U0001F600").data, (Map{{"\U0001F600", Value(1)}}));
    EXPECT_EQ(get("a/plain").data, (Map{{"v", Value(1)}}));
    EXPECT_FALSE(get("a/fields").exists);
    EXPECT_EQ(ids(collectionQuery("a")), (QStringList{"plain", "\U0001F600", "\U0001F601"}));
}

} // namespace conformance
