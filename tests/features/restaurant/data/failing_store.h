/*
 * Puts a layer over a document store that throws a chosen error code for a chosen path before the
 * call reaches the store, and counts reads and listeners. Tests fill the path tables beforehand;
 * paths not listed go through to the inner store.
 */
#pragma once

#include "tests/support/forwarding_document_store.h"

#include <QHash>

#include <memory>

namespace restauranttest {

// The real store, with failures injected on chosen paths (access rules, an offline server).
class FailingStore final : public testsupport::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    QHash<QString, QString> writeFailures;  // path -> code
    QHash<QString, QString> serverFailures; // path -> code of a server-and-cache read
    QHash<QString, QString> cacheFailures;  // path -> code of a cache-only read
    // Refused reads are counted too, since the counter goes up before the failure is looked up.
    int reads = 0;
    int listens = 0;

    QCoro::Task<docdb::DocumentSnapshot> getDocument(const QString &path, docdb::Source source) override
    {
        ++reads;
        // Any source other than the cache uses the server table, so a path can fail there and
        // still be readable from the cache.
        const auto &failures = source == docdb::Source::Cache ? cacheFailures : serverFailures;
        if (failures.contains(path))
            throw docdb::CloudError::store(failures.value(path), QStringLiteral("refused"));
        co_return co_await m_inner->getDocument(path, source);
    }
    QCoro::Task<void> commit(const QList<docdb::Write> &writes) override
    {
        // All paths are checked before anything is passed on, so one refused path rejects the
        // whole batch and nothing is written.
        for (const auto &write : writes) {
            if (writeFailures.contains(write.path))
                throw docdb::CloudError::store(writeFailures.value(write.path),
                                        QStringLiteral("Missing or\ninsufficient permissions."));
        }
        co_await m_inner->commit(writes);
    }
    docdb::ListenerRegistration listenDocument(const QString &path, const docdb::ListenOptions &options,
                                               docdb::DocumentListener onNext, docdb::ErrorListener onError) override
    {
        ++listens;
        return m_inner->listenDocument(path, options, std::move(onNext), std::move(onError));
    }
    using DocumentStore::commit;
};

} // namespace restauranttest
