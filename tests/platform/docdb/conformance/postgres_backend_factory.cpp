/*
 * Runs the suite on a PostgreSQL server found through pgtest::serverUrl(), and skips it when that
 * is empty. A test database is one schema plus a temporary folder for caches; its stores share the
 * schema but no cache, so they meet only on the server. The peer process is handed just the schema
 * name and gets the server address from the same helper.
 */
#include "backend_factory.h"

#include "platform/docdb/postgres/postgres_document_store.h"
#include "postgres/pg_test_schema.h"

#include <QTemporaryDir>

namespace conformance {

namespace {

std::unique_ptr<docdb::DocumentStore> openPostgres(const QString &schema, const QString &cacheFolder)
{
    docdb::PostgresStoreOptions options;
    options.connectionString = pgtest::serverUrl();
    options.schema = schema;
    options.cacheFolder = cacheFolder;
    return std::make_unique<docdb::PostgresDocumentStore>(options);
}

// A schema of its own on the test server; each store object gets its own cache folder.
class PostgresTestDatabase final : public TestDatabase {
public:
    std::unique_ptr<docdb::DocumentStore> openStore() override
    {
        // Counting up gives folders "1", "2" and so on, so a newly opened store cannot answer from
        // an earlier one's cache.
        return openPostgres(m_schema.name(), m_dir.filePath(QString::number(++m_stores)));
    }
    QStringList peerArguments() const override { return {m_schema.name()}; }

private:
    pgtest::TestSchema m_schema{QStringLiteral("conformance")};
    QTemporaryDir m_dir;
    int m_stores = 0;
};

class PostgresBackendFactory final : public BackendFactory {
public:
    QString name() const override { return QStringLiteral("postgresql"); }
    QString unavailableReason() const override
    {
        return pgtest::serverUrl().isEmpty() ? QStringLiteral("ORVANEL_TEST_PG_URL is not set: no PostgreSQL server")
                                             : QString();
    }
    std::unique_ptr<TestDatabase> createDatabase() override { return std::make_unique<PostgresTestDatabase>(); }
    std::unique_ptr<docdb::DocumentStore> openFromArguments(const QStringList &arguments) override
    {
        return openPostgres(arguments.value(0), QString());
    }
};

// Constructed before main, which puts the factory on the list in time for both the suite and the
// peer's lookup.
const BackendRegistration registration(std::make_shared<PostgresBackendFactory>());

} // namespace

} // namespace conformance
