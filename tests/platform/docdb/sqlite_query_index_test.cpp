#include "platform/docdb/query_matcher.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/docdb/sqlite/sqlite_field_index.h"
#include "platform/docdb/value_codec.h"
#include "raw_sqlite.h"
#include "support/run_task.h"
#include "tests/support/wait_limit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

using namespace docdb;

namespace {

void rawExec(const QString &file, const QString &sql)
{
    ASSERT_EQ(testsupport::rawExec(file, sql), QString());
}

QString rawText(const QString &file, const char *sql)
{
    return testsupport::rawQuery(file, QString::fromUtf8(sql));
}

QString hexOf(const Map &data)
{
    return QString::fromLatin1(ValueCodec::encode(data).toHex());
}

// Writes a row as the program before the query index did, index columns untouched.
void writeAsOlderProgram(const QString &file, const QString &path, qint64 revision, const Map &data)
{
    rawExec(file, QStringLiteral("INSERT INTO documents(path, collection, doc_id, revision, data) VALUES ('%1', '%2', "
                                 "'%3', %4, x'%5') ON CONFLICT(path) DO UPDATE SET revision = excluded.revision, "
                                 "data = excluded.data")
                      .arg(path, path.section('/', 0, -2), path.section('/', -1), QString::number(revision),
                           hexOf(data)));
}

QStringList idsOf(const QList<DocumentSnapshot> &docs)
{
    QStringList ids;
    for (const auto &d : docs)
        ids << d.id();
    return ids;
}

QList<Value> mixedValues()
{
    return {Value(),      Value(false),       Value(true),           Value(-3),
            Value(0.0),   Value(2),           Value(2.0),            Value(2.5),
            Value(std::numeric_limits<double>::quiet_NaN()),     Value((qint64(1) << 53) + 1),
            Value(Timestamp{3}), Value("a"),  Value("b"),            Value(QString(50, QLatin1Char('x')) + "1"),
            Value(QString(50, QLatin1Char('x')) + "2"),          Value(QByteArray("\x01", 1)),
            Value(Array{Value("a"), Value(2)}),                  Value(Map{{"k", Value(1)}})};
}

Query items()
{
    return Query{"items"};
}

} // namespace

// The index only narrows: every answer equals the matcher's verdict over the whole
// collection, across types, missing fields, "!=", "in", array-contains, order and limit.
TEST(SqliteQueryIndex, AnswersEqualTheMatcherOverEveryDocument)
{
    QTemporaryDir dir;
    SqliteDocumentStore store(dir.filePath("store.db"));
    const QList<Value> values = mixedValues();
    QHash<QString, Map> all;
    WriteBatch batch;
    for (qsizetype i = 0; i < values.size() * 2; ++i) {
        Map doc{{"w", Value(qint64(i % 5))}};
        if (i % 7 != 3)
            doc.insert("v", values[i % values.size()]);
        if (i % 3 == 0)
            doc.insert("tags", Value(Array{values[(i + 1) % values.size()], Value("a")}));
        const QString path = QStringLiteral("items/d%1").arg(i, 3, 10, QLatin1Char('0'));
        all.insert(path, doc);
        batch.set(path, doc);
    }
    batch.set("other/x", Map{{"v", Value(2)}});
    testsupport::runTask(store.commit(batch));

    QList<Query> queries;
    const QList<FilterOp> ops = {FilterOp::Equal, FilterOp::NotEqual, FilterOp::Less,
                                 FilterOp::LessOrEqual, FilterOp::Greater, FilterOp::GreaterOrEqual};
    for (const auto &operand : values) {
        for (const FilterOp op : ops) {
            queries << items().where("v", op, operand);
            queries << items().where("v", op, operand).orderedBy("w", true).limitedTo(3);
            queries << items().where("w", FilterOp::Equal, Value(1)).where("v", op, operand);
        }
        queries << items().where("tags", FilterOp::ArrayContains, operand);
        // Two bounds of one field, narrowed together, of any two types (the empty ones too).
        for (const auto &upper : values) {
            queries << items().where("v", FilterOp::GreaterOrEqual, operand).where("v", FilterOp::Less, upper);
            queries << items().where("v", FilterOp::LessOrEqual, upper).where("v", FilterOp::Greater, operand);
        }
        queries << items().where("tags", FilterOp::ArrayContains, operand).where("tags", FilterOp::GreaterOrEqual, Value(Array{}));
        queries << items().where("v", FilterOp::NotEqual, operand).where("v", FilterOp::GreaterOrEqual, Value(2));
    }
    queries << items().where("v", FilterOp::In, Value(Array{Value(2), Value("a"), Value()}));
    queries << items().where("v", FilterOp::In, Value(Array{Value(Array{Value("a"), Value(2)})}));
    queries << items().orderedBy("v").limitedTo(5);
    for (const auto &query : queries) {
        const QueryMatcher matcher(query);
        QList<DocumentSnapshot> expected;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (matcher.matches(it.value()))
                expected.append(DocumentSnapshot{it.key(), true, it.value(), {}});
        }
        matcher.orderAndLimit(expected);
        const QuerySnapshot answer = testsupport::runTask(store.getQuery(query));
        ASSERT_EQ(idsOf(answer.docs), idsOf(expected))
            << query.filters.front().field.toStdString() << " op " << int(query.filters.back().op) << " "
            << query.filters.back().value.toText().toStdString();
        // Compared encoded: NaN is not equal to itself.
        for (const auto &doc : answer.docs)
            EXPECT_EQ(ValueCodec::encode(doc.data), ValueCodec::encode(all.value(doc.path)));
    }
}

// A file of the version before the index, an index dropped, and documents written by an
// older program: each is indexed at opening and answers in full.
TEST(SqliteQueryIndex, FilesWithoutAnUpToDateIndexAreIndexedAtOpening)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("store.db");
    rawExec(file, "PRAGMA journal_mode=WAL");
    rawExec(file, "CREATE TABLE documents (path TEXT PRIMARY KEY, collection TEXT NOT NULL, doc_id TEXT NOT NULL,"
                  " revision INTEGER NOT NULL, data BLOB) WITHOUT ROWID");
    rawExec(file, "CREATE INDEX documents_by_collection ON documents(collection, doc_id)");
    rawExec(file, "CREATE TABLE changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL)");
    for (int i = 0; i < 300; ++i) {
        writeAsOlderProgram(file, QStringLiteral("orders/o%1").arg(i, 3, 10, QLatin1Char('0')), 1,
                            Map{{"isClosed", Value(i % 100 != 0)}, {"n", Value(i)}});
    }
    const Query open = Query{"orders"}.where("isClosed", FilterOp::Equal, Value(false));
    const QStringList firstOpen{"o000", "o100", "o200"};
    {
        SqliteDocumentStore store(file);
        EXPECT_EQ(idsOf(testsupport::runTask(store.getQuery(open)).docs), firstOpen);
        testsupport::runTask(store.update("orders/o100", Map{{"isClosed", Value(true)}}));
        EXPECT_EQ(idsOf(testsupport::runTask(store.getQuery(open)).docs), (QStringList{"o000", "o200"}));
    }
    EXPECT_EQ(rawText(file, "PRAGMA user_version"), "2");
    // The documents moved out of the first version's WITHOUT ROWID table.
    EXPECT_EQ(rawText(file, "SELECT sql LIKE '%WITHOUT ROWID%' FROM sqlite_master WHERE name = 'documents'"), "0");
    EXPECT_EQ(rawText(file, "SELECT count(*) FROM documents"), "300");
    EXPECT_EQ(rawText(file, "SELECT count(*) FROM field_index WHERE field = 'isClosed'"), "300");

    // An older program opens an order and writes a new one.
    writeAsOlderProgram(file, "orders/o150", 2, Map{{"isClosed", Value(false)}, {"n", Value(150)}});
    writeAsOlderProgram(file, "orders/o999", 1, Map{{"isClosed", Value(false)}});
    {
        SqliteDocumentStore store(file);
        EXPECT_EQ(idsOf(testsupport::runTask(store.getQuery(open)).docs), (QStringList{"o000", "o150", "o200", "o999"}));
    }

    rawExec(file, "DROP TABLE field_index");
    {
        SqliteDocumentStore store(file);
        EXPECT_EQ(idsOf(testsupport::runTask(store.getQuery(open)).docs), (QStringList{"o000", "o150", "o200", "o999"}));
        EXPECT_EQ(testsupport::runTask(store.getQuery(Query{"orders"})).docs.size(), 301);
    }
}

// Two filters that both pass many documents: the one that passes fewer is read, though
// both pass more than a first count looks at (recently closed among many closed orders).
TEST(SqliteQueryIndex, TheNarrowerFilterIsReadWhenBothPassManyDocuments)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("store.db");
    constexpr int recent = 6000;
    constexpr int old = 14000;
    {
        SqliteDocumentStore store(file);
        WriteBatch batch;
        for (int n = 0; n < recent + old; ++n) {
            const QString closedAt = n < recent ? QStringLiteral("2026-12-10T12:00:00") : QStringLiteral("2026-10-01T12:00:00");
            batch.set(QStringLiteral("orders/o%1").arg(n), Map{{"isClosed", Value(true)}, {"closedAt", Value(closedAt)}});
        }
        testsupport::runTask(store.commit(batch));
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    qsizetype visited = 0;
    {
        SqliteFieldIndex index(db);
        const QueryMatcher recentlyClosed(Query{"orders"}
                                              .where("isClosed", FilterOp::Equal, Value(true))
                                              .where("closedAt", FilterOp::GreaterOrEqual, Value("2026-11-15T00:00:00")));
        EXPECT_TRUE(index.visitCandidates(recentlyClosed, [&](const QString &) { ++visited; }));
    }
    sqlite3_close(db);
    EXPECT_EQ(visited, recent);
}

// A day among a year of days: the candidates are that day's, whichever bound comes first.
TEST(SqliteQueryIndex, TwoBoundsOfOneFieldReadWhatLiesBetween)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("store.db");
    constexpr int days = 365;
    constexpr int perDay = 20;
    const qint64 day = qint64(86400) * 1000000;
    {
        SqliteDocumentStore store(file);
        WriteBatch batch;
        for (int n = 0; n < days * perDay; ++n)
            batch.set(QStringLiteral("bookings/b%1").arg(n), Map{{"at", Value(Timestamp{(n / perDay) * day + n % perDay})}});
        testsupport::runTask(store.commit(batch));
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    const Value from(Timestamp{200 * day});
    const Value to(Timestamp{201 * day});
    const Query queries[] = {Query{"bookings"}.where("at", FilterOp::GreaterOrEqual, from).where("at", FilterOp::Less, to),
                             Query{"bookings"}.where("at", FilterOp::Less, to).where("at", FilterOp::GreaterOrEqual, from)};
    for (const auto &query : queries) {
        qsizetype visited = 0;
        SqliteFieldIndex index(db);
        EXPECT_TRUE(index.visitCandidates(QueryMatcher(query), [&](const QString &) { ++visited; }));
        // The index may hand over a bound's own key: the matcher judges it.
        EXPECT_LE(visited, perDay + 1);
        EXPECT_GE(visited, perDay);
    }
    sqlite3_close(db);
}

// A listener's answer follows changed documents; one cut by its limit that loses a
// document takes in the next one, which no change named.
TEST(SqliteQueryIndex, LimitedListenerTakesInTheNextDocumentWhenOneLeaves)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("store.db");
    SqliteDocumentStore store(file);
    SqliteDocumentStore other(file);
    WriteBatch batch;
    for (int n = 1; n <= 5; ++n)
        batch.set(QStringLiteral("items/i%1").arg(n), Map{{"n", Value(n)}, {"open", Value(true)}});
    testsupport::runTask(store.commit(batch));

    const Query topTwo = items().where("open", FilterOp::Equal, Value(true)).orderedBy("n", true).limitedTo(2);
    QList<QStringList> seen;
    auto registration = store.listenQuery(topTwo, {}, [&](const QuerySnapshot &s) { seen.append(idsOf(s.docs)); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, testsupport::kWaitLimitMs));
    EXPECT_EQ(seen.last(), (QStringList{"i5", "i4"}));

    testsupport::runTask(store.update("items/i5", Map{{"open", Value(false)}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.last() == QStringList{"i4", "i3"}; }, testsupport::kWaitLimitMs));

    // A change in another store object: one enters at the top, one moves below the cut.
    testsupport::runTask(other.set("items/i9", Map{{"n", Value(9)}, {"open", Value(true)}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.last() == QStringList{"i9", "i4"}; }, testsupport::kWaitLimitMs));
    testsupport::runTask(other.update("items/i4", Map{{"n", Value(0)}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.last() == QStringList{"i9", "i3"}; }, testsupport::kWaitLimitMs));
}

// A page of the newest among thousands, with no filter the index narrows: judged, ordered and
// cut on the field it orders by, and only the page's documents taken whole.
TEST(SqliteQueryIndex, AnOrderedPageTakesWholeOnlyItsDocuments)
{
    QTemporaryDir dir;
    SqliteDocumentStore store(dir.filePath("store.db"));
    WriteBatch batch;
    for (int n = 0; n < 3000; ++n)
        batch.set(QStringLiteral("movements/m%1").arg(n),
                  Map{{"createdAt", Value(QStringLiteral("2025-03-05T%1").arg(n, 5, 10, QLatin1Char('0')))},
                      {"note", Value(QString(200, QLatin1Char('x')))}});
    batch.set(QStringLiteral("movements/undated"), Map{{"note", Value("sans date")}});
    testsupport::runTask(store.commit(batch));

    const qint64 before = store.documentsTakenWhole();
    const auto page =
        testsupport::runTask(store.getQuery(Query{"movements"}.orderedBy("createdAt", true).limitedTo(50))).docs;
    EXPECT_EQ(store.documentsTakenWhole() - before, 50);
    ASSERT_EQ(page.size(), 50);
    EXPECT_EQ(page.first().id(), "m2999");
    EXPECT_EQ(page.last().id(), "m2950");
    EXPECT_EQ(page.first().data.value("note"), Value(QString(200, QLatin1Char('x'))));
}

// A count and sum over thousands of documents, narrowed by the index or not, takes none of
// them whole: only the fields it judges and sums are decoded.
TEST(SqliteQueryIndex, AnAggregateTakesNoDocumentWhole)
{
    QTemporaryDir dir;
    SqliteDocumentStore store(dir.filePath("store.db"));
    WriteBatch batch;
    for (int n = 0; n < 3000; ++n)
        batch.set(QStringLiteral("movements/m%1").arg(n),
                  Map{{"type", Value(n % 3 == 0 ? "credit" : "debit")}, {"amount", Value(n % 2 == 0 ? 1 : 0.5)},
                      {"note", Value(QString(200, QLatin1Char('x')))}});
    testsupport::runTask(store.commit(batch));

    const qint64 before = store.documentsTakenWhole();
    const auto all = testsupport::runTask(store.aggregate(Query{"movements"}, {"amount"}));
    const auto credits =
        testsupport::runTask(store.aggregate(Query{"movements"}.where("type", FilterOp::Equal, Value("credit")), {"amount"}));
    EXPECT_EQ(store.documentsTakenWhole(), before);
    EXPECT_EQ(all.count, 3000);
    EXPECT_DOUBLE_EQ(all.sum("amount"), 1500 * 1 + 1500 * 0.5);
    EXPECT_EQ(credits.count, 1000);
    EXPECT_DOUBLE_EQ(credits.sum("amount"), 500 * 1 + 500 * 0.5);
}
