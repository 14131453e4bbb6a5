/*
 * Runs callbacks from Qt's event loop timers and hands out move-only handles to them. The factory
 * owns an engine that keeps the callbacks under ids of its own. A handle holds such an id and a
 * weak pointer to the engine, so cancelling after the engine is gone does nothing.
 */
#include "timer_factory.h"

#include "core/async/deferred.h"

#include <QObject>
#include <QTimerEvent>

#include <map>

namespace core {

// The source is left with id 0, which names no timer since the engine counts from 1.
Timer::Timer(Timer &&other) noexcept : m_control(std::move(other.m_control)), m_id(std::exchange(other.m_id, 0)) {}

Timer &Timer::operator=(Timer &&other) noexcept
{
    if (this != &other) {
        // The timer held so far is stopped first; once its id is overwritten, no handle could
        // cancel it.
        cancel();
        m_control = std::move(other.m_control);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void Timer::cancel()
{
    if (auto control = m_control.lock())
        control->cancel(m_id);
    m_control.reset();
}

bool Timer::isActive() const
{
    const auto control = m_control.lock();
    return control && control->isActive(m_id);
}

QCoro::Task<void> TimerFactory::sleep(std::chrono::milliseconds delay)
{
    if (delay.count() <= 0)
        co_return;
    Deferred<void> elapsed;
    // The named handle stays in the coroutine's frame during the wait. A discarded one would
    // cancel the timer at once and the wait would not end.
    const Timer timer = singleShot(delay, [elapsed]() mutable { elapsed.setValue(); });
    co_await elapsed;
}

class SystemTimerFactory::Engine final : public QObject, public detail::TimerControl {
public:
    Timer start(std::chrono::milliseconds interval, bool repeat, std::function<void()> callback)
    {
        const quint64 id = m_nextId++;
        // A negative interval is raised to 0.
        const int qtId = startTimer(std::max<qint64>(interval.count(), 0), Qt::PreciseTimer);
        m_entries[id] = Entry{qtId, repeat, std::move(callback)};
        m_ids[qtId] = id;
        return Timer(std::weak_ptr<detail::TimerControl>(m_self), id);
    }

    void cancel(quint64 id) override
    {
        const auto found = m_entries.find(id);
        if (found == m_entries.end())
            return;
        killTimer(found->second.qtId);
        m_ids.erase(found->second.qtId);
        m_entries.erase(found);
    }
    bool isActive(quint64 id) const override { return m_entries.count(id) > 0; }

    // Set by the factory's constructor before any start(), which builds handles from it. Weak, so
    // that the engine does not keep itself alive.
    std::weak_ptr<Engine> m_self;

protected:
    void timerEvent(QTimerEvent *event) override
    {
        const auto idFound = m_ids.find(event->timerId());
        if (idFound == m_ids.end())
            return;
        const quint64 id = idFound->second;
        // A copy: the callback may cancel its own timer.
        const auto callback = m_entries[id].callback;
        // A single-shot timer is removed before its callback runs, so its handle already reads as
        // inactive inside the callback and Qt does not fire it again.
        if (!m_entries[id].repeat)
            cancel(id);
        callback();
    }

private:
    struct Entry {
        int qtId = 0;
        bool repeat = false;
        std::function<void()> callback;
    };
    // Changed together with m_ids: start() adds to both and cancel() erases from both. Own ids are
    // not reused, whereas Qt may give a freed timer id again, so an old handle cannot stop a newer
    // timer.
    std::map<quint64, Entry> m_entries;
    std::map<int, quint64> m_ids;
    quint64 m_nextId = 1;
};

SystemTimerFactory::SystemTimerFactory() : m_engine(std::make_shared<Engine>())
{
    m_engine->m_self = m_engine;
}

SystemTimerFactory::~SystemTimerFactory() = default;

Timer SystemTimerFactory::singleShot(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return m_engine->start(delay, false, std::move(callback));
}

Timer SystemTimerFactory::periodic(std::chrono::milliseconds interval, std::function<void()> callback)
{
    return m_engine->start(interval, true, std::move(callback));
}

} // namespace core
