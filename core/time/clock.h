#pragma once

#include <QDateTime>

namespace core {

// The current time, with microseconds where the system gives them.
struct PreciseTime {
    QDateTime local;       // milliseconds precision
    int extraMicros = 0;   // 0 to 999, beyond the milliseconds
};

// Source of the current time; tests use FakeClock.
class Clock {
public:
    virtual ~Clock() = default;

    // Microseconds since 1970-01-01T00:00:00Z.
    virtual qint64 nowMicros() const = 0;

    QDateTime now() const;
    QDateTime utcNow() const;
    PreciseTime preciseNow() const;
};

class SystemClock final : public Clock {
public:
    qint64 nowMicros() const override;
};

} // namespace core
