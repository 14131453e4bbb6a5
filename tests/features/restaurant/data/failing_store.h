#pragma once

#include "platform/docdb/document_store.h"

#include <QHash>

#include <memory>
#include <stdexcept>

namespace restauranttest {

// The real store, with failures injected on chosen paths (access rules, an offline server).
class FailingStore final : public docdb::DocumentStore {
public:
    explicit FailingStore(std::shared_ptr<docdb::DocumentStore> inner) : m_inner(std::move(inner)) {}

    QHash<QString, QString> writeFailures;  // path -> code
    QHash<QString, QString> serverFailures; // path -> code of a server-and-cache read
    QHash<QString, QString> cacheFailures;  // path -> code of a cache-only read
    int reads = 0;
    int listens = 0;

    QString backendName() const override { return m_inner->backendName(); }
    QCoro::Task<docdb::DocumentSnapshot> getDocument(const QString &path, docdb::Source source) override
    {
        ++reads;
        const auto &failures = source == docdb::Source::Cache ? cacheFailures : serverFailures;
        if (failures.contains(path))
            throw docdb::CloudError::store(failures.value(path), QStringLiteral("refused"));
        co_return co_await m_inner->getDocument(path, source);
    }
    QCoro::Task<docdb::QuerySnapshot> getQuery(const docdb::Query &query, docdb::Source source) override
    {
        return m_inner->getQuery(query, source);
    }
    QCoro::Task<void> commit(const QList<docdb::Write> &writes) override
    {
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
    docdb::ListenerRegistration listenQuery(const docdb::Query &query, const docdb::ListenOptions &options,
                                            docdb::QueryListener onNext, docdb::ErrorListener onError) override
    {
        return m_inner->listenQuery(query, options, std::move(onNext), std::move(onError));
    }

protected:
    QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>> readForTransaction(const QString &) override
    {
        throw std::logic_error("not used by the profile");
    }
    QCoro::Task<bool> commitIfUnchanged(const QList<docdb::ReadVersion> &, const QList<docdb::Write> &) override
    {
        throw std::logic_error("not used by the profile");
    }

private:
    std::shared_ptr<docdb::DocumentStore> m_inner;
};

} // namespace restauranttest
