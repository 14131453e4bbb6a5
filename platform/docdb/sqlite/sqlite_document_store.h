#pragma once

#include "platform/docdb/document_store.h"
#include "platform/docdb/listener_hub.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace docdb {

class SqliteEngine;
struct ListenerEvent;

// The embedded backend: one SQLite file (WAL, synchronous=FULL, mode 0600)
// that several processes may share. SQLite work runs on one worker thread;
// callers and listeners are served on the thread that created the store.
class SqliteDocumentStore final : public DocumentStore {
public:
    // Opens or creates the file; throws CloudError when it cannot.
    explicit SqliteDocumentStore(const QString &filePath);
    ~SqliteDocumentStore() override;

    QString backendName() const override { return QStringLiteral("sqlite"); }

    QCoro::Task<DocumentSnapshot> getDocument(const QString &path, Source source = Source::Default) override;
    QCoro::Task<QuerySnapshot> getQuery(const Query &query, Source source = Source::Default) override;
    QCoro::Task<void> commit(const QList<Write> &writes) override;
    using DocumentStore::commit;

    ListenerRegistration listenDocument(const QString &path, const ListenOptions &options, DocumentListener onNext,
                                        ErrorListener onError = {}) override;
    ListenerRegistration listenQuery(const Query &query, const ListenOptions &options, QueryListener onNext,
                                     ErrorListener onError = {}) override;

    // How often other processes' commits are looked for while listeners exist.
    static constexpr int pollIntervalMs = 50;

protected:
    QCoro::Task<std::pair<DocumentSnapshot, qint64>> readForTransaction(const QString &path) override;
    QCoro::Task<bool> commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes) override;

private:
    template <typename Fn>
    auto onWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, SqliteEngine &>>;
    void postToWorker(std::function<void(SqliteEngine &)> job);
    void handle(const ListenerEvent &event);
    ListenerRegistration registration(ListenerHub::Id id);
    void failListener(ListenerHub::Id id, const CloudError &error);
    void removeListener(ListenerHub::Id id);
    void updatePolling();
    void pollTick();

    QThreadPool m_pool;
    std::unique_ptr<SqliteEngine> m_engine;
    ListenerHub m_hub;
    QTimer m_pollTimer;
    bool m_pollInFlight = false;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    // Receives the worker's deliveries; deleted first so none runs after teardown.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace docdb
