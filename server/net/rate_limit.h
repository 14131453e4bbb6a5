#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>

namespace server::net {

// At most `count` takes per `period` for each key, refilled evenly (a token bucket). The
// clock is given so that tests need not wait. Main thread.
class RateLimit {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RateLimit(int count, std::chrono::seconds period, Clock clock = &std::chrono::steady_clock::now);

    // Takes one for `key`; false (nothing taken) when its budget is spent.
    bool take(const QString &key);

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point at;
    };

    double m_count;
    double m_perSecond;
    Clock m_clock;
    QHash<QString, Bucket> m_buckets;
    std::chrono::steady_clock::time_point m_lastSweep;
};

} // namespace server::net
