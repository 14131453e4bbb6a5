/*
 * Derives Qt date-times from one count of microseconds, which a subclass supplies.
 */
#include "clock.h"

#include <chrono>

namespace core {

namespace {

// Rounds down also before 1970: -1 gives -1, where plain division would give 0.
qint64 floorMillis(qint64 micros)
{
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

} // namespace

QDateTime Clock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(floorMillis(nowMicros()), Qt::LocalTime);
}

QDateTime Clock::utcNow() const
{
    return QDateTime::fromMSecsSinceEpoch(floorMillis(nowMicros()), Qt::UTC);
}

PreciseTime Clock::preciseNow() const
{
    // Read once, so both parts describe the same instant; -1 gives millisecond -1 and 999 extra
    // microseconds.
    const qint64 micros = nowMicros();
    const qint64 millis = floorMillis(micros);
    return {QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime), int(micros - millis * 1000)};
}

qint64 SystemClock::nowMicros() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace core
