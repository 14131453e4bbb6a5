#pragma once

#include "printer_job_queue_box.h"

#include "core/time/timer_factory.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace printing {

// Keeps one timer set for the next retry pass: soon while an entry may be retried, at the
// earliest scheduled ticket otherwise, none when nothing waits.
class PrinterJobQueueRetrySchedule {
public:
    static constexpr std::chrono::milliseconds shortRetryDelay{200};
    static constexpr std::chrono::milliseconds retryDelay{1500};
    static constexpr int maxAutomaticAttempts = 3;

    PrinterJobQueueRetrySchedule(std::shared_ptr<PrinterJobQueueBox> box, std::shared_ptr<const core::Clock> clock,
                                 std::shared_ptr<core::TimerFactory> timers);

    // What the timer runs; set before the box opens, as no timer is set while it is closed.
    void setPass(std::function<void()> pass);
    void refresh(bool runSoon = false);
    bool isRetryable(const PrinterQueuedJob &entry) const;
    void stop();

private:
    Instant now() const;

    std::shared_ptr<PrinterJobQueueBox> m_box;
    std::shared_ptr<const core::Clock> m_clock;
    std::shared_ptr<core::TimerFactory> m_timers;
    std::function<void()> m_pass;
    struct Armed {
        Instant due;
        std::chrono::milliseconds delay;
    };
    core::Timer m_timer;
    std::optional<Armed> m_armed;
    bool m_stopped = false;
};

} // namespace printing
