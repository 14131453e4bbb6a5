#pragma once

#include "tests/support/wait_limit.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <exception>
#include <optional>

namespace printingtest {

// Starts a task and lets the test drive time while it runs.
template <typename T>
class TaskRunner {
public:
    explicit TaskRunner(QCoro::Task<T> task) : m_running(run(std::move(task))) {}

    bool isDone() const { return m_result.has_value() || m_error; }
    // Runs the event loop until the task ends.
    bool waitForDone()
    {
        return QTest::qWaitFor([this] { return isDone(); }, testsupport::kWaitLimitMs);
    }
    const T &result() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return *m_result;
    }

private:
    QCoro::Task<void> run(QCoro::Task<T> task)
    {
        try {
            m_result.emplace(co_await task);
        } catch (...) {
            m_error = std::current_exception();
        }
    }

    std::optional<T> m_result;
    std::exception_ptr m_error;
    QCoro::Task<void> m_running;
};

} // namespace printingtest
