/*
 * Keeps one token bucket per key and refills it lazily: no timer runs, take() adds what the
 * elapsed time has earned, up to m_count.
 */
#include "rate_limit.h"

#include <algorithm>

namespace server::net {

// 30 takes per 60 seconds give 0.5 token per second. A period below one second counts as one,
// which avoids dividing by zero. m_lastSweep calls m_clock, so it must stay declared after it.
RateLimit::RateLimit(int count, std::chrono::seconds period, Clock clock)
    : m_count(count), m_perSecond(double(count) / double(std::max<qint64>(1, period.count()))), m_clock(std::move(clock)),
      m_lastSweep(m_clock())
{
}

bool RateLimit::take(const QString &key)
{
    const auto now = m_clock();
    const auto refilled = [&](const Bucket &bucket) {
        const double seconds = std::chrono::duration<double>(now - bucket.at).count();
        return std::min(m_count, bucket.tokens + seconds * m_perSecond);
    };
    // Full buckets tell nothing: dropped now and then, so that many keys seen once do not stay.
    if (now - m_lastSweep > std::chrono::minutes(1)) {
        m_buckets.removeIf([&](const auto &entry) { return refilled(entry.value()) >= m_count; });
        m_lastSweep = now;
    }
    auto bucket = m_buckets.find(key);
    if (bucket == m_buckets.end())
        bucket = m_buckets.insert(key, Bucket{m_count, now});
    // Stored even when the take is refused, so fractions add up: at 0.5 per second, 0.4 becomes
    // 0.9 (refused), then 1.4 a second later (granted).
    bucket->tokens = refilled(*bucket);
    bucket->at = now;
    if (bucket->tokens < 1)
        return false;
    bucket->tokens -= 1;
    return true;
}

} // namespace server::net
