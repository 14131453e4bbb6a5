#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QPromise>
#include <QQueue>

#include <memory>
#include <utility>

namespace docdb::remote {

// Lets coroutines of one thread go one at a time, in the order they asked: plain writes
// reach the server in the order they were made.
class SerialTurn {
    struct State {
        bool taken = false;
        QQueue<std::shared_ptr<QPromise<void>>> waiting;
    };

public:
    // Gives the turn back when destroyed (to the next in line), even after the SerialTurn is gone.
    class Hold {
    public:
        explicit Hold(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        Hold(Hold &&other) noexcept = default;
        Hold &operator=(Hold &&) = delete;
        ~Hold()
        {
            if (!m_state)
                return;
            if (m_state->waiting.isEmpty()) {
                m_state->taken = false;
                return;
            }
            // Handed over: the turn stays taken.
            m_state->waiting.dequeue()->finish();
        }

    private:
        std::shared_ptr<State> m_state;
    };

    QCoro::Task<Hold> take()
    {
        std::shared_ptr<State> state = m_state;
        if (!state->taken) {
            state->taken = true;
            co_return Hold(state);
        }
        auto waiter = std::make_shared<QPromise<void>>();
        waiter->start();
        QFuture<void> handed = waiter->future();
        state->waiting.enqueue(waiter);
        co_await handed;
        co_return Hold(state);
    }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace docdb::remote
