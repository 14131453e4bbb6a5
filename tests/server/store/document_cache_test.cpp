// Commits planned from the documents the server saw last, without reading them first: a
// change made elsewhere in between sends them back to reading, never to a wrong write.
#include "store_fixture.h"

#include "server/store/document_cache.h"

#include "platform/docdb/postgres/json_value_codec.h"

using namespace storetest;
using docdb::Map;
using docdb::Value;
using server::CommitResult;
using server::DocumentCache;
using server::StoredRow;

namespace {

const QString cachedOrder = QStringLiteral("orders/o1");

// What another server's commit does to the row, out of reach of this server's cache.
void changeElsewhere(docdb::PgConnection &admin, const QByteArray &table, const QString &path, const Map &data)
{
    // A missing row is inserted at revision 1; an existing one gets excluded.revision, which is 1,
    // added to its own, so 1 becomes 2. The statement skips the commit function, so this server's
    // cache is not told. The collection and doc_id are fillers, as the tests here look the row up
    // by path alone.
    admin.exec(QByteArray("INSERT INTO " + table + " (path, collection, doc_id, revision, data) VALUES ($1, 'x', 'x', 1, $2::jsonb)"
                          " ON CONFLICT (path) DO UPDATE SET revision = excluded.revision + " + table
                          + ".revision, data = excluded.data")
                   .constData(),
               {path.toUtf8(), docdb::JsonValueCodec::encode(data)});
}

// Each case starts from a cache holding revision 1 while the row already stands at revision 2.
struct StaleCase {
    const char *name;
    // Without a value the commit is sent with no precondition and must succeed on whatever is
    // stored.
    std::optional<qint64> readRevision; // the caller's precondition, if any
    CommitResult::Status expected;
};

class CommitOverAStaleEntry : public DocumentDatabaseTest, public ::testing::WithParamInterface<StaleCase> {};

} // namespace

TEST_P(CommitOverAStaleEntry, CommitsOnWhatIsStoredNow)
{
    // The first commit leaves revision 1 with n = 1 known to this server; the change elsewhere
    // then stores revision 2 with n = 10.
    const StaleCase &c = GetParam();
    ASSERT_EQ(commit({set(cachedOrder, {{QStringLiteral("n"), 1}})}).status, CommitResult::Status::Applied);
    const Map elsewhere{{QStringLiteral("n"), 10}, {QStringLiteral("by"), QStringLiteral("other server")}};
    changeElsewhere(admin(), table("documents"), cachedOrder, elsewhere);

    // The list stays empty for the plain case, which is different from requiring revision 0, a
    // document that reads as missing.
    QList<docdb::ReadVersion> preconditions;
    if (c.readRevision)
        preconditions.append({cachedOrder, *c.readRevision});
    // The database's own clock is read before and after, since the commit's time must come from
    // there and not from this machine.
    const qint64 earliest = databaseClock(admin());
    const CommitResult result = commit({update(cachedOrder, {{QStringLiteral("n"), Value::increment(qint64(1))},
                                                     {QStringLiteral("at"), Value::serverTimestamp()}})},
                                       preconditions);
    const qint64 latest = databaseClock(admin());

    ASSERT_EQ(result.status, c.expected);
    // The conflict must hand back the row as stored now, at revision 2, and not the cached copy at
    // revision 1.
    if (c.expected == CommitResult::Status::Conflict) {
        ASSERT_EQ(result.documents.size(), 1);
        EXPECT_EQ(result.documents[0].revision, 2);
        EXPECT_EQ(result.documents[0].data, elsewhere);
        EXPECT_EQ(get(cachedOrder).data, elsewhere);
        return;
    }
    // The increment has to count from the stored 10, giving 11; planned from the cached 1 it would
    // give 2 and lose the "by" field.
    const Map expected{{QStringLiteral("n"), 11},
                       {QStringLiteral("by"), QStringLiteral("other server")},
                       {QStringLiteral("at"), result.serverTime}};
    EXPECT_GE(result.serverTime.micros, earliest);
    EXPECT_LE(result.serverTime.micros, latest);
    // Revision 1 was the first commit, 2 the change elsewhere, 3 this one.
    EXPECT_EQ(result.documents.value(0).revision, 3);
    EXPECT_EQ(result.documents.value(0).data, expected);
    EXPECT_EQ(get(cachedOrder).revision, 3);
    EXPECT_EQ(get(cachedOrder).data, expected);
}

// Revision 2 is newer than the cached one and still holds, so a precondition has to be judged by
// the row and not by the cache. Revision 1 agrees with the cache but not with the row, and
// conflicts.
INSTANTIATE_TEST_SUITE_P(Cases, CommitOverAStaleEntry,
                         ::testing::Values(StaleCase{"plain", std::nullopt, CommitResult::Status::Applied},
                                           StaleCase{"readTheOtherChange", 2, CommitResult::Status::Applied},
                                           StaleCase{"readBeforeIt", 1, CommitResult::Status::Conflict}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentDatabaseTest, ACreationMeetsTheSameDocumentCreatedElsewhere)
{
    // Read missing, then created by another server: a merge keeps what the other wrote.
    ASSERT_FALSE(get(cachedOrder).data.has_value());
    changeElsewhere(admin(), table("documents"), cachedOrder, {{QStringLiteral("a"), 1}});
    // A plan made as if the document were missing would store only "b"; the merge must be planned
    // again over the row holding "a".
    const CommitResult result = commit({merge(cachedOrder, {{QStringLiteral("b"), 2}})});
    ASSERT_EQ(result.status, CommitResult::Status::Applied);
    const Map expected{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    EXPECT_EQ(result.documents.value(0).data, expected);
    EXPECT_EQ(get(cachedOrder).data, expected);
    // The insert elsewhere made revision 1 and the merge revision 2.
    EXPECT_EQ(get(cachedOrder).revision, 2);
}

// Follows one document through a commit here, a change elsewhere, a deletion here and a creation
// elsewhere, reading after each step.
TEST_F(DocumentDatabaseTest, AReadTakesTheCachedDataOnlyAtTheStoredRevision)
{
    const Map mine{{QStringLiteral("v"), QStringLiteral("mine")}};
    ASSERT_EQ(commit({set(cachedOrder, mine)}).status, CommitResult::Status::Applied);
    EXPECT_EQ(get(cachedOrder).data, mine);
    const Map theirs{{QStringLiteral("v"), QStringLiteral("theirs")}};
    changeElsewhere(admin(), table("documents"), cachedOrder, theirs);
    EXPECT_EQ(get(cachedOrder).revision, 2);
    EXPECT_EQ(get(cachedOrder).data, theirs);
    ASSERT_EQ(commit({remove(cachedOrder)}).status, CommitResult::Status::Applied);
    // A deleted document reads as revision 0, although its row goes on counting: the deletion was
    // revision 3.
    EXPECT_EQ(get(cachedOrder).revision, 0);
    EXPECT_FALSE(get(cachedOrder).data.has_value());
    // Made again elsewhere after the deletion.
    changeElsewhere(admin(), table("documents"), cachedOrder, mine);
    // The count goes on from the deletion's 3 to 4, so the new document cannot be mistaken for an
    // earlier state of the same path.
    EXPECT_EQ(get(cachedOrder).revision, 4);
    EXPECT_EQ(get(cachedOrder).data, mine);
}

TEST_F(DocumentDatabaseTest, WorkersShareWhatEachCommitted)
{
    // Planned by a second worker from the first one's commit: sequences and revisions follow on.
    auto other = newWorker();
    const CommitResult first = commit({set(cachedOrder, {{QStringLiteral("n"), 1}})});
    // The second worker requires revision 1, which it never read itself; the first worker's commit
    // produced it.
    const CommitResult second = other->database.commit(
        request({update(cachedOrder, {{QStringLiteral("n"), Value::increment(qint64(1))}})}, {{cachedOrder, 1}}), allowAll);
    ASSERT_EQ(second.status, CommitResult::Status::Applied);
    EXPECT_EQ(second.sequence, first.sequence + 1);
    EXPECT_EQ(get(cachedOrder).revision, 2);
    EXPECT_EQ(get(cachedOrder).data, (Map{{QStringLiteral("n"), 2}}));
}

TEST(DocumentCacheBounds, StaysWithinItsCapacityDroppingTheLeastRecentlyUsed)
{
    // 200 entries given as 1000 bytes each come to about 200,000, well over the 65,536 allowed, so
    // entries must be dropped along the way.
    constexpr qsizetype capacity = 64 * 1024;
    DocumentCache cache(capacity);
    const StoredRow row{1, Map{{QStringLiteral("v"), 1}}};
    cache.store(QStringLiteral("docs/kept"), row, 1000);
    for (int i = 0; i < 200; ++i) {
        cache.store(QStringLiteral("docs/%1").arg(i), row, 1000);
        ASSERT_LE(cache.usedBytes(), capacity);
        // The lookup is also what keeps the entry: it counts as a use in each round, so others
        // become the least recently used.
        ASSERT_TRUE(cache.find(QStringLiteral("docs/kept"))) << "a document in use was dropped at " << i;
    }
    EXPECT_GT(cache.size(), 5);
    // Nothing looked this one up after it was stored, so it went early, while the last one stored
    // is still there.
    EXPECT_FALSE(cache.find(QStringLiteral("docs/0")));
    EXPECT_TRUE(cache.find(QStringLiteral("docs/199")));

    // One document too large for its share is not kept, and pushes nothing out.
    const qsizetype before = cache.size();
    // The size passed in decides, not the row itself: this is the same small row, given as large
    // as the whole cache.
    cache.store(QStringLiteral("docs/huge"), row, capacity);
    EXPECT_FALSE(cache.find(QStringLiteral("docs/huge")));
    EXPECT_EQ(cache.size(), before);
}

TEST(DocumentCacheBounds, AnOlderRevisionNeverReplacesANewerOne)
{
    DocumentCache cache(1024 * 1024);
    const QString path = QStringLiteral("docs/a");
    cache.store(path, StoredRow{3, Map{{QStringLiteral("v"), 3}}}, 10);
    // A late store of revision 2 must not undo revision 3, or later commits would be planned from
    // old data.
    cache.store(path, StoredRow{2, Map{{QStringLiteral("v"), 2}}}, 10);
    EXPECT_EQ(cache.find(path)->revision, 3);
    // A deletion is kept as an entry with a revision and no data, and replaces older data like any
    // newer revision.
    cache.store(path, StoredRow{4, std::nullopt}, 0);
    EXPECT_EQ(cache.find(path)->revision, 4);
    EXPECT_FALSE(cache.find(path)->data.has_value());
    // The log names a revision: only an older copy goes.
    cache.forgetOlderThan(path, 4);
    // The copy at revision 4 is not older than 4, so it stays; naming 5 drops it.
    EXPECT_TRUE(cache.find(path));
    cache.forgetOlderThan(path, 5);
    EXPECT_FALSE(cache.find(path));
    // Dropping an entry must give back all the bytes counted for it, or the cache would slowly
    // fill with nothing.
    EXPECT_EQ(cache.usedBytes(), 0);
    cache.store(path, StoredRow{5, Map{{QStringLiteral("v"), 5}}}, 10);
    // Unlike forgetOlderThan, this names no revision and drops the entry at 5 as it is.
    cache.forget(path);
    EXPECT_FALSE(cache.find(path));
    EXPECT_EQ(cache.usedBytes(), 0);
}
