#pragma once

#include "platform/docdb/document_store.h"

#include <QStringList>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

namespace conformance {

// One fresh, empty database of a backend; gone with the object.
class TestDatabase {
public:
    virtual ~TestDatabase() = default;
    // Each call opens another store object on the same database.
    virtual std::unique_ptr<docdb::DocumentStore> openStore() = 0;
    // What the peer process needs to open the same database (see openFromArguments).
    virtual QStringList peerArguments() const = 0;
};

// A backend under test. Registered once per backend with BackendRegistration.
class BackendFactory {
public:
    virtual ~BackendFactory() = default;
    virtual QString name() const = 0;
    // Empty when the backend can run here; otherwise why its cases are skipped.
    virtual QString unavailableReason() const { return {}; }
    virtual std::unique_ptr<TestDatabase> createDatabase() = 0;
    // Opens a store in the peer process from TestDatabase::peerArguments().
    virtual std::unique_ptr<docdb::DocumentStore> openFromArguments(const QStringList &arguments) = 0;
};

inline void PrintTo(const std::shared_ptr<BackendFactory> &factory, std::ostream *os)
{
    *os << factory->name().toStdString();
}

std::vector<std::shared_ptr<BackendFactory>> &registeredBackends();
std::shared_ptr<BackendFactory> backendNamed(const QString &name);

// File-scope object that adds a backend to the suite:
//   const conformance::BackendRegistration registration(std::make_shared<MyFactory>());
struct BackendRegistration {
    explicit BackendRegistration(std::shared_ptr<BackendFactory> factory)
    {
        registeredBackends().push_back(std::move(factory));
    }
};

} // namespace conformance
