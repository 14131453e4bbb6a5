#include "store_fixture.h"

#include "tests/support/pg_bulk_rows.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/query_matcher.h"
#include "server/store/query_sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace storetest;
using docdb::FilterOp;
using docdb::Map;
using docdb::Query;
using docdb::Value;
using server::CommitResult;

namespace {

Query dishes()
{
    return Query{QStringLiteral("dishes")};
}

QStringList pathsOf(const QList<server::StoredDocument> &documents)
{
    QStringList out;
    for (const auto &doc : documents)
        out.append(doc.path);
    return out;
}

QStringList pathsOf(const QList<server::Change> &changes)
{
    QStringList out;
    for (const auto &change : changes)
        out.append(change.document.path);
    return out;
}

} // namespace

TEST_F(DocumentDatabaseTest, ReadAnswersEveryPathInOrder)
{
    ASSERT_EQ(commit({set(QStringLiteral("items/a"), {{QStringLiteral("v"), 1}}),
                      set(QStringLiteral("items/gone"), {{QStringLiteral("v"), 2}})})
                  .status,
              CommitResult::Status::Applied);
    ASSERT_EQ(commit({remove(QStringLiteral("items/gone"))}).status, CommitResult::Status::Applied);

    const auto documents = db().read({QStringLiteral("items/none"), QStringLiteral("items/a"), QStringLiteral("items/gone")});
    ASSERT_EQ(pathsOf(documents), (QStringList{QStringLiteral("items/none"), QStringLiteral("items/a"), QStringLiteral("items/gone")}));
    EXPECT_EQ(documents[0].revision, 0);
    EXPECT_EQ(documents[0].data, std::nullopt);
    EXPECT_EQ(documents[1].revision, 1);
    EXPECT_EQ(documents[1].data, (Map{{QStringLiteral("v"), 1}}));
    // Deleted reads as never written.
    EXPECT_EQ(documents[2].revision, 0);
    EXPECT_EQ(documents[2].data, std::nullopt);
}

// The rows narrowed in SQL by equality filters, then matched in C++, answer exactly what
// matching every document of the collection answers.
class QueryNarrowing : public DocumentDatabaseTest, public ::testing::WithParamInterface<std::pair<const char *, Query>> {};

TEST_P(QueryNarrowing, AnswersAsFullEvaluation)
{
    const QList<std::pair<QString, Map>> seeded{
        {QStringLiteral("dishes/d1"), {{"kind", "main"}, {"price", 12}, {"veg", true}, {"createdAt", "2026-01-02"}}},
        {QStringLiteral("dishes/d2"), {{"kind", "main"}, {"price", 12.0}, {"veg", false}, {"createdAt", "2026-01-02"}}},
        {QStringLiteral("dishes/d3"), {{"kind", "dessert"}, {"price", 5}}},
        {QStringLiteral("dishes/d4"), {{"$odd", 1}, {"kind", "main"}, {"price", 12}}},
        {QStringLiteral("dishes/d5"), {{"kind", docdb::Array{"main"}}, {"price", 7}}},
        {QStringLiteral("dishes/d6"), {{"nested", Map{{"kind", "main"}}}, {"price", 9}}},
        {QStringLiteral("dishes/d7"), {{"kind", "main"}, {"price", "12"}, {"createdAt", 5}}},
        {QStringLiteral("dishes/d8"), {{"kind", "main"}, {"price", 12.5}, {"veg", true}, {"createdAt", "2026-01-03"}}},
        {QStringLiteral("dishes/d9"), {{"kind", "main\u00e9"}, {"price", 3}, {"createdAt", "\uE000"}}},
        {QStringLiteral("dishes/d10"), {{"kind", "main"}, {"createdAt", QStringLiteral("\U0001F600")}}},
        {QStringLiteral("dishes/d11"), {{"kind", "main"}, {"createdAt", QStringLiteral("2026-01-04") + QChar(u'\0')}}},
        {QStringLiteral("dishes/d12"), {{"kind", "main"}, {"createdAt", "2026-01-01"}}},
        {QStringLiteral("drinks/x1"), {{"kind", "main"}, {"price", 12}}},
        {QStringLiteral("dishes/d1/notes/n1"), {{"kind", "main"}, {"price", 12}}},
        {QStringLiteral("dishes/d1/notes/n2"), {{"kind", "dessert"}, {"price", 2}}},
    };
    const Query &query = GetParam().second;
    QList<docdb::Write> writes;
    QStringList collection;
    for (const auto &[path, data] : seeded) {
        writes.append(set(path, data));
        if (docdb::paths::parentCollection(path) == query.collectionPath)
            collection.append(path);
    }
    ASSERT_EQ(commit(writes).status, CommitResult::Status::Applied);
    ASSERT_EQ(commit({remove(QStringLiteral("dishes/d3"))}).status, CommitResult::Status::Applied);

    const docdb::QueryMatcher matcher(query);
    QList<docdb::DocumentSnapshot> everything;
    for (const auto &doc : db().read(collection)) {
        if (doc.data && matcher.matches(*doc.data))
            everything.append(docdb::DocumentSnapshot{doc.path, true, *doc.data, {}});
    }
    matcher.orderAndLimit(everything);

    const auto answer = db().query(query);
    ASSERT_EQ(answer.size(), everything.size());
    for (qsizetype i = 0; i < answer.size(); ++i) {
        EXPECT_EQ(answer[i].path, everything[i].path);
        EXPECT_EQ(answer[i].data, everything[i].data);
        EXPECT_EQ(answer[i].revision, get(answer[i].path).revision);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, QueryNarrowing,
    ::testing::Values(std::pair{"all", dishes()},
                      std::pair{"text", dishes().where("kind", FilterOp::Equal, "main")},
                      std::pair{"accented", dishes().where("kind", FilterOp::Equal, "main\u00e9")},
                      std::pair{"integerMatchesDouble", dishes().where("price", FilterOp::Equal, 12)},
                      std::pair{"double", dishes().where("price", FilterOp::Equal, 12.5)},
                      std::pair{"bool", dishes().where("veg", FilterOp::Equal, true)},
                      std::pair{"two", dishes().where("kind", FilterOp::Equal, "main").where("price", FilterOp::Equal, 12)},
                      std::pair{"ordered", dishes().where("kind", FilterOp::Equal, "main").orderedBy("price", true).limitedTo(2)},
                      std::pair{"nested", dishes().where("nested.kind", FilterOp::Equal, "main")},
                      std::pair{"dollar", dishes().where("$odd", FilterOp::Equal, 1)},
                      std::pair{"arrayContains", dishes().where("kind", FilterOp::ArrayContains, "main")},
                      std::pair{"in", dishes().where("kind", FilterOp::In, docdb::Array{"main", "dessert"})},
                      std::pair{"range", dishes().where("price", FilterOp::Greater, 6).orderedBy("price")},
                      // Through the index of creation times: the texts PostgreSQL does not sort as
                      // the matcher does (U+E000 against a pair of surrogates, U+0000) and the
                      // values that are not text are judged by the matcher.
                      std::pair{"newest", dishes().orderedBy("createdAt", true).limitedTo(3)},
                      std::pair{"newestTies", dishes().orderedBy("createdAt", true).limitedTo(6)},
                      std::pair{"newestMains", dishes().where("kind", FilterOp::Equal, "main").orderedBy("createdAt", true).limitedTo(2)},
                      std::pair{"oldest", dishes().orderedBy("createdAt").limitedTo(2)},
                      std::pair{"newestOfMany", dishes().orderedBy("createdAt", true).limitedTo(50)},
                      std::pair{"deleted", dishes().where("kind", FilterOp::Equal, "dessert")},
                      std::pair{"none", dishes().where("kind", FilterOp::Equal, "starter")},
                      std::pair{"subcollection", Query{"dishes/d1/notes"}.where("kind", FilterOp::Equal, "main")}),
    [](const auto &info) { return std::string(info.param.first); });

TEST_F(DocumentDatabaseTest, DamagedDocumentsAreLeftOutOfQueries)
{
    ASSERT_EQ(commit({set(QStringLiteral("dishes/good"), {{QStringLiteral("kind"), QStringLiteral("main")}})}).status,
              CommitResult::Status::Applied);
    admin().exec(QByteArray("INSERT INTO " + table("documents") + " (path, collection, doc_id, revision, data)"
                            " VALUES ('dishes/bad', 'dishes', 'bad', 1, '{\"kind\": \"main\", \"at\": {\"$time\": \"x\"}}')")
                     .constData());
    EXPECT_EQ(pathsOf(db().query(dishes())), QStringList{QStringLiteral("dishes/good")});
    EXPECT_EQ(pathsOf(db().query(dishes().where("kind", FilterOp::Equal, "main"))), QStringList{QStringLiteral("dishes/good")});
}

TEST_F(DocumentDatabaseTest, ChangesSinceFollowsTheLog)
{
    const auto write = [&](const docdb::Write &w) {
        const CommitResult result = commit({w});
        EXPECT_EQ(result.status, CommitResult::Status::Applied);
        return result.sequence;
    };
    const qint64 s1 = write(set(QStringLiteral("orders/1"), {{QStringLiteral("v"), 1}}));
    const qint64 s2 = write(set(QStringLiteral("orders/2"), {{QStringLiteral("v"), 1}}));
    const qint64 s3 = write(set(QStringLiteral("menu/x"), {{QStringLiteral("v"), 1}}));
    const qint64 s4 = write(set(QStringLiteral("orders/1/lines/l1"), {{QStringLiteral("v"), 1}}));
    const qint64 s5 = write(update(QStringLiteral("orders/1"), {{QStringLiteral("v"), 2}}));
    const qint64 s6 = write(remove(QStringLiteral("orders/2")));
    EXPECT_EQ((QList<qint64>{s1, s2, s3, s4, s5, s6}), (QList<qint64>{1, 2, 3, 4, 5, 6}));

    const server::ChangeBatch page = db().changesSince(1, 2);
    EXPECT_TRUE(page.complete);
    EXPECT_EQ(pathsOf(page.changes), (QStringList{QStringLiteral("orders/2"), QStringLiteral("menu/x")}));
    EXPECT_EQ(page.last, s3);
    // Each change carries its document as stored now.
    EXPECT_EQ(page.changes[0].document.revision, 0);
    EXPECT_EQ(page.changes[0].document.data, std::nullopt);
    EXPECT_EQ(db().changesSince(s6, 10).last, s6);
    EXPECT_TRUE(db().changesSince(s6, 10).changes.isEmpty());

    // The collection's documents (not those of sub-collections), and the paths asked; one
    // entry per document, its latest change.
    const server::ChangeBatch orders = db().changesSince(s1, {QStringLiteral("menu/x")}, {QStringLiteral("orders")});
    EXPECT_TRUE(orders.complete);
    EXPECT_EQ(orders.last, s6);
    ASSERT_EQ(pathsOf(orders.changes), (QStringList{QStringLiteral("menu/x"), QStringLiteral("orders/1"), QStringLiteral("orders/2")}));
    EXPECT_EQ(orders.changes[1].sequence, s5);
    EXPECT_EQ(orders.changes[1].document.revision, 2);
    EXPECT_EQ(orders.changes[1].document.data, (Map{{QStringLiteral("v"), 2}}));
    EXPECT_EQ(orders.changes[2].sequence, s6);
    EXPECT_EQ(pathsOf(db().changesSince(s5, {QStringLiteral("orders/1")}, {}).changes), QStringList{});
    EXPECT_EQ(pathsOf(db().changesSince(0, {}, {QStringLiteral("orders/1/lines")}).changes),
              QStringList{QStringLiteral("orders/1/lines/l1")});

    // Hours pass; one more change comes; the old ones are pruned.
    admin().exec(QByteArray("UPDATE " + table("changes") + " SET changed_at = changed_at - interval '2 hours'").constData());
    const qint64 s7 = write(set(QStringLiteral("menu/y"), {}));
    EXPECT_EQ(db().pruneChangesOlderThan(std::chrono::hours(1)), 6);
    EXPECT_FALSE(db().changesSince(s5, 10).complete);
    EXPECT_FALSE(db().changesSince(s5, {}, {QStringLiteral("orders")}).complete);
    const server::ChangeBatch fresh = db().changesSince(s6, {}, {QStringLiteral("menu")});
    EXPECT_TRUE(fresh.complete);
    EXPECT_EQ(pathsOf(fresh.changes), QStringList{QStringLiteral("menu/y")});

    // The latest change always stays: the sequence never goes back.
    EXPECT_EQ(db().pruneChangesOlderThan(std::chrono::seconds(0)), 0);
    EXPECT_EQ(db().lastSequence(), s7);
    // A position this log never reached.
    EXPECT_FALSE(db().changesSince(s7 + 5, 10).complete);
}

// The fan-out reads the log without data, then takes the documents it needs: those this
// server's cache holds at the revision logged without asking the database.
TEST_F(DocumentDatabaseTest, ChangedDocumentsComeFromTheCacheAtTheLoggedRevisionElseFromTheDatabase)
{
    const QString known = QStringLiteral("orders/known");
    const QString foreign = QStringLiteral("orders/foreign");
    const QString gone = QStringLiteral("orders/gone");
    commit({set(known, {{QStringLiteral("v"), 1}}), set(gone, {{QStringLiteral("v"), 1}})});
    commit({remove(gone)});
    // Behind this server's back at the same revision: only a read of the database sees it.
    admin().exec(QByteArray("UPDATE " + table("documents") + " SET data = '{\"v\": 99}' WHERE path = 'orders/known'")
                     .constData());
    // Committed through another server: this one never saw its data.
    admin().execScript("INSERT INTO " + table("documents") + " (path, collection, doc_id, revision, data)"
                       " VALUES ('orders/foreign', 'orders', 'foreign', 1, '{\"v\": 7}');"
                       "INSERT INTO " + table("changes") + " (path) VALUES ('orders/foreign')");

    const server::ChangeHeads heads = db().changeHeadsSince(0, 10);
    EXPECT_TRUE(heads.complete);
    EXPECT_EQ(heads.last, 4);
    QStringList paths;
    for (const server::ChangeHead &head : heads.changes)
        paths.append(head.path);
    ASSERT_EQ(paths, (QStringList{known, gone, gone, foreign}));
    EXPECT_EQ(heads.changes[0].revision, 1);
    EXPECT_TRUE(heads.changes[0].exists);
    EXPECT_EQ(heads.changes[1].revision, 2) << "a deleted document keeps its row's revision";
    EXPECT_FALSE(heads.changes[1].exists);

    const server::ChangedDocuments documents = db().changedDocuments(heads.changes);
    EXPECT_EQ(documents.readFromDatabase, 1);
    EXPECT_EQ(documents.byPath.value(known).revision, 1);
    EXPECT_EQ(documents.byPath.value(known).data, (Map{{QStringLiteral("v"), 1}})) << "from the cache";
    EXPECT_EQ(documents.byPath.value(foreign).data, (Map{{QStringLiteral("v"), 7}}));
    EXPECT_EQ(documents.byPath.value(foreign).revision, 1);
    ASSERT_TRUE(documents.byPath.contains(gone));
    EXPECT_EQ(documents.byPath.value(gone).revision, 0);
    EXPECT_EQ(documents.byPath.value(gone).data, std::nullopt);
    // What was read is known from now on.
    EXPECT_EQ(db().changedDocuments(heads.changes).readFromDatabase, 0);

    // Another server moved it on: the cache still holds revision 1, the log says 2.
    admin().exec(QByteArray("UPDATE " + table("documents") + " SET revision = 2, data = '{\"v\": 2}'"
                            " WHERE path = 'orders/known'")
                     .constData());
    const server::ChangedDocuments moved = db().changedDocuments({server::ChangeHead{5, known, 2, true}});
    EXPECT_EQ(moved.readFromDatabase, 1);
    EXPECT_EQ(moved.byPath.value(known).revision, 2);
    EXPECT_EQ(moved.byPath.value(known).data, (Map{{QStringLiteral("v"), 2}}));
    EXPECT_EQ(db().changedDocuments({}).readFromDatabase, 0);
}

TEST_F(DocumentDatabaseTest, CommitIdsOutliveTheChangeLog)
{
    const auto replayed = request({set(QStringLiteral("queue/a"), {{QStringLiteral("n"), 1}})});
    ASSERT_EQ(db().commit(replayed, allowAll).status, CommitResult::Status::Applied);
    db().pruneChangesOlderThan(std::chrono::seconds(0));
    EXPECT_EQ(db().commit(replayed, allowAll).status, CommitResult::Status::AlreadyApplied);

    admin().exec(QByteArray("UPDATE " + table("applied_writes") + " SET applied_at = applied_at - interval '29 days'").constData());
    db().pruneChangesOlderThan(std::chrono::seconds(0));
    EXPECT_EQ(db().commit(replayed, allowAll).status, CommitResult::Status::AlreadyApplied);

    admin().exec(QByteArray("UPDATE " + table("applied_writes") + " SET applied_at = applied_at - interval '2 days'").constData());
    db().pruneChangesOlderThan(std::chrono::seconds(0));
    EXPECT_EQ(db().commit(replayed, allowAll).status, CommitResult::Status::Applied);
}

// A database written by the device-direct engine, or by an earlier server, keeps its documents and its log.
TEST(DocumentDatabaseUpgrade, KeepsTheDocumentsOfAnOlderLayout)
{
    if (pgtest::serverUrl().isEmpty())
        GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
    pgtest::TestSchema schema(QStringLiteral("old"));
    const QByteArray s = schema.name().toUtf8();
    schema.admin().execScript("CREATE TABLE " + s + ".documents (path text PRIMARY KEY, collection text NOT NULL,"
                              " doc_id text NOT NULL, revision bigint NOT NULL, data jsonb);"
                              "CREATE TABLE " + s + ".changes (seq bigserial PRIMARY KEY, path text NOT NULL);"
                              "CREATE TABLE " + s + ".applied_writes (id text PRIMARY KEY);"
                              "INSERT INTO " + s + ".documents VALUES ('menu/a', 'menu', 'a', 4, '{\"price\": 3.0}');"
                              "INSERT INTO " + s + ".documents VALUES ('menu/b', 'menu', 'b', 1,"
                              " '{\"$map\": {\"$x\": 1, \"kind\": \"main\", \"at\": {\"$time\": 5}}}');"
                              "INSERT INTO " + s + ".documents VALUES ('menu/c', 'menu', 'c', 1, '{\"kind\": \"dessert\"}');"
                              "INSERT INTO " + s + ".changes(path) VALUES ('menu/a');"
                              "INSERT INTO " + s + ".applied_writes VALUES ('old-id');"
                              // An earlier version of a function, answering other columns.
                              "CREATE FUNCTION " + s + ".read_documents(paths jsonb, commit_id text)"
                              " RETURNS TABLE (path text) LANGUAGE sql AS 'SELECT NULL::text';");
    Worker worker(schema.name());
    worker.database.ensureSchema();
    worker.database.ensureSchema();

    server::DocumentDatabase &db = worker.database;
    EXPECT_EQ(db.read({QStringLiteral("menu/a")}).value(0).data, (Map{{QStringLiteral("price"), 3.0}}));
    EXPECT_EQ(db.read({QStringLiteral("menu/a")}).value(0).revision, 4);
    EXPECT_EQ(db.lastSequence(), 1);
    const auto replay = server::CommitRequest{QStringLiteral("old-id"), {set(QStringLiteral("menu/a"), {})}, {}};
    EXPECT_EQ(db.commit(replay, [](const auto &) {}).status, CommitResult::Status::AlreadyApplied);
    const auto next = server::CommitRequest{QStringLiteral("new-id"), {update(QStringLiteral("menu/a"), {{QStringLiteral("price"), Value::increment(1.5)}})}, {}};
    const CommitResult result = db.commit(next, [](const auto &) {});
    ASSERT_EQ(result.status, CommitResult::Status::Applied);
    EXPECT_EQ(result.sequence, 2);
    EXPECT_EQ(result.documents.value(0).revision, 5);
    EXPECT_EQ(db.read({QStringLiteral("menu/a")}).value(0).data, (Map{{QStringLiteral("price"), 4.5}}));
    EXPECT_EQ(pathsOf(db.changesSince(0, 10).changes), (QStringList{QStringLiteral("menu/a"), QStringLiteral("menu/a")}));
    // Older rows are found by narrowed queries, wrapped ones included.
    const auto mains = db.query(Query{QStringLiteral("menu")}.where("kind", FilterOp::Equal, "main"));
    EXPECT_EQ(pathsOf(mains), QStringList{QStringLiteral("menu/b")});
    EXPECT_EQ(mains.value(0).data, (Map{{"$x", 1}, {"kind", "main"}, {"at", Value(docdb::Timestamp{5})}}));
}

namespace {

// Print jobs as the devices write them, `count` of them straight into the table: each
// carries two line ids, a status (one in a hundred pending) and its server time.
void seedPrintJobs(docdb::PgConnection &admin, const QByteArray &table, int count)
{
    testsupport::BulkRows rows(admin);
    rows.insert(1, count,
                QByteArray("INSERT INTO " + table + " (path, collection, doc_id, revision, data, fields)"
                           " SELECT 'jobs/j' || g, 'jobs', 'j' || g, 1, d, jsonb_build_object('status', d -> 'status')"
                           " FROM generate_series($1::int, $2::int) g,"
                           " LATERAL (SELECT jsonb_build_object('sourceLineIds', jsonb_build_array('line-' || g || '-a',"
                           "  'line-' || g || '-b'), 'status', CASE WHEN g % 100 = 0 THEN 'pending' ELSE 'printed' END,"
                           "  'updatedAtServer', jsonb_build_object('$time', g * 1000), 'payload', repeat('x', 2000)) d) j")
                    .constData());
    rows.exec(QByteArray("ANALYZE " + table).constData());
}

// A year of reservations, each booked for a time of its own.
void seedReservations(docdb::PgConnection &admin, const QByteArray &table, int count)
{
    testsupport::BulkRows rows(admin);
    rows.insert(1, count,
                QByteArray("INSERT INTO " + table + " (path, collection, doc_id, revision, data, fields)"
                           " SELECT 'reservations/r' || g, 'reservations', 'r' || g, 1, jsonb_build_object("
                           "  'reservedAt', jsonb_build_object('$time', g * 1000), 'guests', 2), '{}'::jsonb"
                           " FROM generate_series($1::int, $2::int) g")
                    .constData());
    rows.exec(QByteArray("ANALYZE " + table).constData());
}

// `count` documents of `collection`, one a minute from the first of January: `data` builds each
// (SQL over g, its number, and `at`, its minute as a local time in text), `fields` the row's
// plain fields (SQL over d, the document).
void seedMinutes(docdb::PgConnection &admin, const QByteArray &table, const QByteArray &collection, int count,
                 const QByteArray &data, const QByteArray &fields)
{
    testsupport::BulkRows(admin).insert(
        1, count,
        QByteArray("INSERT INTO " + table + " (path, collection, doc_id, revision, data, fields)"
                   " SELECT '" + collection + "/x' || g, '" + collection + "', 'x' || g, 1, d, " + fields
                   + " FROM generate_series($1::int, $2::int) g,"
                   " LATERAL (SELECT to_char(timestamp '2026-01-01' + g * interval '1 minute',"
                   "  'YYYY-MM-DD\"T\"HH24:MI:SS') AS at) t, LATERAL (SELECT " + data + " AS d) j")
            .constData());
}

// Rows written as they stand (`values` of path, collection, doc_id, revision, data, fields), $1
// being the tagged form of `text`, which holds U+0000; then the table's statistics.
void seedOddRows(docdb::PgConnection &admin, const QByteArray &table, const QByteArray &values, const QByteArray &text)
{
    const QByteArray tagged = "{\"$text\": \"" + text.toBase64() + "\"}";
    admin.exec(QByteArray("INSERT INTO " + table + " (path, collection, doc_id, revision, data, fields) VALUES " + values)
                   .constData(),
               {tagged});
    testsupport::BulkRows(admin).exec(QByteArray("ANALYZE " + table).constData());
}

// Closed sessions as the order store writes them, one closed a minute (closedAt a local time as
// text); and an open one (closedAt null), one whose closedAt is not text, one whose text holds
// U+0000 (stored tagged).
void seedClosedSessions(docdb::PgConnection &admin, const QByteArray &table, int count)
{
    seedMinutes(admin, table, "sessions", count,
                "jsonb_build_object('isClosed', true, 'closedAt', at, 'lines', repeat('x', 2000))",
                "jsonb_build_object('isClosed', true)");
    seedOddRows(admin, table,
                "('sessions/open', 'sessions', 'open', 1, '{\"isClosed\": true, \"closedAt\": null}', '{\"isClosed\": true}'),"
                " ('sessions/number', 'sessions', 'number', 1, '{\"isClosed\": true, \"closedAt\": 5}',"
                "  '{\"isClosed\": true, \"closedAt\": 5}'),"
                " ('sessions/tagged', 'sessions', 'tagged', 1, jsonb_build_object('isClosed', true, 'closedAt', $1::jsonb),"
                "  '{\"isClosed\": true}')",
                QByteArray("2026-01-03T02:00\0z", 18));
}

// An account's movements, one a minute (createdAt a local time as text, amount 10, one in three
// a credit, the others ticket debits); and one whose createdAt is a number, one whose text holds
// U+0000 (stored tagged).
void seedMovements(docdb::PgConnection &admin, const QByteArray &table, int count)
{
    seedMinutes(admin, table, "movements", count,
                "jsonb_build_object('createdAt', at, 'amount', 10, 'type', CASE WHEN g % 3 = 0 THEN 'credit' ELSE"
                " 'debit' END, 'ticketId', CASE WHEN g % 3 = 0 THEN '' ELSE 't' || g END, 'note', repeat('x', 500))",
                "(SELECT jsonb_object_agg(key, value) FROM jsonb_each(d) WHERE key <> 'note')");
    seedOddRows(admin, table,
                "('movements/number', 'movements', 'number', 1, '{\"createdAt\": 5, \"amount\": 1}',"
                "  '{\"createdAt\": 5, \"amount\": 1}'),"
                " ('movements/tagged', 'movements', 'tagged', 1, jsonb_build_object('createdAt', $1::jsonb,"
                "  'amount', 1, 'type', 'debit', 'ticketId', 't0'), '{\"amount\": 1, \"type\": \"debit\", \"ticketId\": \"t0\"}')",
                QByteArray("2027-01-01T00:00\0z", 18));
}

} // namespace

// The duplicate check of "Envoyer" and the changes a device follows are answered from the
// indexes: PostgreSQL sends the rows answered, not every job of the collection.
TEST_F(DocumentDatabaseTest, NarrowedQueriesReadOnlyTheRowsTheyAnswer)
{
    constexpr int jobs = 3000;
    seedPrintJobs(admin(), table("documents"), jobs);
    seedReservations(admin(), table("documents"), jobs);
    seedClosedSessions(admin(), table("documents"), jobs);
    seedMovements(admin(), table("documents"), jobs);
    const Query all{QStringLiteral("jobs")};
    struct Case {
        const char *name;
        Query query;
        qsizetype answered;
        qint64 rowsNarrowed;
        qint64 documentsRead;
        const char *index; // the statement's plan goes through it
    };
    const QList<Case> cases = {
        {"array-contains", all.where("sourceLineIds", FilterOp::ArrayContains, "line-1500-b"), 1, 1, 1,
         "documents_by_array_elements"},
        {"changed within a window",
         all.where("updatedAtServer", FilterOp::GreaterOrEqual, docdb::Timestamp{2980 * 1000})
             .where("updatedAtServer", FilterOp::Less, docdb::Timestamp{2990 * 1000}),
         10, 10, 10, "documents_by_server_time"},
        {"equality, ordered and limited",
         all.where("status", FilterOp::Equal, "pending").orderedBy("updatedAtServer", true).limitedTo(5), 5, jobs / 100, 5,
         "documents_by_fields"},
        {"a day of reservations",
         Query{QStringLiteral("reservations")}
             .where("reservedAt", FilterOp::GreaterOrEqual, docdb::Timestamp{1000 * 1000})
             .where("reservedAt", FilterOp::Less, docdb::Timestamp{1020 * 1000}),
         20, 20, 20, "documents_by_reserved_at"},
        // The last 30 minutes of closed sessions (the tickets workspace reads its last 30 days),
        // the tagged text among them: the matcher judges it, the index finds the others.
        {"the last closed sessions",
         Query{QStringLiteral("sessions")}
             .where("isClosed", FilterOp::Equal, true)
             .where("closedAt", FilterOp::GreaterOrEqual, "2026-01-03T01:30:00"),
         32, 32, 32, "documents_by_closed_at"},
        // An account page's newest movements, through the creation times' index: the page,
        // and the two rows whose creation time PostgreSQL leaves to the matcher.
        {"the newest movements of an account",
         Query{QStringLiteral("movements")}.orderedBy("createdAt", true).limitedTo(50), 50, 52, 50,
         "documents_by_created_at"},
        // Not indexed, yet judged in SQL: only the fields read of each row are sent.
        {"range on another field", all.where("status", FilterOp::Greater, "pending").limitedTo(20), 20,
         jobs - jobs / 100, 20, nullptr},
        // A page of what a device follows: the page's rows, not every change since its time.
        {"a page of the changes since a time",
         all.where("updatedAtServer", FilterOp::GreaterOrEqual, docdb::Timestamp{2500 * 1000})
             .orderedBy("updatedAtServer")
             .limitedTo(50),
         50, 50, 50, "documents_by_server_time"},
    };
    for (const Case &c : cases) {
        const server::DocumentDatabase::QueryWork before = db().queryWork();
        const QList<server::StoredDocument> answer = db().query(c.query);
        const server::DocumentDatabase::QueryWork &after = db().queryWork();
        EXPECT_EQ(answer.size(), c.answered) << c.name;
        EXPECT_EQ(after.rowsNarrowed - before.rowsNarrowed, c.rowsNarrowed) << c.name;
        EXPECT_EQ(after.documentsRead - before.documentsRead, c.documentsRead) << c.name;
        if (!c.index)
            continue;
        const server::NarrowedQuery narrowed = server::narrowedQuery(
            '"' + schema->name().toUtf8() + '"', c.query, docdb::QueryMatcher(c.query).topLevelFields());
        const docdb::PgResult plan = worker->connection.exec(("EXPLAIN " + narrowed.sql).constData(), narrowed.params);
        QString planText;
        for (int i = 0; i < plan.rows(); ++i)
            planText += plan.text(i, 0) + QLatin1Char('\n');
        EXPECT_TRUE(planText.contains(QLatin1String(c.index))) << c.name << "\n" << planText.toStdString();
    }
    // The second time, the documents come from the cache: none is read or decoded again.
    const server::DocumentDatabase::QueryWork before = db().queryWork();
    EXPECT_EQ(db().query(cases[0].query).size(), 1);
    EXPECT_EQ(db().queryWork().documentsDecoded, before.documentsDecoded);
}

// A year of closed sessions beside other collections (most rows without a closing time):
// PostgreSQL reads the sessions of the range and the tagged one, not every closed session to
// look for closing times stored tagged. Counted as the rows its plan reads and then drops.
TEST_F(DocumentDatabaseTest, TheLastClosedSessionsOfAYearAreReadThroughTheIndexesAlone)
{
    // Enough for every other row to cost a scan; small enough to be written in seconds on a
    // loaded machine.
    constexpr int sessions = 10000;
    seedPrintJobs(admin(), table("documents"), 2 * sessions);
    seedClosedSessions(admin(), table("documents"), sessions);
    // The last 500 minutes of the sessions.
    const Query last = Query{QStringLiteral("sessions")}
                           .where("isClosed", FilterOp::Equal, true)
                           .where("closedAt", FilterOp::GreaterOrEqual, "2026-01-07T14:20:00");
    const server::DocumentDatabase::QueryWork before = db().queryWork();
    EXPECT_EQ(db().query(last).size(), 501); // and the tagged one, judged by the matcher
    EXPECT_EQ(db().queryWork().rowsNarrowed - before.rowsNarrowed, 502);

    const server::NarrowedQuery narrowed =
        server::narrowedQuery('"' + schema->name().toUtf8() + '"', last, docdb::QueryMatcher(last).topLevelFields());
    worker->connection.exec("SET max_parallel_workers_per_gather = 0");
    const docdb::PgResult plan =
        worker->connection.exec(("EXPLAIN (ANALYZE, FORMAT JSON) " + narrowed.sql).constData(), narrowed.params);
    qint64 dropped = 0;
    const std::function<void(const QJsonObject &)> count = [&](const QJsonObject &node) {
        for (const char *key : {"Rows Removed by Filter", "Rows Removed by Index Recheck"})
            dropped += qint64(node.value(QLatin1String(key)).toDouble());
        for (const QJsonValue &child : node.value(QLatin1String("Plans")).toArray())
            count(child.toObject());
    };
    const QByteArray planJson = plan.bytes(0, 0).toByteArray();
    count(QJsonDocument::fromJson(planJson).array().first().toObject().value(QLatin1String("Plan")).toObject());
    EXPECT_LE(dropped, 50) << planJson.toStdString();
}

// An account's totals: PostgreSQL counts and sums where it judges every filter as the matcher
// does, sending no row; otherwise the matcher judges the rows sent, to the same answer.
TEST_F(DocumentDatabaseTest, AggregatesAreSummedInPostgresWhereItJudgesTheirFilters)
{
    constexpr int movements = 3000;
    seedMovements(admin(), table("documents"), movements);
    const QString amount = QStringLiteral("amount");
    const QList<docdb::AggregateSum> sums{
        {"all", amount},
        {"credits", amount, {{"type", FilterOp::Equal, "credit"}}},
        {"tickets", amount, {{"type", FilterOp::Equal, "debit"}, {"ticketId", FilterOp::Greater, ""}}}};
    const Query every{QStringLiteral("movements")};
    const server::DocumentDatabase::QueryWork before = db().queryWork();
    const docdb::AggregateAnswer summed = db().aggregate(every, sums);
    EXPECT_EQ(db().queryWork().aggregatesSummed - before.aggregatesSummed, 1);
    EXPECT_EQ(db().queryWork().rowsNarrowed, before.rowsNarrowed);
    EXPECT_EQ(summed.count, movements + 2);
    EXPECT_DOUBLE_EQ(summed.sum("all"), movements * 10 + 2);
    EXPECT_DOUBLE_EQ(summed.sum("credits"), movements / 3 * 10);
    EXPECT_DOUBLE_EQ(summed.sum("tickets"), movements * 2 / 3 * 10 + 1);

    // A filter only the matcher judges: every row's fields are sent, the answer is the same.
    QList<docdb::AggregateSum> judged = sums;
    judged.append({"listed", amount, {{"ticketId", FilterOp::In, docdb::Array{"t1", "t2", "t0"}}}});
    const docdb::AggregateAnswer matched = db().aggregate(every, judged);
    EXPECT_EQ(db().queryWork().rowsNarrowed - before.rowsNarrowed, movements + 2);
    EXPECT_EQ(matched.count, summed.count);
    EXPECT_DOUBLE_EQ(matched.sum("tickets"), summed.sum("tickets"));
    EXPECT_DOUBLE_EQ(matched.sum("listed"), 21);
}
