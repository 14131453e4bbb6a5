#pragma once

#include "platform/plugins/database_plugin.h"

#include <QByteArray>

namespace plugins {

// The document database on a PostgreSQL server shared by the restaurant's
// devices, with this installation's cache and offline queue in its data folder.
class SharedDatabasePlugin : public DatabasePlugin {
public:
    SharedDatabasePlugin(QByteArray connectionString, QString redactedLocation, QString cacheFolder);

    QString location() const override { return m_redactedLocation; }
    QCoro::Task<void> initializeApp(CloudOptions options) override;
    // Local persistence is always on: the cache and queue live in the data folder.
    QCoro::Task<void> configureSettings(DatabaseSettings settings) override;
    std::shared_ptr<docdb::DocumentStore> store() const override { return m_store; }

private:
    QByteArray m_connectionString;
    QString m_redactedLocation;
    QString m_cacheFolder;
    std::shared_ptr<docdb::DocumentStore> m_store;
};

} // namespace plugins
