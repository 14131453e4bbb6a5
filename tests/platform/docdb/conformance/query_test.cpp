/*
 * Checks the answers to queries against fixed lists of ids, so that filtering, ordering and limits
 * come out alike on each backend. The table-driven cases store a fixture first and then run rows
 * that only read, so the rows do not depend on each other. The first table is asked through the
 * store that wrote the data. The later ones go through a newly opened store, where a document
 * wrongly left out by the database cannot be filled in from local writes.
 */
#include "conformance_fixture.h"

#include <limits>

namespace conformance {

using docdb::FilterOp;
using docdb::Query;
using docdb::Timestamp;

namespace {

// One row of a table. `expected` is compared as a list, so it fixes the order of the answer as
// well as its members; `name` is printed when they differ.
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

// The plain rules of the query language: a filter or an order on a field leaves out documents
// without it, comparisons stay within one type, numbers compare by value whether integer or
// double, and ties are broken by id.
TEST_P(StoreConformance, QueriesFilterOrderAndLimitLikeTheHostedStore)
{
    // c and e tie on n = 2 and d has no n at all. "mixed" has a different type in each document,
    // and s1 lies below items/a, so a query on "items" must not pick it up.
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

    // In the descending row b (2.5) comes first, then c and e, both 2 and still in ascending id
    // order, then a (1). The row across types gives the order null, boolean, number, timestamp,
    // text, which is c, d, a, e, b.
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
    // EXPECT rather than ASSERT, so one wrong row does not hide the results of the rows after it.
    for (const auto &c : cases)
        EXPECT_EQ(ids(c.query), c.expected) << c.name;
}

TEST_P(StoreConformance, QueryResultsCarryDataAndSourceMetadata)
{
    run(store->set("items/a", Map{{"n", Value(1)}}));
    // Asking the cache right after a write must give that write, and the answer has to say where
    // it came from.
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
    // This store last knew b as the only document. After the other one adds c and removes b, a
    // default read must show both changes rather than repeat the earlier answer.
    run(other->set("items/c", Map{{"n", Value(3)}}));
    run(other->remove("items/b"));
    EXPECT_EQ(ids(items()), (QStringList{"c"}));

    // The `In` operator needs an array to look in, so a single number is refused instead of being
    // taken as a list of one.
    EXPECT_EQ(errorCode([&] { run(store->getQuery(items().where("n", FilterOp::In, Value(1)))); }),
              docdb::codes::invalidArgument);
    // Dots separate the steps of a nested field, and "a..b" has an empty step between them.
    EXPECT_EQ(errorCode([&] { run(store->getQuery(items().where("a..b", FilterOp::Equal, Value(1)))); }),
              docdb::codes::invalidArgument);
}

} // namespace conformance

namespace conformance {

// Values a store that narrows in its own index could compare otherwise than the matcher:
// integers beside doubles (and past 2^53), NaN and infinities, text holding U+0000 or
// characters beyond U+FFFF, timestamps beside text, arrays beside scalars, a field name
// beginning with "$", fields missing or null.
TEST_P(StoreConformance, NarrowedQueriesAnswerLikeTheMatcherOnOddValues)
{
    // Among numbers NaN sorts lowest, below minus infinity, and equals itself. So "< 2" takes NaN,
    // minus infinity and 1, and "== NaN" finds c, unlike comparisons of C++ doubles.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // From here on doubles can no longer tell neighbouring integers apart: 2^53 + 1 turns into
    // 2^53. Two integers are compared exactly, but an integer and a double as doubles. Hence "==
    // 2^53" finds only b, which holds the double, "== 2^53 + 1" finds a and b, and "> 2^53 as a
    // double" finds nothing.
    const qint64 twoTo53 = qint64(1) << 53;
    // Joined from parts so that the U+0000 stays inside the text. It sorts after "ab", which is
    // its beginning, and before "abc", because U+0000 is below "c"; that is why the two-bound row
    // returns a and c.
    const QString withNul = QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("c");
    // Several values are near misses. In d "tags" is the text "x" and in e the "x" sits one array
    // deeper, so neither contains "x". In c "t" is a text of digits, not a time, and f has a text
    // in "n" and a number in "s".
    const QList<std::pair<QString, Map>> fixture = {
        {"odd/a", {{"n", Value(1)}, {"tags", Value(Array{Value("x"), Value(2), Value(2.5), Value(true), Value(Map{{"k", Value(1)}})})},
                   {"t", Value(Timestamp{100})}, {"s", Value("abc")}, {"big", Value(twoTo53 + 1)}}},
        {"odd/b", {{"n", Value(2.0)}, {"tags", Value(Array{Value("y")})}, {"t", Value(Timestamp{200})}, {"s", Value("abd")},
                   {"big", Value(double(twoTo53))}}},
        {"odd/c", {{"n", Value(nan)}, {"tags", Value(Array{})}, {"t", Value("200")}, {"s", Value(withNul)}}},
        {"odd/d", {{"n", Value(inf)}, {"tags", Value("x")}, {"s", Value(QString::fromUtf8("\xF0\x9F\x98\x80"))}}},
        {"odd/e", {{"n", Value(-inf)}, {"tags", Value(Array{Value(Array{Value("x")})})}, {"s", Value(QString(QChar(0xe000)))}}},
        {"odd/f", {{"n", Value("5")}, {"s", Value(5)}, {"tags", Value(Array{Value(withNul)})}}},
        {"odd/g", {{"$d", Value(1)}, {"n", Value(3)}, {"tags", Value(Array{Value("x")})}}},
        {"odd/h", {{"other", Value(1)}}},
        {"odd/i", {{"n", Value()}, {"tags", Value(Array{Value(), Value("x")})}}},
    };
    // "closedAt" holds what "s" holds: the document server narrows it through an index of its own.
    for (const auto &[path, data] : fixture) {
        // A copy, since the fixture is const. Documents without "s" get no "closedAt" either, so
        // both fields must give the same answers to the same ranges.
        Map stored = data;
        if (data.contains("s"))
            stored.insert("closedAt", data.value("s"));
        run(store->set(path, stored));
    }

    const auto odd = [] { return collectionQuery("odd"); };
    // Text is ordered by UTF-16 units. The character in d lies beyond U+FFFF and is stored as a
    // surrogate pair, which falls between U+D7FF and U+E000. So d is missing below the first bound
    // but present below U+E001, where an order by code point would leave it out. "!=" keeps i,
    // whose n is null, but drops h, which has no n. Ordering by "s" after array-contains leaves
    // only a, because g and i hold "x" but have no "s".
    const QList<QueryCase> cases = {
        {"> integer", odd().where("n", FilterOp::Greater, Value(1)), {"b", "d", "g"}},
        {"< integer takes NaN and -infinity", odd().where("n", FilterOp::Less, Value(2)), {"a", "c", "e"}},
        {">= double", odd().where("n", FilterOp::GreaterOrEqual, Value(2.0)), {"b", "d", "g"}},
        {"<= double", odd().where("n", FilterOp::LessOrEqual, Value(1.5)), {"a", "c", "e"}},
        {">= text", odd().where("s", FilterOp::GreaterOrEqual, Value("abc")), {"a", "b", "d", "e"}},
        {"> text takes text holding U+0000", odd().where("s", FilterOp::Greater, Value("ab")), {"a", "b", "c", "d", "e"}},
        {"< text below the surrogates", odd().where("s", FilterOp::Less, Value(QString(QChar(0xd7ff)))), {"a", "b", "c"}},
        {"< text above the surrogates", odd().where("s", FilterOp::Less, Value(QString(QChar(0xe001)))),
         {"a", "b", "c", "d", "e"}},
        {">= indexed text", odd().where("closedAt", FilterOp::GreaterOrEqual, Value("abc")), {"a", "b", "d", "e"}},
        {"> indexed text takes text holding U+0000", odd().where("closedAt", FilterOp::Greater, Value("ab")),
         {"a", "b", "c", "d", "e"}},
        {"< indexed text", odd().where("closedAt", FilterOp::Less, Value("abd")), {"a", "c"}},
        {"indexed text between two bounds", odd().where("closedAt", FilterOp::Greater, Value("ab"))
                                                .where("closedAt", FilterOp::LessOrEqual, Value("abc")), {"a", "c"}},
        {"array-contains text", odd().where("tags", FilterOp::ArrayContains, Value("x")), {"a", "g", "i"}},
        {"array-contains integer", odd().where("tags", FilterOp::ArrayContains, Value(2)), {"a"}},
        {"array-contains double matching an integer", odd().where("tags", FilterOp::ArrayContains, Value(2.0)), {"a"}},
        {"array-contains double", odd().where("tags", FilterOp::ArrayContains, Value(2.5)), {"a"}},
        {"array-contains true", odd().where("tags", FilterOp::ArrayContains, Value(true)), {"a"}},
        {"array-contains null", odd().where("tags", FilterOp::ArrayContains, Value()), {"i"}},
        {"array-contains text holding U+0000", odd().where("tags", FilterOp::ArrayContains, Value(withNul)), {"f"}},
        {"array-contains a map", odd().where("tags", FilterOp::ArrayContains, Value(Map{{"k", Value(1)}})), {"a"}},
        {"== 2^53 matches the double", odd().where("big", FilterOp::Equal, Value(twoTo53)), {"b"}},
        {"== 2^53 + 1 matches the double it rounds to", odd().where("big", FilterOp::Equal, Value(twoTo53 + 1)), {"a", "b"}},
        {"> 2^53 as a double", odd().where("big", FilterOp::Greater, Value(double(twoTo53))), {}},
        {">= 2^53 + 1", odd().where("big", FilterOp::GreaterOrEqual, Value(twoTo53 + 1)), {"a", "b"}},
        {"> timestamp skips text", odd().where("t", FilterOp::Greater, Value(Timestamp{150})), {"b"}},
        {"<= timestamp", odd().where("t", FilterOp::LessOrEqual, Value(Timestamp{100})), {"a"}},
        {"== timestamp", odd().where("t", FilterOp::Equal, Value(Timestamp{200})), {"b"}},
        {"in mixed types", odd().where("n", FilterOp::In, Value(Array{Value(1), Value("5")})), {"a", "f"}},
        {"in double matches an integer", odd().where("n", FilterOp::In, Value(Array{Value(3.0)})), {"g"}},
        {"!= keeps null and odd numbers", odd().where("n", FilterOp::NotEqual, Value(2)), {"a", "c", "d", "e", "f", "g", "i"}},
        {"== null", odd().where("n", FilterOp::Equal, Value()), {"i"}},
        {"== NaN", odd().where("n", FilterOp::Equal, Value(nan)), {"c"}},
        {"== number on text", odd().where("s", FilterOp::Equal, Value(5)), {"f"}},
        {"== on a name beginning with $", odd().where("$d", FilterOp::Equal, Value(1)), {"g"}},
        {"orderBy across types, limited", odd().orderedBy("n").limitedTo(4), {"i", "c", "e", "a"}},
        {"orderBy descending, limited", odd().orderedBy("n", true).limitedTo(2), {"f", "d"}},
        {"array-contains then orderBy another field",
         odd().where("tags", FilterOp::ArrayContains, Value("x")).orderedBy("s"), {"a"}},
        {"range then limit", odd().where("n", FilterOp::GreaterOrEqual, Value(1)).orderedBy("n").limitedTo(2), {"a", "b"}},
    };
    // Read by a new store each time: the writing store still knows the whole fixture and could
    // cover up a document the index missed.
    for (const auto &c : cases)
        EXPECT_EQ(idsReadByANewDevice(c.query), c.expected) << c.name;
}

} // namespace conformance

namespace conformance {

// A limited query ordered by its range field reads only the first page of a long collection
// through the index; the index cuts long text, so the page ends only past every document
// sharing the cut key of the last one taken.
TEST_P(StoreConformance, AnOrderedPageTakesTheFirstOfTheDocumentsSharingAnIndexKey)
{
    // Long enough that a and b share all of their first 70 characters and differ only in the last.
    // Their ids run against their texts: b ends in "a" and comes first, so falling back to id
    // order within a shared key would wrongly return a.
    const QString prefix(70, QLatin1Char('x'));
    run(store->set("long/a", {{"s", Value(prefix + "z")}}));
    run(store->set("long/b", {{"s", Value(prefix + "a")}}));
    // Forty more documents, so that a page of one to three is a small part of the collection. Ids
    // are padded to two digits but texts are not: the texts sort as y0, y1, y10, y11, and so on up
    // to y19 before y2. All of them come after the x texts.
    for (int n = 0; n < 40; ++n)
        run(store->set(QStringLiteral("long/n%1").arg(n, 2, 10, QLatin1Char('0')), {{"s", Value(QStringLiteral("y%1").arg(n))}}));

    // The range and the order use the same field, which is what allows the page to be read from
    // the index in order.
    const auto page = [](const Value &from, int size) {
        return collectionQuery("long").where("s", FilterOp::GreaterOrEqual, from).orderedBy("s").limitedTo(size);
    };
    // From the prefix, a page of three is b, a and then y0, which is n00. From "y10" the next two
    // texts are y10 and y11, so the page is n10 and n11.
    const QList<QueryCase> cases = {
        {"the smaller of two texts cut alike", page(Value(prefix), 1), {"b"}},
        {"both, then the next", page(Value(prefix), 3), {"b", "a", "n00"}},
        {"a page within the others", page(Value("y10"), 2), {"n10", "n11"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsReadByANewDevice(c.query), c.expected) << c.name;
}

// Pages of the changes since a time, as devices read a collection they follow (the document
// server finds them through its index on that time).
TEST_P(StoreConformance, PagesOfTheChangesSinceATimeComeInTheirOrder)
{
    // p3 is stored before p2 with the same time, so an answer in order of insertion would differ
    // from the expected order by id.
    const QList<std::pair<QString, qint64>> stamps = {{"p1", 100}, {"p3", 200}, {"p2", 200}, {"p4", 300}, {"p5", 400}};
    for (const auto &[id, micros] : stamps)
        run(store->set("stamped/" + id, {{"updatedAtServer", Value(Timestamp{micros})}, {"k", Value(1)}}));
    // A text where the others have a time. It is of another type than the bound, so no page may
    // include it, not even the one with room for ten.
    run(store->set("stamped/text", {{"updatedAtServer", Value("250")}, {"k", Value(1)}}));

    // The bound is inclusive: since(200, ...) returns the documents stamped exactly 200 too, so a
    // reader going on from its last time meets those again.
    const auto since = [](qint64 micros, int size) {
        return collectionQuery("stamped")
            .where("updatedAtServer", FilterOp::GreaterOrEqual, Value(Timestamp{micros}))
            .orderedBy("updatedAtServer")
            .limitedTo(size);
    };
    // since(150, 2) passes over p1 at 100 and takes p2 and p3, both at 200. In the row with an
    // equality the filter is added after the limit, yet the limit still counts only documents that
    // pass both filters. In the last row two documents share the time and the limit keeps p2, the
    // lower id.
    const QList<QueryCase> cases = {
        {"the first two since", since(150, 2), {"p2", "p3"}},
        {"ties kept in id order, then the next", since(200, 3), {"p2", "p3", "p4"}},
        {"a page past the others", since(200, 10), {"p2", "p3", "p4", "p5"}},
        {"nothing since", since(450, 2), {}},
        {"with an equality", since(0, 2).where("k", FilterOp::Equal, Value(1)), {"p1", "p2"}},
        {"one time", collectionQuery("stamped")
                         .where("updatedAtServer", FilterOp::Equal, Value(Timestamp{200}))
                         .orderedBy("updatedAtServer")
                         .limitedTo(1), {"p2"}},
    };
    // A new store each time here as well, so the pages come from the database and not from what
    // the writer remembers.
    for (const auto &c : cases)
        EXPECT_EQ(idsReadByANewDevice(c.query), c.expected) << c.name;
}

} // namespace conformance
