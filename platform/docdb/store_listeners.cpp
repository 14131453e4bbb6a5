/*
 * Registers document and query listeners with both a hub, which holds the callbacks, and a worker,
 * which is told what to watch. Events come back through post(), which queues them to the thread of
 * m_context, where handle() passes them to the hub by listener id. Bad arguments take the same
 * path as an error event, so the worker never hears of them.
 */
#include "store_listeners.h"

#include "document_path.h"

#include <optional>

namespace docdb {

StoreListeners::StoreListeners(Worker worker) : m_worker(std::move(worker)) {}

ListenerRegistration StoreListeners::listenDocument(const QString &path, const ListenOptions &options,
                                                    DocumentListener onNext, ErrorListener onError)
{
    // Added before the path is checked, so that a rejected path already has an id to which its
    // error can be delivered.
    const ListenerHub::Id id = m_hub.addDocument(options, std::move(onNext), std::move(onError));
    try {
        paths::documentSegments(path);
    } catch (const CloudError &error) {
        // Reported from the event loop, like every other delivery.
        post(ListenerEvent{id, error});
        return registration(id);
    }
    m_worker.addDocument(id, path);
    m_worker.countChanged();
    return registration(id);
}

ListenerRegistration StoreListeners::listenQuery(const Query &query, const ListenOptions &options,
                                                 QueryListener onNext, ErrorListener onError)
{
    const ListenerHub::Id id = m_hub.addQuery(options, std::move(onNext), std::move(onError));
    std::optional<QueryMatcher> matcher;
    try {
        // Past a limit a document that leaves lets in one never heard of: only a whole answer tells.
        if (options.changesOnly && query.limit)
            throw CloudError::store(codes::invalidArgument,
                                    QStringLiteral("Une ecoute des seuls changements ne prend pas de limite."));
        // Building the matcher can throw too, and ends in the same queued error as the check
        // above.
        matcher.emplace(query);
    } catch (const CloudError &error) {
        post(ListenerEvent{id, error});
        return registration(id);
    }
    m_worker.addQuery(id, *matcher, options.changesOnly);
    m_worker.countChanged();
    return registration(id);
}

void StoreListeners::post(ListenerEvent event)
{
    // m_context is the receiver of the call: once it is destroyed, Qt drops the calls still queued
    // for it, so the captured `this` is not used afterwards.
    QMetaObject::invokeMethod(
        m_context.get(), [this, event = std::move(event)] { handle(event); }, Qt::QueuedConnection);
}

ListenerRegistration StoreListeners::registration(ListenerHub::Id id)
{
    // Held weakly, so a registration does not keep the store's listeners alive. m_lifetime is
    // declared after m_hub and so destroyed before it: a registration released while the hub goes
    // away finds it expired and does nothing.
    std::weak_ptr<int> alive = m_lifetime;
    return ListenerRegistration([this, alive, id] {
        if (!alive.expired())
            remove(id);
    });
}

void StoreListeners::remove(ListenerHub::Id id)
{
    // An id the hub no longer holds is ignored, so neither the worker nor the count hook runs
    // again for it.
    if (!m_hub.contains(id))
        return;
    m_hub.remove(id);
    m_worker.remove(id);
    m_worker.countChanged();
}

void StoreListeners::handle(const ListenerEvent &event)
{
    if (const auto *doc = std::get_if<DocumentSnapshot>(&event.payload)) {
        m_hub.deliver(event.listenerId, *doc);
    } else if (const auto *query = std::get_if<QuerySnapshot>(&event.payload)) {
        // What is neither kind of snapshot is an error. It counts only while the hub still knows
        // the listener, and the worker drops the listener before the error callback runs.
        m_hub.deliver(event.listenerId, *query);
    } else if (m_hub.contains(event.listenerId)) {
        const quint64 id = event.listenerId;
        m_worker.remove(id);
        m_hub.deliverError(id, std::get<CloudError>(event.payload));
        m_worker.countChanged();
    }
}

} // namespace docdb
