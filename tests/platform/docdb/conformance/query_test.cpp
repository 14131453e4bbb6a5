#include "conformance_fixture.h"

namespace conformance {

using docdb::FilterOp;
using docdb::Query;
using docdb::Timestamp;

namespace {

struct QueryCase {
    const char *name;
    Query query;
    QStringList expected;
};

Query items()
{
    return collectionQuery("items");
}

} // namespace

TEST_P(StoreConformance, QueriesFilterOrderAndLimitLikeTheHostedStore)
{
    const QList<std::pair<QString, Map>> fixture = {
        {"items/a", {{"n", Value(1)}, {"tag", Value("x")}, {"tags", Value(Array{Value("red"), Value("blue")})},
                     {"nested", Value(Map{{"k", Value(2)}})}, {"mixed", Value(1)}}},
        {"items/b", {{"n", Value(2.5)}, {"tag", Value("y")}, {"tags", Value(Array{Value("blue")})},
                     {"nested", Value(Map{{"k", Value(1)}})}, {"mixed", Value("text")}}},
        {"items/c", {{"n", Value(2)}, {"tag", Value("x")}, {"nested", Value(Map{{"k", Value(3)}})}, {"mixed", Value()}}},
        {"items/d", {{"tag", Value("z")}, {"mixed", Value(true)}}},
        {"items/e", {{"n", Value(2)}, {"tag", Value("w")}, {"mixed", Value(Timestamp{5})}}},
        {"items/a/sub/s1", {{"n", Value(1)}}},
    };
    for (const auto &[path, data] : fixture)
        run(store->set(path, data));

    const QList<QueryCase> cases = {
        {"all, by id", items(), {"a", "b", "c", "d", "e"}},
        {"== integer", items().where("n", FilterOp::Equal, Value(2)), {"c", "e"}},
        {"== matches 2.0 and 2", items().where("n", FilterOp::Equal, Value(2.0)), {"c", "e"}},
        {"!= leaves out missing fields", items().where("n", FilterOp::NotEqual, Value(2)), {"a", "b"}},
        {"<", items().where("n", FilterOp::Less, Value(2)), {"a"}},
        {"<=", items().where("n", FilterOp::LessOrEqual, Value(2)), {"a", "c", "e"}},
        {">", items().where("n", FilterOp::Greater, Value(1)), {"b", "c", "e"}},
        {">=", items().where("n", FilterOp::GreaterOrEqual, Value(2.5)), {"b"}},
        {"range on text skips numbers", items().where("mixed", FilterOp::GreaterOrEqual, Value("a")), {"b"}},
        {"range of another type matches none", items().where("n", FilterOp::Less, Value("z")), {}},
        {"in", items().where("tag", FilterOp::In, Value(Array{Value("x"), Value("z")})), {"a", "c", "d"}},
        {"array-contains", items().where("tags", FilterOp::ArrayContains, Value("blue")), {"a", "b"}},
        {"dotted field", items().where("nested.k", FilterOp::Greater, Value(1)), {"a", "c"}},
        {"== null", items().where("mixed", FilterOp::Equal, Value()), {"c"}},
        {"orderBy leaves out missing, ties by id", items().orderedBy("n"), {"a", "c", "e", "b"}},
        {"orderBy descending, ties by id ascending", items().orderedBy("n", true), {"b", "c", "e", "a"}},
        {"orderBy across types", items().orderedBy("mixed"), {"c", "d", "a", "e", "b"}},
        {"orderBy then limit", items().orderedBy("n").limitedTo(2), {"a", "c"}},
        {"filter with order on another field",
         items().where("tag", FilterOp::Equal, Value("x")).orderedBy("nested.k", true), {"c", "a"}},
        {"two filters", items().where("n", FilterOp::GreaterOrEqual, Value(2)).where("tag", FilterOp::Equal, Value("w")),
         {"e"}},
        {"limit 0", items().limitedTo(0), {}},
        {"sub-collection stays apart", collectionQuery("items/a/sub"), {"s1"}},
        {"empty collection", collectionQuery("nothing"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ids(c.query), c.expected) << c.name;
}

TEST_P(StoreConformance, QueryResultsCarryDataAndSourceMetadata)
{
    run(store->set("items/a", Map{{"n", Value(1)}}));
    const QuerySnapshot fromCache = run(store->getQuery(items(), docdb::Source::Cache));
    EXPECT_TRUE(fromCache.metadata.isFromCache);
    ASSERT_EQ(fromCache.docs.size(), 1);
    EXPECT_EQ(fromCache.docs[0].path, "items/a");
    EXPECT_TRUE(fromCache.docs[0].exists);
    EXPECT_EQ(fromCache.docs[0].data, (Map{{"n", Value(1)}}));

    // A query answer follows later writes and deletes.
    run(store->set("items/b", Map{{"n", Value(2)}}));
    run(store->remove("items/a"));
    EXPECT_EQ(ids(items()), (QStringList{"b"}));

    // Writes through another store object show in this one's next answer.
    auto other = database->openStore();
    run(other->set("items/c", Map{{"n", Value(3)}}));
    run(other->remove("items/b"));
    EXPECT_EQ(ids(items()), (QStringList{"c"}));

    EXPECT_EQ(errorCode([&] { run(store->getQuery(items().where("n", FilterOp::In, Value(1)))); }),
              docdb::codes::invalidArgument);
    EXPECT_EQ(errorCode([&] { run(store->getQuery(items().where("a..b", FilterOp::Equal, Value(1)))); }),
              docdb::codes::invalidArgument);
}

} // namespace conformance
