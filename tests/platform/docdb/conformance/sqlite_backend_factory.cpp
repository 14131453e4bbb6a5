/*
 * Runs the conformance tests on SQLite stores that share one database file in a temporary folder.
 * A peer that passes the path from peerArguments to openFromArguments opens the same file.
 */
#include "backend_factory.h"

#include "platform/docdb/sqlite/sqlite_document_store.h"

#include <QTemporaryDir>

namespace conformance {

namespace {

class SqliteTestDatabase final : public TestDatabase {
public:
    SqliteTestDatabase() : m_file(m_dir.filePath(QStringLiteral("store.db"))) {}

    std::unique_ptr<docdb::DocumentStore> openStore() override
    {
        return std::make_unique<docdb::SqliteDocumentStore>(m_file);
    }
    QStringList peerArguments() const override { return {m_file}; }

private:
    // Must stay declared before m_file, because members are initialised in declaration order and
    // the constructor builds m_file from this folder. On destruction QTemporaryDir deletes the
    // folder and its contents.
    QTemporaryDir m_dir;
    QString m_file;
};

class SqliteBackendFactory final : public BackendFactory {
public:
    QString name() const override { return QStringLiteral("sqlite"); }
    std::unique_ptr<TestDatabase> createDatabase() override { return std::make_unique<SqliteTestDatabase>(); }
    std::unique_ptr<docdb::DocumentStore> openFromArguments(const QStringList &arguments) override
    {
        return std::make_unique<docdb::SqliteDocumentStore>(arguments.value(0));
    }
};

const BackendRegistration registration(std::make_shared<SqliteBackendFactory>());

} // namespace

} // namespace conformance
