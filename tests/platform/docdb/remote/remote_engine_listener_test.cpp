#include "platform/docdb/remote/remote_engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

using docdb::Map;
using docdb::QueryMatcher;
using docdb::QuerySnapshot;
using docdb::Write;
using docdb::remote::RemoteEngine;

namespace {

const QString kJobs = QStringLiteral("restaurants/r/print_jobs");

QString job(int n)
{
    return kJobs + QStringLiteral("/j%1").arg(n);
}

docdb::wire::WireDocument stored(int n, const QString &status, qint64 revision = 1)
{
    return {job(n), revision, Map{{QStringLiteral("status"), status}, {QStringLiteral("n"), n}}};
}

QStringList described(const QuerySnapshot &snapshot)
{
    QStringList out;
    for (const auto &doc : snapshot.docs)
        out.append(doc.path + QLatin1Char('=') + doc.data.value(QStringLiteral("status")).toString());
    out.sort();
    return out;
}

// The waiting ones among every job: what a query on the status answers, found without
// the cache's index of fields.
QStringList waitingAmong(const QuerySnapshot &all)
{
    QStringList out = described(all);
    out.removeIf([](const QString &entry) { return !entry.endsWith(QStringLiteral("=pending")); });
    return out;
}

// A listener's answers, after any change, are what the cache answers afresh.
class RemoteEngineListenerTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QHash<quint64, QuerySnapshot> m_heard;
    // For listeners of changes only: their snapshots applied one after the other.
    QHash<quint64, QMap<QString, Map>> m_applied;
    int m_events = 0;
    RemoteEngine m_engine{m_dir.filePath(QStringLiteral("cache.sqlite3")), [this](docdb::ListenerEvent event) {
                              ++m_events;
                              if (const auto *query = std::get_if<QuerySnapshot>(&event.payload)) {
                                  m_heard.insert(event.listenerId, *query);
                                  QMap<QString, Map> &applied = m_applied[event.listenerId];
                                  for (const auto &doc : query->changedDocs)
                                      applied.insert(doc.path, doc.data);
                                  for (const QString &path : query->leftPaths)
                                      applied.remove(path);
                              }
                          }};
    const QueryMatcher m_all{docdb::Query{kJobs}};
    const QueryMatcher m_waiting{
        docdb::Query{kJobs}.where(QStringLiteral("status"), docdb::FilterOp::Equal, QStringLiteral("pending"))};

    void expectListenersAgreeWithTheCache(const char *step)
    {
        SCOPED_TRACE(step);
        EXPECT_EQ(described(m_heard.value(1)), described(m_engine.query(m_all)));
        EXPECT_EQ(described(m_heard.value(2)), described(m_engine.query(m_waiting)));
        EXPECT_EQ(described(m_heard.value(2)), waitingAmong(m_engine.query(m_all)));
        // Listeners 3 and 4, where added, hear the changes of the same queries only.
        for (const auto &[id, matcher] : {std::pair{3, &m_all}, std::pair{4, &m_waiting}}) {
            if (!m_applied.contains(id))
                continue;
            QuerySnapshot rebuilt;
            for (auto it = m_applied.value(id).cbegin(); it != m_applied.value(id).cend(); ++it)
                rebuilt.docs.append(docdb::DocumentSnapshot{it.key(), true, it.value(), {}});
            EXPECT_EQ(described(rebuilt), described(m_engine.query(*matcher))) << "changes only, listener " << id;
            EXPECT_TRUE(m_heard.value(id).docs.isEmpty());
        }
    }
};

TEST_F(RemoteEngineListenerTest, AnswersFollowEveryKindOfChange)
{
    m_engine.storeFromServer({stored(1, "pending"), stored(2, "pending"), stored(3, "printed")}, true, 1);
    m_engine.addQueryListener(1, m_all);
    m_engine.addQueryListener(2, m_waiting);
    m_engine.addQueryListener(3, m_all, true);
    m_engine.addQueryListener(4, m_waiting, true);
    ASSERT_EQ(m_heard.value(1).docs.size(), 3);
    expectListenersAgreeWithTheCache("first answers");

    const struct Step {
        const char *name;
        std::function<void(RemoteEngine &)> change;
    } steps[] = {
        {"changed on the server", [](RemoteEngine &e) { e.storeFromServer({stored(1, "printed", 2)}, true, 2); }},
        {"deleted on the server", [](RemoteEngine &e) { e.storeFromServer({{job(3), 3, std::nullopt}}, true, 3); }},
        {"new on the server", [](RemoteEngine &e) { e.storeFromServer({stored(4, "pending")}, true, 4); }},
        {"a write shown",
         [](RemoteEngine &e) {
             e.showPending(QStringLiteral("c1"), {Write{Write::Kind::Set, job(2), Map{{QStringLiteral("status"), QStringLiteral("claimed")}}}});
         }},
        {"the write withdrawn", [](RemoteEngine &e) { e.withdrawPending(QStringLiteral("c1")); }},
        {"a write settled",
         [](RemoteEngine &e) {
             e.showPending(QStringLiteral("c2"), {Write{Write::Kind::Set, job(4), Map{{QStringLiteral("status"), QStringLiteral("claimed")}}}});
             e.settlePending(QStringLiteral("c2"), {stored(4, "claimed", 5)}, 5);
         }},
        {"a write queued offline",
         [](RemoteEngine &e) {
             e.setOnline(false);
             e.enqueue(QStringLiteral("c3"), {Write{Write::Kind::Set, job(2), Map{{QStringLiteral("status"), QStringLiteral("failed")}}}});
         }},
        {"back online with a change", [](RemoteEngine &e) { e.storeFromServer({stored(5, "pending")}, true, 6); }},
    };
    for (const Step &step : steps) {
        step.change(m_engine);
        expectListenersAgreeWithTheCache(step.name);
    }
    EXPECT_EQ(described(m_heard.value(2)), (QStringList{job(5) + QStringLiteral("=pending")}));
}

TEST_F(RemoteEngineListenerTest, TheSameRevisionAgainIsNotHeardButStillReplacesTheDevicesOwnView)
{
    m_engine.storeFromServer({stored(1, "pending"), stored(2, "pending")}, true, 1);
    m_engine.addQueryListener(1, m_all);
    m_engine.addQueryListener(2, m_waiting);

    // Every job read again, none changed (a retry pass): nothing to hear.
    const int before = m_events;
    m_engine.storeFromServer({stored(1, "pending"), stored(2, "pending")}, true, 2);
    EXPECT_EQ(m_events, before);

    // A write queued offline and then refused: the server's revision, the same as before,
    // must still replace the device's view of it.
    m_engine.setOnline(false);
    m_engine.enqueue(QStringLiteral("c1"), {Write{Write::Kind::Set, job(2), Map{{QStringLiteral("status"), QStringLiteral("failed")}}}});
    ASSERT_EQ(m_engine.pending().size(), 1);
    m_engine.dequeue(m_engine.pending().first());
    m_engine.storeFromServer({stored(2, "pending")}, true, 3);
    expectListenersAgreeWithTheCache("after the refused write");
    EXPECT_EQ(described(m_heard.value(2)), (QStringList{job(1) + QStringLiteral("=pending"), job(2) + QStringLiteral("=pending")}));
}

// A listener of changes only keeps no document and judges only the changed ones: the cost of
// a change does not grow with the answer.
TEST_F(RemoteEngineListenerTest, AChangesOnlyListenerJudgesTheChangedDocumentAlone)
{
    QList<docdb::wire::WireDocument> many;
    for (int n = 0; n < 2000; ++n)
        many.append(stored(n, "printed"));
    m_engine.storeFromServer(many, true, 1);
    m_engine.addQueryListener(3, m_all, true);
    ASSERT_EQ(m_applied.value(3).size(), 2000);
    EXPECT_EQ(m_engine.documentsHeld(), 0);

    const struct {
        const char *name;
        std::function<void(RemoteEngine &)> change;
        qsizetype changed;
        qsizetype left;
    } steps[] = {
        {"changed", [](RemoteEngine &e) { e.storeFromServer({stored(7, "pending", 2)}, true, 2); }, 1, 0},
        {"deleted", [](RemoteEngine &e) { e.storeFromServer({{job(8), 3, std::nullopt}}, true, 3); }, 0, 1},
        {"shown", [](RemoteEngine &e) {
             e.showPending(QStringLiteral("c1"), {Write{Write::Kind::Set, job(9), Map{{QStringLiteral("status"), QStringLiteral("claimed")}}}});
         }, 1, 0},
    };
    for (const auto &step : steps) {
        const qint64 judged = m_engine.documentsJudged();
        step.change(m_engine);
        SCOPED_TRACE(step.name);
        EXPECT_EQ(m_heard.value(3).changedDocs.size(), step.changed);
        EXPECT_EQ(m_heard.value(3).leftPaths.size(), step.left);
        EXPECT_LE(m_engine.documentsJudged() - judged, 1);
        EXPECT_EQ(m_engine.documentsHeld(), 0);
    }
    EXPECT_TRUE(m_heard.value(3).metadata.hasPendingWrites);
    EXPECT_EQ(m_applied.value(3).size(), 1999);

    // A whole listener beside it judges and keeps the whole answer at each change.
    m_engine.addQueryListener(1, m_all);
    const qint64 judged = m_engine.documentsJudged();
    m_engine.storeFromServer({stored(10, "pending", 4)}, true, 4);
    EXPECT_GE(m_engine.documentsJudged() - judged, 1999);
    EXPECT_EQ(m_engine.documentsHeld(), 1998);
}

// A listener added with the answer it follows hears that answer's documents as they were
// stored, rather than reading back and decoding the thousands just written to the file; a
// document pushed anew or written by the device since the answer is taken as the cache holds it.
TEST_F(RemoteEngineListenerTest, AListenerAddedWithItsAnswerReadsBackOnlyWhatChangedSince)
{
    QList<docdb::wire::WireDocument> answer;
    for (int n = 0; n < 2000; ++n)
        answer.append(stored(n, n % 100 == 0 ? QStringLiteral("pending") : QStringLiteral("printed")));
    m_engine.storeFromServer(answer, true, 1);
    m_engine.storeFromServer({stored(5, "pending", 2), stored(100, "printed", 2)}, true, 2);
    m_engine.showPending(QStringLiteral("c1"), {Write{Write::Kind::Set, job(6), Map{{QStringLiteral("status"), QStringLiteral("pending")}}}});

    const qint64 decoded = m_engine.cacheDocumentsDecoded();
    m_engine.addQueryListener(1, m_all, false, answer);
    m_engine.addQueryListener(2, m_waiting, false, answer);
    m_engine.addQueryListener(3, m_all, true, answer);
    m_engine.addQueryListener(4, m_waiting, true, answer);
    // Jobs 5 and 100 (newer than the answer) once per listener at most; job 6 is the device's.
    EXPECT_LE(m_engine.cacheDocumentsDecoded() - decoded, 8);
    expectListenersAgreeWithTheCache("added with the answer");
    EXPECT_TRUE(described(m_heard.value(2)).contains(job(5) + QStringLiteral("=pending")));
    EXPECT_TRUE(described(m_heard.value(2)).contains(job(6) + QStringLiteral("=pending")));
    EXPECT_FALSE(described(m_heard.value(2)).contains(job(100) + QStringLiteral("=pending")));
    EXPECT_EQ(m_heard.value(1).docs.size(), 2000);
}

// A read answered just before another device's change can reach the device after the push
// of that change: it must not bring the older version back.
TEST_F(RemoteEngineListenerTest, AReadAnsweredBeforeAChangeAlreadyStoredLeavesTheNewerVersion)
{
    m_engine.storeFromServer({stored(1, "pending")}, true, 1);
    m_engine.addQueryListener(1, m_all);
    m_engine.addQueryListener(2, m_waiting);
    m_engine.storeFromServer({stored(1, "printed", 2)}, true, 7);
    m_engine.storeFromServer({stored(1, "pending", 1)}, true, std::nullopt);
    expectListenersAgreeWithTheCache("after the late read");
    EXPECT_EQ(described(m_heard.value(1)), (QStringList{job(1) + QStringLiteral("=printed")}));
}

// A listen's answer of thousands of documents (a month of closed sessions) is stored; what the
// answer left out is found without reading the answer back from the file.
TEST_F(RemoteEngineListenerTest, WhatAnAnswerLeftOutIsFoundWithoutReadingTheAnswerBack)
{
    // Known from earlier reads: one still waiting that the server no longer answers, one printed.
    m_engine.storeFromServer({stored(5000, "pending"), stored(5001, "printed")}, true, 1);
    QList<docdb::wire::WireDocument> answer;
    QSet<QString> answered;
    for (int n = 0; n < 3000; ++n) {
        answer.append(stored(n, "pending"));
        answered.insert(job(n));
    }
    m_engine.storeFromServer(answer, true, 2);
    const qint64 decodedBefore = m_engine.cacheDocumentsDecoded();

    EXPECT_EQ(m_engine.leftOut(m_waiting, answered), QStringList{job(5000)});
    EXPECT_LE(m_engine.cacheDocumentsDecoded() - decodedBefore, 1);
    // With a limit, the order decides: the one left out sorts within it only if the server erred.
    const QueryMatcher firstThree{docdb::Query{kJobs}
                                      .where(QStringLiteral("status"), docdb::FilterOp::Equal, QStringLiteral("pending"))
                                      .orderedBy(QStringLiteral("n"))
                                      .limitedTo(3)};
    EXPECT_EQ(m_engine.leftOut(firstThree, {job(0), job(1), job(2)}), QStringList());

    // A change pushed between the answer and the listener's start: the newer version is heard.
    m_engine.storeFromServer({{job(7), 2, Map{{QStringLiteral("status"), QStringLiteral("pending")}, {QStringLiteral("n"), 70}}}},
                             true, 3);
    m_engine.addQueryListener(2, m_waiting);
    const QuerySnapshot heard = m_heard.value(2);
    ASSERT_EQ(heard.docs.size(), 3001);
    for (const auto &doc : heard.docs) {
        if (doc.path == job(7)) {
            EXPECT_EQ(doc.data.value(QStringLiteral("n")).toInteger(), 70);
        }
    }
    EXPECT_EQ(described(heard), waitingAmong(m_engine.query(m_all)));
}

// A cache file an earlier version wrote holds no index of its documents' fields: it is
// indexed once opened, and queries on a field answer every document they match.
TEST(RemoteEngineCacheFile, ACacheWrittenWithoutItsIndexIsIndexedWhenOpened)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cache.sqlite3"));
    const auto nothing = [](docdb::ListenerEvent) {};
    {
        RemoteEngine engine(file, nothing);
        engine.storeFromServer({stored(1, "pending"), stored(2, "printed"), stored(3, "pending")}, true, 1);
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "DROP INDEX documents_unindexed; DROP TABLE field_index;"
                           " ALTER TABLE documents DROP COLUMN index_keys",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    RemoteEngine reopened(file, nothing);
    const QueryMatcher waiting{
        docdb::Query{kJobs}.where(QStringLiteral("status"), docdb::FilterOp::Equal, QStringLiteral("pending"))};
    EXPECT_EQ(described(reopened.query(waiting)),
              (QStringList{job(1) + QStringLiteral("=pending"), job(3) + QStringLiteral("=pending")}));
    reopened.storeFromServer({stored(3, "printed", 2)}, true, 2);
    EXPECT_EQ(described(reopened.query(waiting)), (QStringList{job(1) + QStringLiteral("=pending")}));
}

} // namespace
