#pragma once

#include "platform/docdb/listener_registration.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace state {

// The pushing end of a stream, handed to its source. Once the subscriber has
// cancelled, pushes are ignored, so a late callback from a source is harmless.
template <typename T>
class StreamSink {
public:
    using DataCallback = std::function<void(const T &)>;
    using ErrorCallback = std::function<void(std::exception_ptr)>;

    StreamSink(DataCallback onData, ErrorCallback onError)
        : m_state(std::make_shared<State>(State{std::move(onData), std::move(onError), false}))
    {
    }

    void add(const T &value) const
    {
        if (m_state->closed)
            return;
        // A copy, because the callback may cancel the subscription and drop the original.
        auto callback = m_state->onData;
        if (callback)
            callback(value);
    }
    void addError(std::exception_ptr error) const
    {
        if (m_state->closed)
            return;
        auto callback = m_state->onError;
        if (callback)
            callback(std::move(error));
    }
    template <typename E>
        requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>)
    void addError(E &&error) const
    {
        addError(std::make_exception_ptr(std::forward<E>(error)));
    }
    bool isClosed() const { return m_state->closed; }

    void close() const
    {
        m_state->closed = true;
        m_state->onData = nullptr;
        m_state->onError = nullptr;
    }

private:
    struct State {
        DataCallback onData;
        ErrorCallback onError;
        bool closed;
    };
    std::shared_ptr<State> m_state;
};

// A cold stream: each listen() runs the subscribe function with a fresh sink;
// the registration it returns is removed when the listener is cancelled
// (a document store listener, for instance).
template <typename T>
class Stream {
public:
    using Subscribe = std::function<docdb::ListenerRegistration(StreamSink<T>)>;

    explicit Stream(Subscribe subscribe) : m_subscribe(std::move(subscribe)) {}

    static Stream value(T value)
    {
        return Stream([value = std::move(value)](StreamSink<T> sink) {
            sink.add(value);
            return docdb::ListenerRegistration();
        });
    }
    static Stream error(std::exception_ptr error)
    {
        return Stream([error](StreamSink<T> sink) {
            sink.addError(error);
            return docdb::ListenerRegistration();
        });
    }
    // One value (or error) when the task ends; the task keeps running after a
    // cancel and its result is then dropped. Listen to it once.
    static Stream fromTask(QCoro::Task<T> task)
    {
        auto pending = std::make_shared<std::optional<QCoro::Task<T>>>(std::move(task));
        return Stream([pending](StreamSink<T> sink) {
            if (*pending) {
                forward(std::move(**pending), sink);
                pending->reset();
            }
            return docdb::ListenerRegistration();
        });
    }

    docdb::ListenerRegistration listen(typename StreamSink<T>::DataCallback onData,
                                       typename StreamSink<T>::ErrorCallback onError = {}) const
    {
        StreamSink<T> sink(std::move(onData), std::move(onError));
        auto source = std::make_shared<docdb::ListenerRegistration>(m_subscribe(sink));
        return docdb::ListenerRegistration([sink, source] {
            sink.close();
            source->remove();
        });
    }

private:
    static QCoro::Task<void> forward(QCoro::Task<T> task, StreamSink<T> sink)
    {
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            value.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            sink.addError(failure);
        else
            sink.add(*value);
    }

    Subscribe m_subscribe;
};

} // namespace state
