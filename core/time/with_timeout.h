#pragma once

#include "core/async/deferred.h"
#include "core/time/timeout_error.h"
#include "core/time/timer_factory.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>

namespace core {

// Waits for the task at most `timeout`, then fails with TimeoutError(message).
// The task is not cancelled: it runs on to its end and its late result (or
// error) is dropped. `timers` is used only when the call starts.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds timeout, TimerFactory &timers,
                           QString message = {})
{
    if (message.isEmpty())
        message = QStringLiteral("Delai depasse apres %1 ms").arg(timeout.count());
    Deferred<T> outcome;
    const Timer timer = timers.singleShot(timeout, [outcome, message]() mutable {
        outcome.setError(std::make_exception_ptr(TimeoutError(message)));
    });
    settleWhenDone(std::move(task), outcome);
    co_return co_await outcome;
}

} // namespace core
