/*
 * Simulates time for tests with one engine that holds the current microsecond and the pending
 * timers, keyed by rising id. singleShot() and periodic() only add entries; callbacks run inside
 * advance(), which steps the clock from one due time to the next. Timers are handed a weak pointer
 * to the engine, through which they can be cancelled.
 */
#include "fake_clock.h"

#include <algorithm>
#include <map>

namespace core {

class FakeClock::Engine final : public detail::TimerControl {
public:
    struct Entry {
        qint64 due = 0;
        qint64 interval = 0;  // 0 for a single shot
        std::function<void()> callback;
    };

    void cancel(quint64 id) override { entries.erase(id); }
    bool isActive(quint64 id) const override { return entries.count(id) > 0; }

    qint64 now = 0;
    quint64 nextId = 1;
    std::map<quint64, Entry> entries;
    std::weak_ptr<Engine> self;
};

FakeClock::FakeClock(const QDateTime &start) : m_engine(std::make_shared<Engine>())
{
    m_engine->self = m_engine;
    m_engine->now = start.toMSecsSinceEpoch() * 1000;
}

FakeClock::~FakeClock() = default;

qint64 FakeClock::nowMicros() const
{
    return m_engine->now;
}

Timer FakeClock::singleShot(std::chrono::milliseconds delay, std::function<void()> callback)
{
    const quint64 id = m_engine->nextId++;
    // A delay of zero or less is due now but still waits for the next advance(), even one of 0.
    m_engine->entries[id] = Engine::Entry{m_engine->now + std::max<qint64>(delay.count(), 0) * 1000, 0, std::move(callback)};
    return Timer(std::weak_ptr<detail::TimerControl>(m_engine->self), id);
}

Timer FakeClock::periodic(std::chrono::milliseconds interval, std::function<void()> callback)
{
    // At least a millisecond, so that advancing always ends.
    const qint64 step = std::max<qint64>(interval.count(), 1) * 1000;
    const quint64 id = m_engine->nextId++;
    m_engine->entries[id] = Engine::Entry{m_engine->now + step, step, std::move(callback)};
    return Timer(std::weak_ptr<detail::TimerControl>(m_engine->self), id);
}

void FakeClock::advance(std::chrono::microseconds by)
{
    // Held, in case a callback destroys this clock.
    const auto engine = m_engine;
    const qint64 target = engine->now + std::max<qint64>(by.count(), 0);
    // Searched afresh each round because callbacks may add or cancel timers. From 0, a 10 ms
    // period and an advance of 25 ms fire at 10000 and 20000, then the clock rests at 25000.
    for (;;) {
        auto next = engine->entries.end();
        for (auto it = engine->entries.begin(); it != engine->entries.end(); ++it) {
            if (it->second.due <= target && (next == engine->entries.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == engine->entries.end())
            break;
        engine->now = std::max(engine->now, next->second.due);
        // Copied, since a single shot is erased before the call and a periodic callback may cancel
        // its own timer.
        const auto callback = next->second.callback;
        if (next->second.interval > 0)
            next->second.due += next->second.interval;
        else
            engine->entries.erase(next);
        callback();
    }
    // A callback may itself have advanced the clock past the target, and time must not go back.
    engine->now = std::max(engine->now, target);
}

int FakeClock::pendingTimers() const
{
    return int(m_engine->entries.size());
}

} // namespace core
