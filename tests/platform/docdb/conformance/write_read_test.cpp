/*
 * Checks what each kind of write leaves behind, mostly by writing through the store and reading
 * the document back. Covered are exact value types, set, merge, update and remove, the markers
 * that are resolved on writing, and batches. Failure cases also read the data afterwards, since an
 * error code alone would not show a partial write. The last test covers reads answered from the
 * local copy.
 */
#include "conformance_fixture.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/write_applier.h"

namespace conformance {

using docdb::Source;
using docdb::Timestamp;
using docdb::WriteBatch;
namespace codes = docdb::codes;

TEST_P(StoreConformance, EveryValueTypeSurvivesARoundTripExactly)
{
    // The values are picked to expose lossy storage. 9007199254740993 is 2^53 + 1, which a double
    // would round to 9007199254740992. The 3.0 must not come back as an integer, and the bytes
    // include a NUL, hence the explicit length of 3.
    const Map data{
        {"null", Value()},
        {"bool", Value(true)},
        {"int", Value(qint64(9007199254740993))},
        {"double", Value(3.0)},
        {"text", Value("Crème brûlée")},
        {"time", Value(Timestamp{1765720800123456})},
        {"bytes", Value(QByteArray("\x00\xff\x10", 3))},
        {"array", Value(Array{Value(1), Value(1.0), Value("x"), Value(Array{Value()})})},
        {"map", Value(Map{{"inner", Value(Map{{"deep", Value(-7)}})}, {"empty", Value(Map{})}})},
    };
    run(store->set("orders/o1", data));

    // A second store reads the database itself, not what the first one keeps in memory.
    auto other = database->openStore();
    const DocumentSnapshot read = run(other->getDocument("orders/o1"));
    ASSERT_TRUE(read.exists);
    EXPECT_EQ(read.data, data);
    // Types are checked apart from equality, so a 3.0 returned as 3 is caught even if the two
    // compare equal.
    EXPECT_TRUE(read.data["int"].isInteger());
    EXPECT_TRUE(read.data["double"].isDouble());
    EXPECT_TRUE(read.data["array"].toArray()[1].isDouble());
}

TEST_P(StoreConformance, ExistingWithoutFieldsDiffersFromMissing)
{
    run(store->set("tables/empty", Map{}));
    const DocumentSnapshot empty = get("tables/empty");
    EXPECT_TRUE(empty.exists);
    EXPECT_TRUE(empty.data.isEmpty());
    EXPECT_EQ(empty.id(), "empty");

    // Reading a missing document does not throw. The snapshot still carries the path that was
    // asked for, and exists is what tells it from an empty document.
    const DocumentSnapshot missing = get("tables/none");
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.path, "tables/none");
}

TEST_P(StoreConformance, SetMergeUpdateAndDeleteFollowTheirRules)
{
    run(store->set("d/1", Map{{"keep", Value(1)},
                              {"nested", Value(Map{{"a", Value(1)}, {"b", Value(2)}})},
                              {"list", Value(Array{Value(1), Value(2)})}}));

    // Merge goes into maps but replaces arrays whole: nested keeps a, changes b to 20 and gains c,
    // while list becomes [9] and not [1, 2, 9]. Fields left out, such as keep, stay.
    run(store->merge("d/1", Map{{"nested", Value(Map{{"b", Value(20)}, {"c", Value(30)}})},
                                {"list", Value(Array{Value(9)})}}));
    EXPECT_EQ(get("d/1").data,
              (Map{{"keep", Value(1)},
                   {"nested", Value(Map{{"a", Value(1)}, {"b", Value(20)}, {"c", Value(30)}})},
                   {"list", Value(Array{Value(9)})}}));

    // Dotted names reach a single entry without touching its siblings, and missing maps on the way
    // are created, as for fresh.deep.
    run(store->update("d/1", Map{{"nested.a", Value("x")}, {"fresh.deep", Value(true)}, {"keep", Value::deleteField()}}));
    EXPECT_EQ(get("d/1").data,
              (Map{{"nested", Value(Map{{"a", Value("x")}, {"b", Value(20)}, {"c", Value(30)}})},
                   {"list", Value(Array{Value(9)})},
                   {"fresh", Value(Map{{"deep", Value(true)}})}}));

    // A delete marker inside a nested map removes just that entry when merged. A plain set refuses
    // the marker.
    run(store->merge("d/1", Map{{"nested", Value(Map{{"c", Value::deleteField()}})}}));
    EXPECT_FALSE(get("d/1").data["nested"].toMap().contains("c"));

    // Set keeps nothing of the old document, so nested, list and fresh all disappear.
    run(store->set("d/1", Map{{"only", Value(1)}}));
    EXPECT_EQ(get("d/1").data, (Map{{"only", Value(1)}}));

    run(store->remove("d/1"));
    EXPECT_FALSE(get("d/1").exists);

    // A merge creates a missing document.
    run(store->merge("d/2", Map{{"x", Value(1)}}));
    EXPECT_EQ(get("d/2").data, (Map{{"x", Value(1)}}));
}

TEST_P(StoreConformance, UpdateOfAMissingDocumentFailsNotFound)
{
    // Unlike merge, update never creates the document, and the failed attempt must not leave an
    // empty one behind.
    EXPECT_EQ(errorCode([&] { run(store->update("d/none", Map{{"x", Value(1)}})); }), codes::notFound);
    EXPECT_FALSE(get("d/none").exists);
}

TEST_P(StoreConformance, IncrementKeepsIntegersAndWidensToDouble)
{
    struct Case {
        const char *name;
        // Without a start value the document exists but lacks the field, and the increment then
        // counts from zero.
        std::optional<Value> start;
        Value by;
        Value expected;
    };
    const QList<Case> cases = {
        {"int plus int", Value(2), Value::increment(qint64(3)), Value(5)},
        {"int plus double", Value(2), Value::increment(0.5), Value(2.5)},
        {"double plus int", Value(1.5), Value::increment(qint64(1)), Value(2.5)},
        {"missing plus int", std::nullopt, Value::increment(qint64(4)), Value(4)},
        {"text counts as zero", Value("x"), Value::increment(qint64(2)), Value(2)},
    };
    for (const auto &c : cases) {
        Map start;
        if (c.start)
            start.insert("n", *c.start);
        // Set replaces the document, so no case sees the result of the one before. It is also
        // needed when start is empty, because update would fail on a missing document.
        run(store->set("counters/c", start));
        run(store->update("counters/c", Map{{"n", c.by}}));
        const Value n = get("counters/c").data["n"];
        EXPECT_EQ(n, c.expected) << c.name;
        // The type is part of the result: 2 + 3 must stay an integer, while 2 + 0.5 becomes a
        // double.
        EXPECT_EQ(n.type(), c.expected.type()) << c.name;
    }
}

TEST_P(StoreConformance, ArrayUnionAddsOnlyMissingElements)
{
    run(store->set("d/1", Map{{"tags", Value(Array{Value("a"), Value(1)})}}));
    // The 1.0 matches the stored integer 1, so it is not added and the stored element keeps its
    // type. Only "b" is appended, after the existing elements. A missing field starts as an empty
    // array.
    run(store->update("d/1", Map{{"tags", Value::arrayUnion(Array{Value("a"), Value("b"), Value(1.0)})},
                                 {"fresh", Value::arrayUnion(Array{Value(7)})}}));
    const Map data = get("d/1").data;
    EXPECT_EQ(data["tags"], Value(Array{Value("a"), Value(1), Value("b")}));
    EXPECT_EQ(data["fresh"], Value(Array{Value(7)}));
}

TEST_P(StoreConformance, OneCommitGivesOneServerTimeToEveryMarker)
{
    // The two readings bracket the commit, so the stored time must lie between them. This relies
    // on the store's clock agreeing with the one used here.
    const Timestamp before = docdb::WriteApplier::now();
    WriteBatch batch;
    batch.set("d/1", Map{{"at", Value::serverTimestamp()}, {"nested", Value(Map{{"at", Value::serverTimestamp()}})}});
    batch.merge("d/2", Map{{"at", Value::serverTimestamp()}});
    run(store->commit(batch));
    const Timestamp after = docdb::WriteApplier::now();

    const Map one = get("d/1").data;
    const Value at = one["at"];
    ASSERT_TRUE(at.isTimestamp());
    EXPECT_GE(at.toTimestamp(), before);
    EXPECT_LE(at.toTimestamp(), after);
    // Markers in a nested map and in another document of the same commit get the identical time,
    // not merely a close one.
    EXPECT_EQ(one["nested"].toMap()["at"], at);
    EXPECT_EQ(get("d/2").data["at"], at);

    run(store->runTransaction([](docdb::Transaction &tx) -> QCoro::Task<void> {
        co_await tx.get("d/3");
        tx.set("d/3", Map{{"a", Value::serverTimestamp()}, {"m", Value(Map{{"b", Value::serverTimestamp()}})}});
    }));
    const Map three = get("d/3").data;
    ASSERT_TRUE(three["a"].isTimestamp());
    EXPECT_EQ(three["m"].toMap()["b"], three["a"]);
    // A later commit must get a strictly greater time than the earlier one; an equal time fails
    // the test.
    EXPECT_GT(three["a"].toTimestamp(), at.toTimestamp());
}

TEST_P(StoreConformance, BatchAppliesAllOrNothing)
{
    run(store->set("d/existing", Map{{"v", Value(1)}}));
    WriteBatch failing;
    failing.set("d/new", Map{{"v", Value(2)}});
    failing.update("d/existing", Map{{"v", Value(3)}});
    // The first two writes are valid by themselves. This last one fails, so the whole batch is
    // dropped: d/new stays absent and d/existing keeps 1.
    failing.update("d/missing", Map{{"v", Value(4)}});
    EXPECT_EQ(errorCode([&] { run(store->commit(failing)); }), codes::notFound);
    EXPECT_FALSE(get("d/new").exists);
    EXPECT_EQ(get("d/existing").data["v"], Value(1));

    WriteBatch ok;
    ok.set("d/new", Map{{"v", Value(2)}});
    // Writes in a batch apply in order, each on the result of those before it. This update works
    // only because the set just above has already created d/new.
    ok.update("d/new", Map{{"w", Value(5)}});
    ok.remove("d/existing");
    run(store->commit(ok));
    EXPECT_EQ(get("d/new").data, (Map{{"v", Value(2)}, {"w", Value(5)}}));
    EXPECT_FALSE(get("d/existing").exists);
}

TEST_P(StoreConformance, BadPathsAndMisplacedMarkersAreInvalidArguments)
{
    // A document path needs pairs of collection and id, so one or three segments are refused. So
    // are empty segments, "..", names wrapped in double underscores, and an id of 1501 characters.
    const QStringList badDocuments = {"", "orders", "orders//x", "orders/..", "a/b/c", "__x__/y",
                                      "o/" + QString(1501, 'x')};
    for (const auto &path : badDocuments) {
        EXPECT_EQ(errorCode([&] { get(path); }), codes::invalidArgument) << path.left(20).toStdString();
        EXPECT_EQ(errorCode([&] { run(store->set(path, Map{})); }), codes::invalidArgument) << path.left(20).toStdString();
    }
    run(store->set("d/1", Map{{"a", Value(1)}}));
    for (const QString &field : QStringList{"a..b", ".a", "a.", "__a__", "a/b"})
        EXPECT_EQ(errorCode([&] { run(store->update("d/1", Map{{field, Value(1)}})); }), codes::invalidArgument)
            << field.toStdString();
    EXPECT_EQ(errorCode([&] { run(store->set("d/1", Map{{"a", Value::deleteField()}})); }), codes::invalidArgument);
    // A server time marker is accepted in nested maps but not as an array element.
    EXPECT_EQ(errorCode([&] { run(store->set("d/1", Map{{"a", Value(Array{Value::serverTimestamp()})}})); }),
              codes::invalidArgument);
    // The path rule is reversed for queries: a collection is wanted here, so a document path is
    // refused.
    EXPECT_EQ(errorCode([&] { run(store->getQuery(collectionQuery("d/1"))); }), codes::invalidArgument);
    EXPECT_EQ(get("d/1").data, (Map{{"a", Value(1)}}));

    // Generated ids have to pass the same path rules as names chosen by hand.
    const QString id = docdb::paths::autoId();
    run(store->set(docdb::paths::child("d", id), Map{}));
    EXPECT_TRUE(get("d/" + id).exists);
}

TEST_P(StoreConformance, CacheSourceAnswersFromTheLocalCopy)
{
    // Nothing is known locally about this document, so the answer is an error and not a snapshot
    // saying that it is missing.
    EXPECT_EQ(errorCode([&] { get("d/never", Source::Cache); }), codes::unavailable);

    run(store->set("d/1", Map{{"v", Value(1)}}));
    // No read came in between, so the store's own write is enough to fill the local copy.
    const DocumentSnapshot cached = get("d/1", Source::Cache);
    EXPECT_TRUE(cached.exists);
    EXPECT_TRUE(cached.metadata.isFromCache);
    EXPECT_EQ(cached.data["v"], Value(1));

    const DocumentSnapshot server = get("d/1", Source::Server);
    EXPECT_FALSE(server.metadata.isFromCache);
    EXPECT_EQ(server.data, cached.data);

    run(store->remove("d/1"));
    // A removal is remembered too: the cache now answers that the document does not exist, instead
    // of failing as for one never seen.
    EXPECT_FALSE(get("d/1", Source::Cache).exists);
}

} // namespace conformance
