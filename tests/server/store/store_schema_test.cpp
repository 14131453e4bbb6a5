#include "store_fixture.h"

#include "platform/docdb/postgres/json_value_codec.h"

using namespace storetest;
using docdb::Array;
using docdb::JsonValueCodec;
using docdb::Map;
using docdb::Value;
using server::CommitResult;

namespace {

const QString orderPath = QStringLiteral("restaurants/r/room_orders/table_12");

// An open order as the tills write it: about 7 KB of JSON, twice the size at which rows are
// compressed or moved out of line.
Map order(int covers)
{
    Array lines;
    for (int i = 0; i < 12; ++i) {
        lines.append(Map{{"id", QStringLiteral("line-%1").arg(i)},
                         {"name", QStringLiteral("Entrecote sauce poivre %1").arg(i)},
                         {"note", nullptr},
                         {"course", "suite"},
                         {"lineType", "product"},
                         {"quantity", 1 + i % 3},
                         {"unitPrice", 18.5 + i},
                         {"vatOnSite", 10.0},
                         {"sendStatus", "sentAll"},
                         {"isPieceMode", false},
                         {"printerRoles", Array{"cuisine"}},
                         {"constituents", Array{}},
                         {"selectedSupplements", Array{}},
                         {"ingredientAdjustments", Array{}}});
    }
    return Map{{"label", "Table 12"},          {"covers", covers},          {"isOpen", true},
               {"lines", lines},               {"payments", Array{}},       {"remainingTotal", 584.0},
               {"tableId", "table_12"},        {"restaurantId", "r"},       {"paidAt", nullptr},
               {"$kind", "order"},             {"openedAt", Value(docdb::Timestamp{1797307702833581})}};
}

// The top-level plain values of order(covers), as a query narrowed by equality finds them.
Map fieldsOfOrder(int covers)
{
    return Map{{"label", "Table 12"}, {"covers", covers},      {"isOpen", true},
               {"remainingTotal", 584.0}, {"tableId", "table_12"}, {"restaurantId", "r"}};
}

struct StoredText {
    qint64 revision;
    std::optional<QByteArray> data;
    std::optional<QByteArray> fields;
};

// The row as PostgreSQL holds it, read past every cache.
StoredText storedRow(docdb::PgConnection &admin, const QByteArray &table, const QString &path)
{
    const docdb::PgResult row = admin.exec(
        QByteArray("SELECT revision, data::text, fields::text FROM " + table + " WHERE path = $1").constData(),
        {path.toUtf8()});
    const auto text = [&](int column) {
        return row.isNull(0, column) ? std::nullopt : std::optional<QByteArray>(row.bytes(0, column).toByteArray());
    };
    return StoredText{row.int64(0, 0), text(1), text(2)};
}

// JSON text as PostgreSQL stores it (key order, spacing), for comparison with a stored row.
QByteArray asStored(docdb::PgConnection &admin, const Map &value)
{
    return admin.exec("SELECT $1::jsonb::text", {JsonValueCodec::encode(value)}).bytes(0, 0).toByteArray();
}

} // namespace

TEST_F(DocumentDatabaseTest, StoresEachWrittenDocumentAndItsFieldsAsSent)
{
    const QByteArray documents = table("documents");
    ASSERT_EQ(commit({set(orderPath, order(4)), set(QStringLiteral("restaurants/r/tables/t12"), {{"n", 12}})}).status,
              CommitResult::Status::Applied);
    StoredText created = storedRow(admin(), documents, orderPath);
    EXPECT_EQ(created.revision, 1);
    EXPECT_EQ(created.data, asStored(admin(), order(4)));
    EXPECT_EQ(created.fields, asStored(admin(), fieldsOfOrder(4)));
    EXPECT_EQ(admin().exec(QByteArray("SELECT collection || '|' || doc_id FROM " + documents + " WHERE path = $1").constData(),
                           {orderPath.toUtf8()})
                  .text(0, 0),
              QStringLiteral("restaurants/r/room_orders|table_12"));

    ASSERT_EQ(commit({update(orderPath, {{"covers", 6}})}, {{orderPath, 1}}).status, CommitResult::Status::Applied);
    StoredText updated = storedRow(admin(), documents, orderPath);
    EXPECT_EQ(updated.revision, 2);
    EXPECT_EQ(updated.data, asStored(admin(), order(6)));
    EXPECT_EQ(updated.fields, asStored(admin(), fieldsOfOrder(6)));

    ASSERT_EQ(commit({remove(orderPath)}).status, CommitResult::Status::Applied);
    StoredText deleted = storedRow(admin(), documents, orderPath);
    EXPECT_EQ(deleted.revision, 3);
    EXPECT_EQ(deleted.data, std::nullopt);
    EXPECT_EQ(deleted.fields, std::nullopt);
    EXPECT_EQ(storedRow(admin(), documents, QStringLiteral("restaurants/r/tables/t12")).data, asStored(admin(), {{"n", 12}}));
}

// A server of this version started on a database the previous one wrote: the tables keep their
// rows, the commits applied before are still known, and new writes take the new storage.
TEST(DocumentDatabaseUpgrade, TakesOverTheSchemaOfThePreviousVersion)
{
    if (pgtest::serverUrl().isEmpty())
        GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
    pgtest::TestSchema schema(QStringLiteral("previous"));
    const QByteArray s = schema.name().toUtf8();
    const auto applied = request({set(orderPath, order(4))}, {}, QStringLiteral("before-upgrade"));
    {
        Worker previous(schema.name());
        previous.database.ensureSchema();
        ASSERT_EQ(previous.database.commit(applied, allowAll).status, CommitResult::Status::Applied);
    }
    // As the previous version left it: its own version mark, default storage, the order stored
    // that way (written again so that the value is compressed and placed anew).
    schema.admin().execScript("COMMENT ON FUNCTION " + s + ".commit_documents(text, jsonb, jsonb, jsonb, jsonb, bigint,"
                              " boolean, text) IS 'orvanel store previous';"
                              "ALTER TABLE " + s + ".documents RESET (toast_tuple_target);"
                              "ALTER TABLE " + s + ".documents ALTER COLUMN data SET COMPRESSION pglz;"
                              "ALTER INDEX " + s + ".documents_by_fields RESET (gin_pending_list_limit);"
                              "ALTER INDEX " + s + ".documents_by_fields SET (fastupdate = off);"
                              "UPDATE " + s + ".documents SET data = data || '{}';");

    const auto functionIds = [&] {
        return schema.admin()
            .exec("SELECT to_regprocedure($1)::oid || ' ' || to_regprocedure($2)::oid",
                  {s + ".commit_documents(text, jsonb, jsonb, jsonb, jsonb, bigint, boolean, text)",
                   s + ".read_documents(jsonb, text)"})
            .text(0, 0)
            .toStdString();
    };
    const std::string previousFunctions = functionIds();

    Worker worker(schema.name());
    worker.database.ensureSchema();
    server::DocumentDatabase &db = worker.database;
    // Replaced in place: a server of the previous version calling them during the upgrade
    // never meets a function that is gone ("cache lookup failed").
    EXPECT_EQ(functionIds(), previousFunctions);
    EXPECT_EQ(storedRow(schema.admin(), s + ".documents", orderPath).data, asStored(schema.admin(), order(4)));
    EXPECT_EQ(db.commit(applied, allowAll).status, CommitResult::Status::AlreadyApplied);

    const CommitResult result = db.commit(request({update(orderPath, {{"covers", 5}})}, {{orderPath, 1}}), allowAll);
    ASSERT_EQ(result.status, CommitResult::Status::Applied);
    EXPECT_EQ(result.sequence, 2);
    const StoredText stored = storedRow(schema.admin(), s + ".documents", orderPath);
    EXPECT_EQ(stored.revision, 2);
    EXPECT_EQ(stored.data, asStored(schema.admin(), order(5)));
    EXPECT_EQ(stored.fields, asStored(schema.admin(), fieldsOfOrder(5)));
    // The fields index takes new entries in its short list from now on.
    EXPECT_EQ(schema.admin()
                  .exec("SELECT array_to_string(reloptions, ' ') FROM pg_class WHERE oid = to_regclass($1)",
                        {s + ".documents_by_fields"})
                  .text(0, 0),
              QStringLiteral("fastupdate=on gin_pending_list_limit=64"));
    // Written again, the order takes the faster compression where the server has it.
    const bool lz4 = schema.admin()
                         .exec("SELECT 'lz4' = ANY (enumvals) FROM pg_settings WHERE name = 'default_toast_compression'")
                         .bytes(0, 0)
                         .startsWith('t');
    EXPECT_EQ(schema.admin()
                  .exec(QByteArray("SELECT pg_column_compression(data) FROM " + s + ".documents WHERE path = $1").constData(),
                        {orderPath.toUtf8()})
                  .text(0, 0),
              lz4 ? QStringLiteral("lz4") : QStringLiteral("pglz"));
}
