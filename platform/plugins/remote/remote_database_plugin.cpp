/*
 * Builds the remote document store once, from the backend's shared link and URL and a local cache
 * folder. Until initializeApp has succeeded store() is null, and the cloud options play no part.
 */
#include "platform/plugins/remote/remote_database_plugin.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/remote/remote_document_store.h"
#include "platform/plugins/remote/remote_backend.h"

#include <QDir>

namespace plugins {

RemoteDatabasePlugin::RemoteDatabasePlugin(std::shared_ptr<RemoteBackend> backend, QString cacheFolder)
    : m_backend(std::move(backend)), m_cacheFolder(std::move(cacheFolder))
{
}

QString RemoteDatabasePlugin::location() const
{
    return m_backend->options().url.toString(QUrl::RemoveUserInfo);
}

QCoro::Task<void> RemoteDatabasePlugin::initializeApp(CloudOptions)
{
    if (m_store)
        co_return;
    if (!QDir().mkpath(m_cacheFolder)) {
        throw docdb::CloudError::store(docdb::codes::unavailable,
                                       QStringLiteral("Dossier du cache local impossible a creer: ") + m_cacheFolder);
    }
    docdb::remote::RemoteStoreOptions options;
    // Asked for only after the folder check, so a failed mkpath does not create the link through
    // this call.
    options.link = m_backend->link();
    options.serverUrl = m_backend->options().url;
    options.cacheFolder = m_cacheFolder;
    m_store = std::make_shared<docdb::remote::RemoteDocumentStore>(std::move(options));
    co_return;
}

QCoro::Task<void> RemoteDatabasePlugin::configureSettings(DatabaseSettings)
{
    co_return;
}

} // namespace plugins
