#pragma once

#include "platform/plugins/cloud_options.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace docdb {
class DocumentStore;
}

namespace plugins {

struct DatabaseSettings {
    bool persistenceEnabled = true;
};

// The document database as the host provides it.
class DatabasePlugin {
public:
    virtual ~DatabasePlugin();

    // Where the data lives, fit to be shown (never carries a password).
    virtual QString location() const = 0;

    // Opens the database and checks that it answers a first read; fails with a CloudError.
    virtual QCoro::Task<void> initializeApp(CloudOptions options) = 0;
    virtual QCoro::Task<void> configureSettings(DatabaseSettings settings) = 0;

    // Null until initializeApp has completed.
    virtual std::shared_ptr<docdb::DocumentStore> store() const = 0;
};

} // namespace plugins
