#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <optional>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace core {

// A result that is settled once and awaited by any number of coroutines; each
// waiter gets a copy of the value or the same error. The first settlement wins.
// Waiters are resumed inside setValue/setError, in the order they started waiting.
template <typename T = void>
class Deferred {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    bool isSettled() const { return m_state->result.index() != 0; }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    bool setValue(U value)
    {
        return settle(Result(std::in_place_index<1>, std::move(value)));
    }
    template <typename U = T>
        requires std::is_void_v<U>
    bool setValue()
    {
        return settle(Result(std::in_place_index<1>, std::monostate{}));
    }
    bool setError(std::exception_ptr error) { return settle(Result(std::in_place_index<2>, std::move(error))); }

    auto operator co_await() const
    {
        struct Awaiter {
            std::shared_ptr<typename Deferred::State> state;
            bool await_ready() const noexcept { return state->result.index() != 0; }
            void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
            T await_resume() const
            {
                if (state->result.index() == 2)
                    std::rethrow_exception(std::get<2>(state->result));
                if constexpr (!std::is_void_v<T>)
                    return std::get<1>(state->result);
            }
        };
        return Awaiter{m_state};
    }

private:
    using Result = std::variant<std::monostate, Stored, std::exception_ptr>;
    struct State {
        Result result;
        std::vector<std::coroutine_handle<>> waiters;
    };

    bool settle(Result result)
    {
        if (isSettled())
            return false;
        // Keeps the state alive while waiters run, even if they drop every handle.
        const auto state = m_state;
        state->result = std::move(result);
        const auto waiters = std::exchange(state->waiters, {});
        for (const auto waiter : waiters)
            waiter.resume();
        return true;
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Runs the task to its end, then settles `outcome` with its result or error;
// `beforeSettle` runs in between. Its own frame keeps the task alive, so the
// task finishes even when nobody waits for `outcome` any more.
template <typename T>
QCoro::Task<void> settleWhenDone(QCoro::Task<T> task, Deferred<T> outcome, std::function<void()> beforeSettle = {})
{
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            value.emplace();
        } else {
            value.emplace(co_await task);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (beforeSettle)
        beforeSettle();
    if (failure)
        outcome.setError(failure);
    else if constexpr (std::is_void_v<T>)
        outcome.setValue();
    else
        outcome.setValue(std::move(*value));
}

} // namespace core
