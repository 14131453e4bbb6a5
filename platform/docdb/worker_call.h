#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace docdb {

// Runs `work` on the pool, then resumes the awaiting coroutine from its own thread's
// event loop. One wake-up each way: a future with its watcher costs several events
// per call, each one a wake-up of the other thread.
class WorkerHop {
public:
    WorkerHop(QThreadPool &pool, std::function<void()> work) : m_pool(pool), m_work(std::move(work)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller)
    {
        // The dispatcher lives as long as the thread's event loop: a receiver that stays
        // even when whatever started the call is gone by the time the work is done. Watched,
        // because a store kept past the end of the program may still finish work then:
        // with no loop left to resume on, the caller is left suspended.
        QPointer<QObject> home = QAbstractEventDispatcher::instance();
        if (!home)
            home = QCoreApplication::instance();
        m_pool.start([work = std::move(m_work), home, caller] {
            work();
            if (QCoreApplication::closingDown() || !home)
                return;
            QMetaObject::invokeMethod(home.data(), [caller] { caller.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}

private:
    QThreadPool &m_pool;
    std::function<void()> m_work;
};

// Runs fn(engine) on the store's worker pool and resumes the caller on its own
// thread. The pool and the engine must outlive the task (stores wait for their
// pool before destroying the engine).
template <typename Engine, typename Fn>
auto callOnWorker(QThreadPool &pool, Engine &engine, Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, Engine &>>
{
    using R = std::invoke_result_t<Fn &, Engine &>;
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    std::optional<Stored> value;
    std::exception_ptr error;
    Engine *target = &engine;
    // Errors travel back as values: the caller rethrows them on its own thread. The
    // frame, and so what the work writes into, lives until the caller is resumed.
    // A named awaiter: g++ 12 miscompiles co_await on a temporary.
    WorkerHop hop(pool, [&] {
        try {
            if constexpr (std::is_void_v<R>) {
                fn(*target);
                value = true;
            } else {
                value.emplace(fn(*target));
            }
        } catch (...) {
            error = std::current_exception();
        }
    });
    co_await hop;
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*value);
}

} // namespace docdb
