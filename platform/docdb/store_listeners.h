#pragma once

#include "listener_event.h"
#include "listener_hub.h"
#include "query_matcher.h"

#include <QObject>

#include <functional>
#include <memory>

namespace docdb {

// The listener side of a store whose engine runs on a worker thread: registrations that
// stay safe after the store is gone, arguments checked before the worker hears of them,
// and the worker's events delivered on the thread that created the store.
class StoreListeners {
public:
    // Jobs the store queues on its worker; the count hook runs whenever listeners come or go.
    struct Worker {
        std::function<void(quint64 id, QString path)> addDocument;
        std::function<void(quint64 id, QueryMatcher matcher, bool changesOnly)> addQuery;
        std::function<void(quint64 id)> remove;
        std::function<void()> countChanged = [] {};
    };

    explicit StoreListeners(Worker worker);

    ListenerRegistration listenDocument(const QString &path, const ListenOptions &options, DocumentListener onNext,
                                        ErrorListener onError);
    ListenerRegistration listenQuery(const Query &query, const ListenOptions &options, QueryListener onNext,
                                     ErrorListener onError);

    // From the worker thread: delivered later on the store's thread, unless closed by then.
    void post(ListenerEvent event);
    // Call once the worker has stopped: nothing posted is delivered after this.
    void close() { m_context.reset(); }

    bool isEmpty() const { return m_hub.isEmpty(); }
    // Receives deliveries on the store's thread, for the store's own queued work.
    QObject *context() const { return m_context.get(); }

private:
    void handle(const ListenerEvent &event);
    ListenerRegistration registration(ListenerHub::Id id);
    void remove(ListenerHub::Id id);

    Worker m_worker;
    ListenerHub m_hub;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace docdb
