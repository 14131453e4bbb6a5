#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>

namespace auth {

// Refuses sign-in for an e-mail once it has failed maxFailures times within the window,
// until the oldest of those failures leaves the window. Kept in memory.
class SignInAttemptLimiter {
public:
    static constexpr int defaultMaxFailures = 5;
    static constexpr std::chrono::minutes defaultWindow{15};

    explicit SignInAttemptLimiter(int maxFailures = defaultMaxFailures,
                                  std::chrono::seconds window = defaultWindow);

    bool allows(const QString &email, const QDateTime &now) const;
    void recordFailure(const QString &email, const QDateTime &now);
    // A successful sign-in wipes the count.
    void forget(const QString &email);

private:
    int recentFailures(const QString &email, const QDateTime &now) const;

    int m_maxFailures;
    std::chrono::seconds m_window;
    QHash<QString, QList<QDateTime>> m_failures;
};

} // namespace auth
