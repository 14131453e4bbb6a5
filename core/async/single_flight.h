#pragma once

#include "core/async/deferred.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace core {

// One operation in flight per key: a call made while one runs for the same key
// waits for that operation's result (or error) instead of starting another; a
// call after it ended starts a new one. The operation runs to its end even if
// every caller, or this object, is gone.
template <typename Key, typename T>
class SingleFlight {
public:
    using Operation = std::function<QCoro::Task<T>()>;

    QCoro::Task<T> run(Key key, Operation operation)
    {
        Deferred<T> outcome;
        if (auto found = m_flights->find(key); found != m_flights->end()) {
            outcome = found->second;
        } else {
            m_flights->emplace(key, outcome);
            // The flight ends before its waiters resume, so that one of them may start the next.
            settleWhenDone(start(operation), outcome, [flights = m_flights, key] { flights->erase(key); });
        }
        co_return co_await outcome;
    }

    bool isInFlight(const Key &key) const { return m_flights->count(key) > 0; }

private:
    using Flights = std::map<Key, Deferred<T>>;

    // An operation that throws before its first suspension fails its flight like any other error.
    static QCoro::Task<T> start(const Operation &operation)
    {
        try {
            return operation();
        } catch (...) {
            return failed(std::current_exception());
        }
    }
    static QCoro::Task<T> failed(std::exception_ptr error)
    {
        co_await std::suspend_never();
        std::rethrow_exception(error);
    }

    std::shared_ptr<Flights> m_flights = std::make_shared<Flights>();
};

} // namespace core
