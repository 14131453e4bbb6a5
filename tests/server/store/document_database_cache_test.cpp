#include "store_fixture.h"

#include "tests/support/pg_bulk_rows.h"

using namespace storetest;
using docdb::Map;
using docdb::Value;

// A commit whose transaction fails after the commit function wrote (here a check deferred to
// COMMIT) must leave nothing of it in the shared cache: the revision it never stored would
// later pass for the one another server stores under the same number.
TEST_F(DocumentDatabaseTest, ACommitWhoseTransactionFailsLeavesNoRevisionInTheCache)
{
    const QString path = QStringLiteral("orders/o1");
    const QByteArray s = schema->name().toUtf8();
    commit({set(path, Map{{QStringLiteral("v"), Value(qint64(1))}})});
    admin().execScript("CREATE FUNCTION " + s + ".fail_at_commit() RETURNS trigger LANGUAGE plpgsql AS $$"
                       " BEGIN IF NEW.data::text LIKE '%failAtCommit%' THEN RAISE EXCEPTION 'refused at commit';"
                       " END IF; RETURN NULL; END $$;"
                       "CREATE CONSTRAINT TRIGGER fail_at_commit AFTER UPDATE ON " + table("documents") +
                       " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION " + s + ".fail_at_commit();");
    const QByteArray changeBehind = "UPDATE " + table("documents") +
        " SET revision = revision + 1, data = '{\"v\": 5}' WHERE path = 'orders/o1'";
    // The first two plans meet a change made behind them; the third runs with the rows locked,
    // is applied by the commit function, and fails at COMMIT.
    int plans = 0;
    const auto meetChanges = [&](const QList<server::PlannedWrite> &) {
        if (++plans <= 2)
            admin().exec(changeBehind.constData());
    };
    EXPECT_THROW(db().commit(request({set(path, Map{{QStringLiteral("failAtCommit"), Value(true)}})}), meetChanges),
                 docdb::CloudError);
    ASSERT_EQ(plans, 3);
    admin().execScript("DROP TRIGGER fail_at_commit ON " + table("documents") + ";");

    // Another server stores the next revision; this one then changes a field of it.
    const qint64 stored = get(path).revision;
    admin().exec(QByteArray("UPDATE " + table("documents") + " SET revision = revision + 1, data = '{\"v\": 7}'"
                            " WHERE path = 'orders/o1'").constData());
    commit({update(path, Map{{QStringLiteral("w"), Value(qint64(1))}})});

    const server::StoredDocument after = get(path);
    EXPECT_EQ(after.revision, stored + 2);
    ASSERT_TRUE(after.data);
    EXPECT_EQ(after.data->value(QStringLiteral("v")), Value(qint64(7)));
    EXPECT_EQ(after.data->value(QStringLiteral("w")), Value(qint64(1)));
    EXPECT_FALSE(after.data->contains(QStringLiteral("failAtCommit")));
}

// A read of a whole collection larger than the cache (a restaurant's every print job) must not
// push out what commits are planned from; what the cache holds at the revision read is
// answered without decoding the stored text again.
TEST_F(DocumentDatabaseTest, AQueryLargerThanTheCacheLeavesWhatItHeld)
{
    const QString known = QStringLiteral("orders/known");
    commit({set(known, Map{{QStringLiteral("v"), Value(qint64(1))}})});
    // About 40 MB once decoded, more than the whole cache.
    testsupport::BulkRows(admin()).insert(
        1, 1000,
        QByteArray("INSERT INTO " + table("documents") + " (path, collection, doc_id, revision, data)"
                   " SELECT 'jobs/j' || g, 'jobs', 'j' || g, 1, jsonb_build_object('p', repeat('x', 5000))"
                   " FROM generate_series($1::int, $2::int) g")
            .constData());
    EXPECT_EQ(db().query(docdb::Query{QStringLiteral("jobs")}).size(), 1000);
    EXPECT_EQ(db().changedDocuments({server::ChangeHead{1, known, 1, true}}).readFromDatabase, 0)
        << "the committed document was pushed out";

    // Behind this server's back at the same revision: the cache's copy is the one answered.
    admin().exec(QByteArray("UPDATE " + table("documents") + " SET data = '{\"v\": 99}' WHERE path = 'orders/known'")
                     .constData());
    const QList<server::StoredDocument> orders = db().query(docdb::Query{QStringLiteral("orders")});
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders.first().data, (Map{{QStringLiteral("v"), Value(qint64(1))}}));
}
