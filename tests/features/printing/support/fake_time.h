#pragma once

#include "support/fake_clock.h"

#include <QList>

#include <chrono>
#include <memory>

namespace printingtest {

// Fake time that also keeps every delay asked of it, so a test knows what a
// service is waiting for before it moves the clock.
class RecordingTimers final : public core::TimerFactory {
public:
    core::Timer singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        delays.append(delay);
        return clock->singleShot(delay, std::move(callback));
    }
    core::Timer periodic(std::chrono::milliseconds interval, std::function<void()> callback) override
    {
        delays.append(interval);
        return clock->periodic(interval, std::move(callback));
    }

    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>();
    QList<std::chrono::milliseconds> delays;
};

} // namespace printingtest
