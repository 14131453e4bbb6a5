#pragma once

#include "core/time/clock.h"
#include "core/time/timer_factory.h"

#include <chrono>
#include <memory>

namespace core {

// Clock and timers that move only when a test advances them. Advancing fires
// every timer that falls due, in time order (creation order on ties), with the
// clock set to each one's due time, and resumes coroutines sleeping on them.
class FakeClock final : public Clock, public TimerFactory {
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime));
    ~FakeClock() override;

    qint64 nowMicros() const override;
    Timer singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
    Timer periodic(std::chrono::milliseconds interval, std::function<void()> callback) override;

    void advance(std::chrono::microseconds by);
    int pendingTimers() const;

private:
    class Engine;
    std::shared_ptr<Engine> m_engine;
};

} // namespace core
