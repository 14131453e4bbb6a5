/*
 * Lets plain test code wait for a coroutine: a wrapper coroutine awaits the task, keeps its value
 * or exception and quits a local event loop, after which the caller gets the outcome.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

namespace testsupport {

// Runs a task to completion on a nested event loop and returns its value;
// an exception thrown by the task is rethrown here.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto wrapper = [&](QCoro::Task<T> t) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
            loop.quit();
        };
        auto running = wrapper(std::move(task));
        // A task that never suspends is finished before the wrapper returns, and its quit() had no
        // running loop to end; entering exec() then would wait forever.
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto wrapper = [&](QCoro::Task<T> t) -> QCoro::Task<void> {
            try {
                result.emplace(co_await std::move(t));
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
            loop.quit();
        };
        auto running = wrapper(std::move(task));
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        // Without an error the wrapper has filled the result. The optional spares T a default
        // constructor.
        return std::move(*result);
    }
}

} // namespace testsupport
