#pragma once

#include "platform/plugins/database_plugin.h"

namespace plugins {

class RemoteBackend;

// The document database behind the document server, with this installation's cache and
// offline queue in its data folder.
class RemoteDatabasePlugin : public DatabasePlugin {
public:
    RemoteDatabasePlugin(std::shared_ptr<RemoteBackend> backend, QString cacheFolder);

    // The server's address.
    QString location() const override;
    // No first read: a device starts from its cache while the server is away.
    QCoro::Task<void> initializeApp(CloudOptions options) override;
    // Local persistence is always on: the cache and queue live in the data folder.
    QCoro::Task<void> configureSettings(DatabaseSettings settings) override;
    std::shared_ptr<docdb::DocumentStore> store() const override { return m_store; }

private:
    std::shared_ptr<RemoteBackend> m_backend;
    QString m_cacheFolder;
    std::shared_ptr<docdb::DocumentStore> m_store;
};

} // namespace plugins
