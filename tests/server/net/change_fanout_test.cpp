// The change fan-out in this process over a real PostgreSQL: what it reads of the documents,
// and the rule cache it keeps current from the log.
#include "server_test_database.h"

#include "server/net/access_policy.h"
#include "server/net/change_fanout.h"
#include "server/net/database_worker_pool.h"
#include "server/net/listener_registry.h"
#include "tests/server/store/store_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using server::net::ChangeFanout;
using server::net::DatabaseWorkerPool;
using servertest::waitUntil;

namespace {

const QString staffRecord = QStringLiteral("restaurants/r1/staff/ana");

// Everything allowed; member records are what access depends on.
class MemberRecordPolicy final : public server::net::AccessPolicy {
public:
    bool allowsRead(const std::optional<server::rules::Caller> &, const server::StoredDocument &,
                    server::rules::RuleLookup &) const override
    {
        return true;
    }
    bool allowsQuery(const std::optional<server::rules::Caller> &, const docdb::Query &,
                     server::rules::RuleLookup &) const override
    {
        return true;
    }
    bool allowsQueryDocument(const std::optional<server::rules::Caller> &, const docdb::Query &,
                             const server::StoredDocument &, server::rules::RuleLookup &) const override
    {
        return true;
    }
    bool allowsWrite(const std::optional<server::rules::Caller> &, const server::PlannedWrite &,
                     server::rules::RuleLookup &) const override
    {
        return true;
    }
    bool affectsAccess(const QString &path) const override { return path.contains(QStringLiteral("/staff/")); }
};

docdb::Map memberActive(bool on)
{
    return docdb::Map{{QStringLiteral("active"), docdb::Value(on)}};
}

class ChangeFanoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (pgtest::serverUrl().isEmpty())
            GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
        m_schema.emplace(QStringLiteral("fanout"));
        // This process's commits go through the same shared document cache as the fan-out's workers.
        m_writer = std::make_unique<storetest::Worker>(m_schema->name());
        m_writer->database.ensureSchema();
        m_pool = std::make_unique<DatabaseWorkerPool>(pgtest::serverUrl(), m_schema->name(),
                                                      m_schema->name() + QStringLiteral("_auth"), 2);
        m_fanout = std::make_unique<ChangeFanout>(*m_pool, m_policy, m_listeners, m_writer->database.lastSequence());
    }
    void TearDown() override
    {
        // The pool first: its jobs use the fan-out's rule cache.
        m_pool.reset();
        m_fanout.reset();
    }

    qint64 commit(const docdb::Write &write)
    {
        return m_writer->database.commit(storetest::request({write}), storetest::allowAll).sequence;
    }
    // As another server would: the row and the log, never in this process's cache.
    qint64 writeElsewhere(const QString &path, const QByteArray &json)
    {
        docdb::PgConnection &admin = m_schema->admin();
        const QByteArray s = m_schema->name().toUtf8();
        admin.exec(QByteArray("INSERT INTO " + s + ".documents (path, collection, doc_id, revision, data)"
                              " VALUES ($1, left($1, length($1) - strpos(reverse($1), '/')), 'x', 1, $2::jsonb)"
                              " ON CONFLICT (path) DO UPDATE SET revision = " + s + ".documents.revision + 1,"
                              " data = excluded.data")
                       .constData(),
                   {path.toUtf8(), json});
        return admin.exec(QByteArray("INSERT INTO " + s + ".changes (path) VALUES ($1) RETURNING seq").constData(),
                          {path.toUtf8()})
            .int64(0, 0);
    }
    bool fannedOutTo(qint64 sequence)
    {
        m_fanout->ring();
        return waitUntil([&] { return m_fanout->lastSequence() >= sequence; });
    }
    std::optional<docdb::Map> kept(const QString &path) const
    {
        const auto found = m_fanout->ruleCache().find(path);
        EXPECT_TRUE(found) << path.toStdString() << " is not in the rule cache";
        return found ? *found : std::nullopt;
    }

    std::optional<pgtest::TestSchema> m_schema;
    std::unique_ptr<storetest::Worker> m_writer;
    MemberRecordPolicy m_policy;
    server::net::ListenerRegistry m_listeners;
    std::unique_ptr<DatabaseWorkerPool> m_pool;
    std::unique_ptr<ChangeFanout> m_fanout;
};

TEST_F(ChangeFanoutTest, NobodyListeningAndNoAccessConcernedReadsNoDocument)
{
    writeElsewhere(QStringLiteral("orders/o1"), R"({"n": 1})");
    const qint64 last = commit(storetest::set(QStringLiteral("orders/o2"), {{QStringLiteral("n"), 2}}));
    ASSERT_TRUE(fannedOutTo(last));
    EXPECT_EQ(m_fanout->lastSequence(), last);
    EXPECT_EQ(m_fanout->documentsRead(), 0);
    EXPECT_FALSE(m_fanout->ruleCache().find(QStringLiteral("orders/o1")));
}

TEST_F(ChangeFanoutTest, AnAccessAffectingChangeReachesTheRuleCacheWithItsData)
{
    // Committed here: its data comes from the document cache.
    ASSERT_TRUE(fannedOutTo(commit(storetest::set(staffRecord, memberActive(true)))));
    EXPECT_EQ(kept(staffRecord), memberActive(true));
    EXPECT_EQ(m_fanout->documentsRead(), 0);

    // Switched off through another server: read from the database.
    ASSERT_TRUE(fannedOutTo(writeElsewhere(staffRecord, R"({"active": false})")));
    EXPECT_EQ(kept(staffRecord), memberActive(false));
    EXPECT_EQ(m_fanout->documentsRead(), 1);

    // Switched on, then removed, in one batch: the rule cache ends with the last.
    commit(storetest::update(staffRecord, memberActive(true)));
    ASSERT_TRUE(fannedOutTo(commit(storetest::remove(staffRecord))));
    EXPECT_EQ(kept(staffRecord), std::nullopt);
}

TEST_F(ChangeFanoutTest, ALogPrunedBeforeItWasReadEmptiesTheRuleCache)
{
    ASSERT_TRUE(fannedOutTo(commit(storetest::set(staffRecord, memberActive(true)))));
    ASSERT_TRUE(m_fanout->ruleCache().find(staffRecord));
    commit(storetest::set(QStringLiteral("orders/o1"), {}));
    commit(storetest::set(QStringLiteral("orders/o2"), {}));
    m_schema->admin().exec(QByteArray("UPDATE " + m_schema->name().toUtf8()
                                      + ".changes SET changed_at = changed_at - interval '2 hours'")
                               .constData());
    ASSERT_EQ(m_writer->database.pruneChangesOlderThan(std::chrono::hours(1)), 2);
    ASSERT_TRUE(fannedOutTo(m_writer->database.lastSequence()));
    EXPECT_FALSE(m_fanout->ruleCache().find(staffRecord));
}

} // namespace
