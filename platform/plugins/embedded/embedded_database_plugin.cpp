/*
 * Opens the SQLite document store on the first successful initializeApp and keeps it for later
 * calls, which return at once; the cloud options and the settings are ignored.
 */
#include "platform/plugins/embedded/embedded_database_plugin.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"

#include <QDir>
#include <QFileInfo>

namespace plugins {

EmbeddedDatabasePlugin::EmbeddedDatabasePlugin(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QCoro::Task<void> EmbeddedDatabasePlugin::initializeApp(CloudOptions)
{
    if (m_store)
        co_return;
    // The path is made absolute first, so a relative file name resolves against the working
    // directory.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw docdb::CloudError::store(docdb::codes::unavailable,
                                       QStringLiteral("Dossier de la base impossible a creer: ") + folder);
    }
    auto store = std::make_shared<docdb::SqliteDocumentStore>(m_filePath);
    // A first read proves the file is a usable database before anyone relies on it.
    const QString probe = QStringLiteral("app_release/current");
    co_await store->getDocument(probe, docdb::Source::Server);
    // Published only after the probe: if the read throws, store() stays null and a later
    // initializeApp tries again.
    m_store = std::move(store);
}

QCoro::Task<void> EmbeddedDatabasePlugin::configureSettings(DatabaseSettings)
{
    co_return;
}

} // namespace plugins
