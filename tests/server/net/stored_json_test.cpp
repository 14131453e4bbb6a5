// A set's data stored as the JSON of the bytes the device sent: the same rows as the general
// path (the text itself is compared with the codec's beside the frame decoder's tests).
#include "server/net/stored_json.h"

#include "server_test_frames.h"
#include "set_documents.h"

#include "tests/server/store/store_fixture.h"

#include <gtest/gtest.h>

using namespace servertest;
using docdb::Write;
using server::StoredJson;

namespace {

// The set's data decoded from the frame a device sends, and its stored JSON.
std::pair<Write, std::optional<StoredJson>> sentSet(const QString &path, const Map &data)
{
    QCborMap frame = commitArguments({Write{Write::Kind::Set, path, data}});
    frame.insert(QLatin1String("id"), 1);
    frame.insert(QLatin1String("op"), QLatin1String("commit"));
    QList<std::optional<server::net::SentData>> sentData;
    const auto request = server::net::decodePlainCommitFrame(QCborValue(frame).toCbor(), &sentData);
    if (!request || sentData.size() != 1 || !sentData.first())
        return {Write{}, std::nullopt};
    return {request->writes.first(), server::net::storedJson(*sentData.first())};
}

// A document database on a schema of its own; the row a path is stored in.
class StoredJsonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (pgtest::serverUrl().isEmpty())
            GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
        schema.emplace(QStringLiteral("sentjson"));
        worker = std::make_unique<storetest::Worker>(schema->name());
        worker->database.ensureSchema();
    }

    void commit(const QList<Write> &writes, const QHash<QString, StoredJson> &storedJson)
    {
        const server::CommitResult result
            = worker->database.commit(storetest::request(writes, {}, QStringLiteral("c1")), storetest::allowAll, storedJson);
        ASSERT_EQ(result.status, server::CommitResult::Status::Applied);
    }

    // The stored data and indexed fields, as PostgreSQL prints them.
    std::pair<QString, QString> row(const QString &path)
    {
        const docdb::PgResult row = schema->admin().exec(
            QByteArray("SELECT data::text, fields::text FROM " + schema->name().toUtf8() + ".documents WHERE path = $1")
                .constData(),
            {path.toUtf8()});
        return std::pair(row.text(0, 0), row.text(0, 1));
    }

    std::optional<pgtest::TestSchema> schema;
    std::unique_ptr<storetest::Worker> worker;
};

class StoredJsonOfSets : public StoredJsonTest, public ::testing::WithParamInterface<SetDocument> {};

// Both documents of one commit, written at one time: one from the bytes sent, the other from
// its values; the content index included.
TEST_P(StoredJsonOfSets, StoresTheRowsTheGeneralPathStores)
{
    const QString fromBytes = QStringLiteral("restaurants/r1/room_orders/from_bytes");
    const QString fromValues = QStringLiteral("restaurants/r1/room_orders/from_values");
    const auto [write, json] = sentSet(fromBytes, GetParam().data);
    ASSERT_TRUE(json.has_value());
    commit({write, Write{Write::Kind::Set, fromValues, GetParam().data}}, {{fromBytes, *json}});
    EXPECT_EQ(row(fromBytes), row(fromValues));
}

// The text at hand is the one stored: the database does not encode the document again.
TEST_F(StoredJsonTest, IsTheTextStored)
{
    const QString path = QStringLiteral("restaurants/r1/room_orders/t1");
    const auto [write, json] = sentSet(path, Map{{QStringLiteral("covers"), 4}});
    ASSERT_TRUE(json.has_value());
    StoredJson atHand = *json;
    atHand.data.replace("4", "5");
    commit({write}, {{path, atHand}});
    EXPECT_EQ(row(path).first, QStringLiteral("{\"covers\": 5}"));
}

INSTANTIATE_TEST_SUITE_P(Documents, StoredJsonOfSets, ::testing::ValuesIn(setDocuments()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
