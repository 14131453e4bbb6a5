// Large documents read again and again while unchanged: answered from their encoded form after
// a check of their revision, never past the rules.
#include "server/net/access_policy.h"
#include "server/net/answer_cache.h"
#include "server/net/document_operations.h"

#include "server/rules/access_rules.h"

#include "platform/docdb/wire/wire_codec.h"

#include "server_test_frames.h"

#include "tests/server/store/store_fixture.h"

#include <gtest/gtest.h>

using server::net::AnswerCache;
using server::net::DocumentOperations;

namespace {

using Value = docdb::Value;

QByteArray bytesOf(qsizetype size, char fill = 'x')
{
    return QByteArray(size, fill);
}

TEST(AnswerCacheTest, KeepsLargeDocumentsWithinItsBytesTheNewestRevisionAndTheRecentlyUsed)
{
    const qsizetype large = AnswerCache::minimumBytes;
    AnswerCache cache(5 * large);
    // Too small to be worth keeping; too large for a quarter of the cache.
    cache.store(QStringLiteral("small"), {1, bytesOf(large - 1)});
    cache.store(QStringLiteral("huge"), {1, bytesOf(2 * large)});
    EXPECT_FALSE(cache.find(QStringLiteral("small")));
    EXPECT_FALSE(cache.find(QStringLiteral("huge")));
    EXPECT_EQ(cache.usedBytes(), 0);

    // A read that ends after a newer one does not bring its older revision back.
    cache.store(QStringLiteral("a"), {3, bytesOf(large, '3')});
    cache.store(QStringLiteral("a"), {2, bytesOf(large, '2')});
    ASSERT_TRUE(cache.find(QStringLiteral("a")));
    EXPECT_EQ(cache.find(QStringLiteral("a"))->revision, 3);
    cache.store(QStringLiteral("a"), {4, bytesOf(large, '4')});
    EXPECT_EQ(cache.find(QStringLiteral("a"))->bytes, bytesOf(large, '4'));

    // Full: the least recently used goes ("a" was just read, "b" was not).
    cache.store(QStringLiteral("b"), {1, bytesOf(large)});
    cache.store(QStringLiteral("c"), {1, bytesOf(large)});
    cache.store(QStringLiteral("d"), {1, bytesOf(large)});
    EXPECT_TRUE(cache.find(QStringLiteral("a")));
    cache.store(QStringLiteral("e"), {1, bytesOf(large)});
    EXPECT_FALSE(cache.find(QStringLiteral("b")));
    EXPECT_TRUE(cache.find(QStringLiteral("a")));
    EXPECT_TRUE(cache.find(QStringLiteral("e")));
    EXPECT_LE(cache.usedBytes(), 5 * large);
    EXPECT_GE(cache.usedBytes(), 4 * large);
}

// The rules' lookup over a few member records.
class MemberRecords final : public server::rules::RuleLookup {
public:
    std::optional<docdb::Map> document(const QString &path) override
    {
        const auto found = records.constFind(path);
        return found == records.cend() ? std::nullopt : std::optional<docdb::Map>(*found);
    }
    QHash<QString, docdb::Map> records;
};

server::rules::Caller caller(const QString &uid)
{
    return server::rules::Caller{uid, uid + QStringLiteral("@example.test"), true};
}

docdb::Map member(const char *role, bool active)
{
    return docdb::Map{{QStringLiteral("role"), Value(QString::fromLatin1(role))}, {QStringLiteral("active"), Value(active)}};
}

// A read answered from the encoded form is judged with empty data: only right when the rule
// of that path never looks at the data. Checked over every row of the table for several
// callers and contents.
TEST(AnswerCacheTest, ReadsJudgedWithoutTheirDataAreJudgedAlikeWhateverTheData)
{
    const QStringList paths{
        "users/ana", "restaurants/r1", "restaurants/r1/staff/ana", "restaurants/r1/staff_users/bob",
        "restaurants/r1/access_requests/eve", "restaurant_invites/code1", "restaurants/r1/settings/restaurant_profile",
        "restaurants/r1/settings/catalog_rules", "restaurants/r1/settings/reservations", "restaurants/r1/settings/printers",
        "restaurants/r1/settings/cash_register", "restaurants/r1/settings/manual_notes_dictionary",
        "restaurants/r1/catalog_categories/c1", "restaurants/r1/catalog_categories/c1/items/i1",
        "restaurants/r1/room_orders/o1", "restaurants/r1/sync_counters/n1", "restaurants/r1/sync_leases/n1",
        "restaurants/r1/print_jobs/p1", "restaurants/r1/device_presence_v1/d1", "restaurants/r1/customers/c1",
        "restaurants/r1/customers/c1/movements/m1", "restaurants/r1/quotes/q1", "restaurants/r1/counters/quotes",
        "restaurants/r1/reservations/x1", "restaurants/r1/user_device_sessions/ana", "restaurants/r1/staff_devices/t1",
        "app_release/current"};
    MemberRecords lookup;
    lookup.records.insert(QStringLiteral("restaurants/r1/staff/ana"), member("admin", true));
    lookup.records.insert(QStringLiteral("restaurants/r1/staff/bob"), member("staff", true));
    lookup.records.insert(QStringLiteral("restaurants/r1/staff/carl"), member("manager", false));
    const QList<std::optional<server::rules::Caller>> callers{
        std::nullopt, caller(QStringLiteral("ana")), caller(QStringLiteral("bob")), caller(QStringLiteral("carl")),
        caller(QStringLiteral("eve"))};
    const auto fieldsNaming = [](const char *restaurant, const char *uid) {
        docdb::Map data;
        for (const char *key : {"restaurantId", "activeRestaurantId"})
            data.insert(QString::fromLatin1(key), Value(QString::fromLatin1(restaurant)));
        for (const char *key : {"createdBy", "userId", "uid"})
            data.insert(QString::fromLatin1(key), Value(QString::fromLatin1(uid)));
        data.insert(QStringLiteral("status"), Value(QStringLiteral("pending")));
        data.insert(QStringLiteral("active"), Value(false));
        return data;
    };
    const QList<docdb::Map> contents{fieldsNaming("r1", "ana"), fieldsNaming("r2", "eve"), fieldsNaming("", "")};

    const auto policy = server::net::makeRulesPolicy();
    int judgedWithoutData = 0;
    for (const QString &path : paths) {
        if (policy->readSeesData(path))
            continue;
        ++judgedWithoutData;
        for (const auto &who : callers) {
            const bool withoutData = policy->allowsRead(who, {path, 4, docdb::Map{}}, lookup);
            for (const docdb::Map &data : contents)
                EXPECT_EQ(policy->allowsRead(who, {path, 4, data}, lookup), withoutData)
                    << path.toStdString() << " for " << (who ? who->uid.toStdString() : "nobody");
        }
    }
    // Orders, settings and the like are all read by membership.
    EXPECT_GE(judgedWithoutData, 20);
    EXPECT_FALSE(policy->readSeesData(QStringLiteral("restaurants/r1/room_orders/o1")));
    EXPECT_TRUE(policy->readSeesData(QStringLiteral("no_such_collection/x")));
}

// Gets through the real rules over a real database; members are r1's staff records.
class LargeDocumentReadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (pgtest::serverUrl().isEmpty())
            GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
        m_schema.emplace(QStringLiteral("answers"));
        m_worker = std::make_unique<storetest::Worker>(m_schema->name());
        m_worker->database.ensureSchema();
        write(storetest::set(QStringLiteral("restaurants/r1/staff/ana"), member("staff", true)));
        write(storetest::set(order, bigOrder('a')));
    }

    void write(const docdb::Write &change)
    {
        ASSERT_EQ(m_worker->database.commit(storetest::request({change}), storetest::allowAll).status,
                  server::CommitResult::Status::Applied);
    }
    static docdb::Map bigOrder(char fill)
    {
        return docdb::Map{{QStringLiteral("note"), Value(QString(1024 * 1024, QLatin1Char(fill)))}};
    }
    // ana's get of the order, decoded.
    docdb::wire::WireDocument get(const QString &uid = QStringLiteral("ana"))
    {
        DocumentOperations operations(m_worker->database, *m_policy, caller(uid),
                                      DocumentOperations::defaultMaxAnswerBytes, &m_answers);
        return docdb::wire::decodeDocument(
            QCborValue::fromCbor(operations.get(servertest::pathArguments(order))));
    }

    const QString order = QStringLiteral("restaurants/r1/room_orders/o1");
    std::optional<pgtest::TestSchema> m_schema;
    std::unique_ptr<storetest::Worker> m_worker;
    std::unique_ptr<server::net::AccessPolicy> m_policy = server::net::makeRulesPolicy();
    AnswerCache m_answers{32 * 1024 * 1024};
};

TEST_F(LargeDocumentReadsTest, AnUnchangedDocumentIsEncodedOnceAndAChangedOneAgain)
{
    for (int i = 0; i < 10; ++i) {
        const docdb::wire::WireDocument document = get();
        ASSERT_EQ(document.data, bigOrder('a')) << "get " << i;
    }
    EXPECT_EQ(m_answers.encoded(), 1);
    EXPECT_EQ(m_answers.reused(), 9);

    write(storetest::set(order, bigOrder('b')));
    const docdb::wire::WireDocument changed = get();
    EXPECT_EQ(changed.data, bigOrder('b'));
    EXPECT_EQ(get().revision, changed.revision);
    EXPECT_EQ(m_answers.encoded(), 2);
    EXPECT_EQ(m_answers.reused(), 10);
}

TEST_F(LargeDocumentReadsTest, AKeptDocumentIsStillRefusedToThoseTheRulesRefuse)
{
    ASSERT_EQ(get().data, bigOrder('a'));
    // Kept now: a stranger, then ana once switched off, are refused all the same.
    const auto refused = [&](const QString &uid) {
        try {
            get(uid);
        } catch (const docdb::CloudError &error) {
            return error.code() == docdb::codes::permissionDenied;
        }
        return false;
    };
    EXPECT_TRUE(refused(QStringLiteral("eve")));
    write(storetest::set(QStringLiteral("restaurants/r1/staff/ana"), member("staff", false)));
    EXPECT_TRUE(refused(QStringLiteral("ana")));
    write(storetest::set(QStringLiteral("restaurants/r1/staff/ana"), member("staff", true)));
    EXPECT_EQ(get().data, bigOrder('a'));
    EXPECT_EQ(m_answers.encoded(), 1);
}

TEST_F(LargeDocumentReadsTest, ADatabaseMadeAgainIsNotAnsweredFromWhatWasKeptOfTheOldOne)
{
    const docdb::wire::WireDocument kept = get();
    ASSERT_EQ(kept.data, bigOrder('a'));
    // Made again, as a restore does (the workers connect again), the order written there to
    // the same revision with other data.
    m_worker.reset();
    m_schema->admin().exec(QByteArray("DROP SCHEMA " + m_schema->name().toUtf8() + " CASCADE").constData());
    m_worker = std::make_unique<storetest::Worker>(m_schema->name());
    m_worker->database.ensureSchema();
    write(storetest::set(QStringLiteral("restaurants/r1/staff/ana"), member("staff", true)));
    write(storetest::set(order, bigOrder('c')));
    const docdb::wire::WireDocument now = get();
    ASSERT_EQ(now.revision, kept.revision);
    EXPECT_EQ(now.data, bigOrder('c'));
}

// A query's documents go to the socket in the buffers they were encoded into: one per batch of
// rows, each reserved from the documents encoded before it, rather than one buffer grown
// document by document to the whole answer (copied at each growth, its capacity up to twice
// what it holds). 560 orders of 2 KB: 1.1 MB, just past a power of two.
TEST_F(LargeDocumentReadsTest, AQueryAnswerIsWrittenIntoBuffersReservedForItsBatches)
{
    const QString orders = QStringLiteral("restaurants/r1/room_orders");
    QList<docdb::Write> writes{storetest::remove(order)};
    for (int i = 0; i < 560; ++i)
        writes.append(storetest::set(orders + QStringLiteral("/q%1").arg(i, 3, 10, QLatin1Char('0')),
                                     docdb::Map{{QStringLiteral("note"), Value(QString(2000, QLatin1Char('n')))},
                                                {QStringLiteral("n"), Value(qint64(i))}}));
    ASSERT_EQ(m_worker->database.commit(storetest::request(writes), storetest::allowAll).status,
              server::CommitResult::Status::Applied);

    DocumentOperations operations(m_worker->database, *m_policy, caller(QStringLiteral("ana")));
    QCborMap arguments;
    arguments.insert(QLatin1String("query"), docdb::wire::encodeQuery(docdb::Query{orders}));
    const server::net::FrameParts answer = operations.query(arguments);

    qsizetype held = 0;
    for (const QByteArray &part : answer.parts())
        held += part.capacity();
    EXPECT_LE(double(held), 1.3 * double(answer.size())) << answer.size() << " bytes in " << held;
    const qsizetype batches = (560 + server::DocumentDatabase::queryBatchSize - 1) / server::DocumentDatabase::queryBatchSize;
    EXPECT_GE(answer.parts().size(), batches);
    // The bytes are the answer's all the same: every order once, in order, as written.
    const QList<docdb::wire::WireDocument> documents = servertest::documentsOf(QCborValue::fromCbor(answer.joined()));
    ASSERT_EQ(documents.size(), 560);
    for (int i = 0; i < 560; ++i) {
        ASSERT_TRUE(documents[i].data);
        EXPECT_EQ(documents[i].data->value(QStringLiteral("n")).toInteger(), i);
        EXPECT_EQ(documents[i].data->value(QStringLiteral("note")).toString().size(), 2000);
    }
}

} // namespace
