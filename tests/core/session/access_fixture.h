#pragma once

#include "support/fake_clock.h"
#include "platform/auth/sqlite_auth_service.h"
#include "platform/docdb/document_store.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/async_value.h"
#include "platform/state/stream.h"
#include "tests/support/faulty_document_store.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// One installation: its own local boxes and auth session, over the shared database file.
struct Device {
    std::shared_ptr<FaultyDocumentStore> store;
    std::shared_ptr<kvstore::FileKeyValueStore> local;
    std::shared_ptr<auth::SqliteAuthService> auth;
    std::shared_ptr<core::FakeClock> clock;
};

// Keeps what a stream delivers.
template <typename T>
struct Collected {
    QList<T> values;
    QStringList errors;
    docdb::ListenerRegistration registration;

    int count() const { return values.size() + errors.size(); }
};

template <typename T>
std::shared_ptr<Collected<T>> collect(const state::Stream<T> &stream)
{
    auto collected = std::make_shared<Collected<T>>();
    std::weak_ptr<Collected<T>> weak = collected;
    collected->registration = stream.listen(
        [weak](const T &value) {
            if (auto c = weak.lock())
                c->values.append(value);
        },
        [weak](std::exception_ptr error) {
            if (auto c = weak.lock())
                c->errors.append(state::describeError(error).detail);
        });
    return collected;
}

// Lets the event loop run until the condition holds (a generous bound, not a timing check).
bool waitUntil(const std::function<bool()> &condition);

// The text form of the cloud error the call throws, or "no error".
QString errorText(const std::function<void()> &call);

// Runs the task like runTask, moving the fake clock on whenever the task sleeps on it.
void runAdvancing(QCoro::Task<void> task, core::FakeClock &clock);

class AccessTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::shared_ptr<Device> newDevice();
    // Creates an account on the device, which ends signed in to it.
    auth::AuthUser signUp(Device &device, const QString &email, const QString &displayName = {});

    void put(const QString &path, const docdb::Map &data);
    docdb::Map read(const QString &path);
    bool exists(const QString &path);

    QTemporaryDir m_dir;
    std::shared_ptr<docdb::SqliteDocumentStore> m_database;
    int m_devices = 0;
    static inline const QString password = QStringLiteral("secret-42");
};

} // namespace testsupport
