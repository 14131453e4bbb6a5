#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>

namespace docdb {

// Runs fn(engine) on the store's worker pool and resumes the caller on its own
// thread. The pool and the engine must outlive the task (stores wait for their
// pool before destroying the engine).
template <typename Engine, typename Fn>
auto callOnWorker(QThreadPool &pool, Engine &engine, Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, Engine &>>
{
    using R = std::invoke_result_t<Fn &, Engine &>;
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    struct Outcome {
        std::optional<Stored> value;
        std::exception_ptr error;
    };
    Engine *target = &engine;
    // Errors travel back as values: the caller rethrows them on its own thread.
    auto work = [target, fn = std::move(fn)]() mutable {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<R>) {
                fn(*target);
                outcome.value = true;
            } else {
                outcome.value.emplace(fn(*target));
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    };
    // A named future: g++ 12 miscompiles co_await on the call itself.
    QFuture<Outcome> future = QtConcurrent::run(&pool, std::move(work));
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome.value);
}

} // namespace docdb
