/*
 * Runs a task to its end and records its value or error in a struct that the caller must keep
 * alive until then.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>

// What a coroutine awaiting a task received.
struct Awaited {
    bool done = false;
    int value = 0;
    QString error;
    std::exception_ptr failure;
};

inline QCoro::Task<void> collect(QCoro::Task<int> task, Awaited &outcome)
{
    try {
        outcome.value = co_await task;
    } catch (const std::exception &error) {
        outcome.error = QString::fromUtf8(error.what());
        outcome.failure = std::current_exception();
    }
    // Set after a value and after a caught error alike.
    outcome.done = true;
}
