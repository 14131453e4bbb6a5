#pragma once

#include "platform/docdb/document_store.h"
#include "platform/docdb/listener_registration.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <variant>

namespace core {

template <typename Event>
using EventSource = std::function<docdb::ListenerRegistration(std::function<void(const Event &)>)>;

namespace detail {

template <typename Event>
struct SerialQueue {
    QList<Event> pending;
    bool draining = false;
    bool cancelled = false;
};

template <typename Event, typename T>
QCoro::Task<void> drainSerialQueue(std::shared_ptr<SerialQueue<Event>> queue, state::StreamSink<T> sink,
                                   std::function<QCoro::Task<T>(Event)> map)
{
    queue->draining = true;
    while (!queue->pending.isEmpty() && !queue->cancelled) {
        Event event = queue->pending.takeFirst();
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            value.emplace(co_await map(std::move(event)));
        } catch (...) {
            failure = std::current_exception();
        }
        if (queue->cancelled)
            break;
        if (value)
            sink.add(*value);
        else
            sink.addError(failure);
    }
    queue->draining = false;
}

} // namespace detail

// Maps each event to a value, strictly one after another: the mapping of an event
// starts when the previous one has ended, so values come out in event order. A
// failed mapping is delivered as an error and later events still come through.
template <typename Event, typename T>
state::Stream<T> serialMap(EventSource<Event> events, std::function<QCoro::Task<T>(Event)> map)
{
    return state::Stream<T>([events, map](state::StreamSink<T> sink) {
        auto queue = std::make_shared<detail::SerialQueue<Event>>();
        auto source = std::make_shared<docdb::ListenerRegistration>(events([queue, sink, map](const Event &event) {
            queue->pending.append(event);
            if (!queue->draining)
                detail::drainSerialQueue<Event, T>(queue, sink, map);
        }));
        return docdb::ListenerRegistration([queue, source] {
            queue->cancelled = true;
            source->remove();
        });
    });
}

// Events of a Qt signal (plus one at once when `emitNow`), each carrying what
// `read` gives at that moment.
template <typename Event, typename Sender, typename Signal>
EventSource<Event> signalEvents(Sender *sender, Signal signal, std::function<Event()> read, bool emitNow)
{
    return [sender, signal, read, emitNow](std::function<void(const Event &)> onEvent) {
        auto context = std::make_shared<QObject>();
        QObject::connect(sender, signal, context.get(), [read, onEvent] { onEvent(read()); });
        if (emitNow)
            onEvent(read());
        return docdb::ListenerRegistration([context]() mutable { context.reset(); });
    };
}

// Snapshots of a query listener, or its failure, as events in arrival order.
using QueryEvent = std::variant<docdb::QuerySnapshot, std::exception_ptr>;

inline EventSource<QueryEvent> queryEvents(docdb::DocumentStore &store, const docdb::Query &query,
                                           const docdb::ListenOptions &options)
{
    auto *target = &store;
    return [target, query, options](std::function<void(const QueryEvent &)> onEvent) {
        return target->listenQuery(
            query, options, [onEvent](const docdb::QuerySnapshot &snapshot) { onEvent(QueryEvent(snapshot)); },
            [onEvent](const docdb::CloudError &error) { onEvent(QueryEvent(std::make_exception_ptr(error))); });
    };
}

} // namespace core
