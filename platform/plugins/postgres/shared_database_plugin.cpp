/*
 * Prepares the cache folder and then builds the PostgreSQL document store over it, once; later
 * initializeApp calls change nothing. The cloud options are ignored, as the connection string
 * comes from the constructor.
 */
#include "platform/plugins/postgres/shared_database_plugin.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/postgres/postgres_document_store.h"

#include <QDir>

namespace plugins {

SharedDatabasePlugin::SharedDatabasePlugin(QByteArray connectionString, QString redactedLocation, QString cacheFolder)
    : m_connectionString(std::move(connectionString)), m_redactedLocation(std::move(redactedLocation)),
      m_cacheFolder(std::move(cacheFolder))
{
}

QCoro::Task<void> SharedDatabasePlugin::initializeApp(CloudOptions)
{
    if (m_store)
        co_return;
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // stops the start; m_store then stays null and a later call can retry.
    if (!QDir().mkpath(m_cacheFolder)) {
        throw docdb::CloudError::store(docdb::codes::unavailable,
                                       QStringLiteral("Dossier du cache local impossible a creer: ") + m_cacheFolder);
    }
    docdb::PostgresStoreOptions options;
    options.connectionString = m_connectionString;
    options.cacheFolder = m_cacheFolder;
    // No first read here: a device must start from its cache while the server is away.
    m_store = std::make_shared<docdb::PostgresDocumentStore>(std::move(options));
    co_return;
}

QCoro::Task<void> SharedDatabasePlugin::configureSettings(DatabaseSettings)
{
    co_return;
}

} // namespace plugins
