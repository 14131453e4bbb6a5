#include "conformance_fixture.h"

namespace conformance {

using docdb::AggregateAnswer;
using docdb::FilterOp;
using docdb::Query;
using docdb::Timestamp;

namespace {

struct AggregateCase {
    const char *name;
    Query query;
    qint64 count;
    double sumOfN;
    double sumOfMixed;
};

} // namespace

// Counts and sums are those of the query's answer, whatever the store narrows on: filters,
// order (which leaves out documents without the field) and limit all apply; only numbers add.
TEST_P(StoreConformance, AggregatesCountAndSumTheQuerysAnswer)
{
    const QList<std::pair<QString, Map>> fixture = {
        {"items/a", {{"n", Value(1)}, {"tag", Value("x")}, {"mixed", Value(1)}}},
        {"items/b", {{"n", Value(2.5)}, {"tag", Value("y")}, {"mixed", Value("text")}}},
        {"items/c", {{"n", Value(2)}, {"tag", Value("x")}, {"mixed", Value()}}},
        {"items/d", {{"tag", Value("z")}, {"mixed", Value(true)}}},
        {"items/e", {{"n", Value(2)}, {"tag", Value("w")}, {"mixed", Value(Timestamp{5})}}},
        {"items/f", {{"n", Value(-0.25)}, {"tag", Value("w")}, {"mixed", Value(Map{{"n", Value(4)}})}}},
        {"items/a/sub/s1", {{"n", Value(10)}}},
    };
    for (const auto &[path, data] : fixture)
        run(store->set(path, data));

    const auto items = [] { return collectionQuery("items"); };
    const QList<AggregateCase> cases = {
        {"every document", items(), 6, 7.25, 1},
        {"equality", items().where("tag", FilterOp::Equal, Value("x")), 2, 3, 1},
        {"range", items().where("n", FilterOp::GreaterOrEqual, Value(2)), 3, 6.5, 0},
        {"order leaves out a missing field", items().orderedBy("n"), 5, 7.25, 1},
        {"newest two by order", items().orderedBy("n", true).limitedTo(2), 2, 4.5, 0},
        {"two filters", items().where("tag", FilterOp::Equal, Value("w")).where("n", FilterOp::Less, Value(0)), 1, -0.25, 0},
        {"nothing matches", items().where("tag", FilterOp::Equal, Value("none")), 0, 0, 0},
        {"sub-collection apart", collectionQuery("items/a/sub"), 1, 10, 0},
        {"empty collection", collectionQuery("nothing"), 0, 0, 0},
    };
    for (const auto &c : cases) {
        const AggregateAnswer answer = run(store->aggregate(c.query, {"n", "mixed"}));
        EXPECT_EQ(answer.count, c.count) << c.name;
        EXPECT_DOUBLE_EQ(answer.sum("n"), c.sumOfN) << c.name;
        EXPECT_DOUBLE_EQ(answer.sum("mixed"), c.sumOfMixed) << c.name;
        EXPECT_EQ(answer.sums.size(), 2) << c.name;
    }

    // A write is counted by the next aggregate; a deletion leaves it.
    run(store->set("items/g", Map{{"n", Value(100)}, {"tag", Value("x")}}));
    run(store->remove("items/a"));
    const AggregateAnswer after = run(store->aggregate(items().where("tag", FilterOp::Equal, Value("x")), {"n"}));
    EXPECT_EQ(after.count, 2);
    EXPECT_DOUBLE_EQ(after.sum("n"), 102);
    EXPECT_EQ(run(store->aggregate(items(), {})).count, 6);
}

// Asked in one statement and awaited in a later one, as the account page's totals are: the
// query and the field list given may be gone before the answer comes.
TEST_P(StoreConformance, AnAggregateOutlivesTheArgumentsItWasGiven)
{
    run(store->set("items/a", Map{{"n", Value(4)}}));
    run(store->set("items/b", Map{{"n", Value(6)}}));
    std::optional<QCoro::Task<AggregateAnswer>> reading;
    {
        const Query query = collectionQuery("items");
        const QStringList fields{QStringLiteral("n"), QStringLiteral("m")};
        reading.emplace(store->aggregate(query, fields));
    }
    // The memory the list held is taken again meanwhile.
    const QStringList others{QStringLiteral("tout autre chose"), QStringLiteral("x")};
    const AggregateAnswer answer = run(std::move(*reading));
    EXPECT_EQ(answer.count, 2);
    EXPECT_DOUBLE_EQ(answer.sum("n"), 10);
    EXPECT_EQ(answer.sums.size(), 2);
    EXPECT_EQ(others.size(), 2);
}

// Several sums, each over its part of the answer, in one request: the parts judged as a query's
// filters are, a text holding U+0000 and a NaN among them (stored tagged where the store tags).
TEST_P(StoreConformance, SumsOverPartsOfTheAnswerAreThoseOfTheirFilters)
{
    const QList<std::pair<QString, Map>> fixture = {
        {"moves/a", {{"type", Value("debit")}, {"amount", Value(10)}, {"ticketId", Value("t1")}}},
        {"moves/b", {{"type", Value("debit")}, {"amount", Value(2.5)}, {"ticketId", Value("")}}},
        {"moves/c", {{"type", Value("credit")}, {"amount", Value(4)}}},
        {"moves/d", {{"type", Value("debit")}, {"amount", Value("7")}, {"ticketId", Value("t2")}}},
        {"moves/e", {{"amount", Value(1)}}},
        {"moves/f", {{"type", Value("debit")}, {"amount", Value(0.25)}, {"ticketId", Value(QStringLiteral("t") + QChar(u'\0') + QStringLiteral("3"))}}},
        {"moves/g", {{"type", Value("credit")}, {"amount", Value(1e300)}, {"ticketId", Value(5)}}},
    };
    for (const auto &[path, data] : fixture)
        run(store->set(path, data));
    const docdb::FieldFilter debit{"type", FilterOp::Equal, Value("debit")};
    const docdb::FieldFilter credit{"type", FilterOp::Equal, Value("credit")};
    const docdb::FieldFilter ticket{"ticketId", FilterOp::Greater, Value("")};
    const docdb::FieldFilter small{"amount", FilterOp::Less, Value(100)};
    const QList<docdb::AggregateSum> sums{{"all", "amount"},
                                          {"credits", "amount", {credit, small}},
                                          {"tickets", "amount", {debit, ticket}},
                                          {"ticketsCount", "one", {debit, ticket}}};
    const AggregateAnswer answer = run(store->aggregateSums(collectionQuery("moves"), sums));
    EXPECT_EQ(answer.count, 7);
    EXPECT_DOUBLE_EQ(answer.sum("all"), 1e300);
    EXPECT_DOUBLE_EQ(answer.sum("credits"), 4);
    EXPECT_DOUBLE_EQ(answer.sum("tickets"), 10.25);
    EXPECT_DOUBLE_EQ(answer.sum("ticketsCount"), 0);
    EXPECT_EQ(answer.sums.size(), 4);

    // Without the tagged text, the same asked of a part of the collection.
    run(store->remove("moves/f"));
    run(store->remove("moves/g"));
    const AggregateAnswer debits = run(store->aggregateSums(collectionQuery("moves").where("type", FilterOp::Equal, Value("debit")), sums));
    EXPECT_EQ(debits.count, 3);
    EXPECT_DOUBLE_EQ(debits.sum("all"), 12.5);
    EXPECT_DOUBLE_EQ(debits.sum("credits"), 0);
    EXPECT_DOUBLE_EQ(debits.sum("tickets"), 10);

    const auto refused = [this](const QList<docdb::AggregateSum> &asked) {
        return errorCode([&] { run(store->aggregateSums(collectionQuery("moves"), asked)); });
    };
    EXPECT_EQ(refused({{"x", "amount"}, {"x", "other"}}), docdb::codes::invalidArgument);
    EXPECT_EQ(refused({{"x", "amount", {{"", FilterOp::Equal, Value(1)}}}}), docdb::codes::invalidArgument);
}

TEST_P(StoreConformance, AggregatesRefuseSumsOfNestedOrTooManyFields)
{
    const auto refused = [this](const QStringList &fields) {
        return errorCode([&] { run(store->aggregate(collectionQuery("items"), fields)); });
    };
    EXPECT_EQ(refused({"nested.k"}), docdb::codes::invalidArgument);
    EXPECT_EQ(refused({""}), docdb::codes::invalidArgument);
    EXPECT_EQ(refused({"a", "b", "c", "d", "e", "f", "g", "h", "i"}), docdb::codes::invalidArgument);
}

} // namespace conformance
