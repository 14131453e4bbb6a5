/*
 * Keeps a list of failure times per e-mail and counts those still inside a sliding window; the
 * address is the key exactly as given, so callers must pass one spelling.
 */
#include "sign_in_attempt_limiter.h"

#include <algorithm>

namespace auth {

SignInAttemptLimiter::SignInAttemptLimiter(int maxFailures, std::chrono::seconds window)
    : m_maxFailures(maxFailures), m_window(window)
{
}

bool SignInAttemptLimiter::allows(const QString &email, const QDateTime &now) const
{
    return recentFailures(email, now) < m_maxFailures;
}

void SignInAttemptLimiter::recordFailure(const QString &email, const QDateTime &now)
{
    QList<QDateTime> &times = m_failures[email];
    const QDateTime windowStart = now.addSecs(-m_window.count());
    // A failure exactly one window old is out: at 12:15 with 15 minutes, one from 12:00 is
    // dropped, matching the strict comparison in recentFailures.
    times.removeIf([&](const QDateTime &at) { return at <= windowStart; });
    times.append(now);
}

void SignInAttemptLimiter::forget(const QString &email)
{
    m_failures.remove(email);
}

int SignInAttemptLimiter::recentFailures(const QString &email, const QDateTime &now) const
{
    const auto it = m_failures.constFind(email);
    if (it == m_failures.constEnd())
        return 0;
    const QDateTime windowStart = now.addSecs(-m_window.count());
    return int(std::count_if(it->cbegin(), it->cend(), [&](const QDateTime &at) { return at > windowStart; }));
}

} // namespace auth
