#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

namespace core {

namespace detail {
// The side of a timer factory that its handles reach.
class TimerControl {
public:
    virtual ~TimerControl() = default;
    virtual void cancel(quint64 id) = 0;
    virtual bool isActive(quint64 id) const = 0;
};
} // namespace detail

// A running timer; destroying the handle cancels it. Safe to outlive its factory.
class [[nodiscard]] Timer {
public:
    Timer() = default;
    Timer(std::weak_ptr<detail::TimerControl> control, quint64 id) : m_control(std::move(control)), m_id(id) {}
    Timer(Timer &&other) noexcept;
    Timer &operator=(Timer &&other) noexcept;
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;
    ~Timer() { cancel(); }

    void cancel();
    // False once a single-shot timer has fired or the timer was cancelled.
    bool isActive() const;

private:
    std::weak_ptr<detail::TimerControl> m_control;
    quint64 m_id = 0;
};

// Makes timers on the UI thread; tests use FakeClock.
class TimerFactory {
public:
    virtual ~TimerFactory() = default;

    virtual Timer singleShot(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    virtual Timer periodic(std::chrono::milliseconds interval, std::function<void()> callback) = 0;

    // Completes after the delay; a delay of zero or less does not wait at all.
    QCoro::Task<void> sleep(std::chrono::milliseconds delay);
};

// Qt's event loop timers, precise to the millisecond.
class SystemTimerFactory final : public TimerFactory {
public:
    SystemTimerFactory();
    ~SystemTimerFactory() override;

    Timer singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
    Timer periodic(std::chrono::milliseconds interval, std::function<void()> callback) override;

private:
    class Engine;
    std::shared_ptr<Engine> m_engine;
};

} // namespace core
