#include "printer_job_queue_retry_schedule.h"

namespace printing {

PrinterJobQueueRetrySchedule::PrinterJobQueueRetrySchedule(std::shared_ptr<PrinterJobQueueBox> box,
                                                           std::shared_ptr<const core::Clock> clock,
                                                           std::shared_ptr<core::TimerFactory> timers)
    : m_box(std::move(box)), m_clock(std::move(clock)), m_timers(std::move(timers))
{
}

Instant PrinterJobQueueRetrySchedule::now() const
{
    return Instant{m_clock->nowMicros()};
}

void PrinterJobQueueRetrySchedule::setPass(std::function<void()> pass)
{
    m_pass = std::move(pass);
}

void PrinterJobQueueRetrySchedule::stop()
{
    m_stopped = true;
    m_timer.cancel();
}

bool PrinterJobQueueRetrySchedule::isRetryable(const PrinterQueuedJob &entry) const
{
    // A claim still held is no failure: a device killed while printing a manual retry of a
    // ticket past its automatic attempts must resume it once restarted (or a peer take it
    // once the claim lapses), else it stays claimed and blocks its table for good.
    const bool claimHeld = entry.status == PrinterQueuedJobStatus::pending && entry.deviceId.has_value();
    return (claimHeld || entry.attempts < maxAutomaticAttempts) && shouldAutoRetryPrintJob(entry.asPrintJob(), now());
}

void PrinterJobQueueRetrySchedule::refresh(bool runSoon)
{
    if (m_stopped || !m_box->isOpen() || !m_pass) {
        m_timer.cancel();
        return;
    }
    // A job kept here while the server is away waits for the store, printed or not: each
    // pass tries to hand it over.
    bool retryable = m_box->hasHeldJobs();
    std::optional<Instant> earliest;
    const Instant current = now();
    for (const QString &key : m_box->unsentKeys()) {
        if (retryable)
            break;
        const std::optional<PrinterQueuedJob> found = m_box->entryFor(key);
        if (!found)
            continue;
        const PrinterQueuedJob &entry = *found;
        if (isRetryable(entry)) {
            retryable = true;
            break;
        }
        if (entry.status == PrinterQueuedJobStatus::pending && entry.attempts < maxAutomaticAttempts
            && entry.scheduledAt && *entry.scheduledAt > current && (!earliest || *entry.scheduledAt < *earliest))
            earliest = entry.scheduledAt;
    }
    std::chrono::milliseconds delay;
    if (retryable) {
        delay = runSoon ? shortRetryDelay : retryDelay;
    } else if (earliest) {
        // Rounded up so that the pass finds the job due.
        const qint64 micros = earliest->micros - current.micros;
        delay = micros <= 0 ? shortRetryDelay : std::chrono::milliseconds((micros + 999) / 1000);
    } else {
        m_timer.cancel();
        return;
    }
    // A pass set at least as far out stays where it is: on a busy device refreshes come faster
    // than the delay and would put it off for good. A soon pass is still put back to the full
    // delay, so that a ticket that just failed is not tried again at once.
    const Instant due{current.micros + qint64(delay.count()) * 1000};
    if (m_timer.isActive() && m_armed && m_armed->due.micros <= due.micros && m_armed->delay >= delay)
        return;
    m_armed = Armed{due, delay};
    // The handle is ours: the timer dies with the schedule. Dropping the fired handle may
    // free this callback, so nothing of it is read after that.
    m_timer = m_timers->singleShot(delay, [this] {
        PrinterJobQueueRetrySchedule *const schedule = this;
        schedule->m_armed.reset();
        schedule->m_timer = core::Timer();
        schedule->m_pass();
    });
}

} // namespace printing
