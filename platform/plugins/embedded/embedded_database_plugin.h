#pragma once

#include "platform/plugins/database_plugin.h"

namespace plugins {

// The document database in one SQLite file on this machine; several processes may share it.
class EmbeddedDatabasePlugin : public DatabasePlugin {
public:
    explicit EmbeddedDatabasePlugin(QString filePath);

    const QString &filePath() const { return m_filePath; }

    QString location() const override { return m_filePath; }
    QCoro::Task<void> initializeApp(CloudOptions options) override;
    // The file is always persistent: nothing to change.
    QCoro::Task<void> configureSettings(DatabaseSettings settings) override;
    std::shared_ptr<docdb::DocumentStore> store() const override { return m_store; }

private:
    QString m_filePath;
    std::shared_ptr<docdb::DocumentStore> m_store;
};

} // namespace plugins
