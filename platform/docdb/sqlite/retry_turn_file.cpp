#include "retry_turn_file.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>

#include <chrono>

namespace docdb {

namespace {

class LockFileHold final : public RetryTurnHold {
public:
    explicit LockFileHold(std::unique_ptr<QLockFile> lock) : m_lock(std::move(lock)) {}

private:
    std::unique_ptr<QLockFile> m_lock; // unlocks when destroyed
};

// Null when taken; *unusable tells that no one can take it (no right to create the file).
std::unique_ptr<QLockFile> tryTake(const QString &lockPath, bool *unusable = nullptr)
{
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(RetryTurnFile::staleAfterMs);
    // Also fails while another store of this process holds it: the holder's process is alive.
    if (lock->tryLock(0))
        return lock;
    if (unusable)
        *unusable = lock->error() != QLockFile::LockFailedError;
    return nullptr;
}

class SteadyWaiting final : public RetryTurnFile::Waiting {
public:
    SteadyWaiting() { m_clock.start(); }
    qint64 nowMs() const override { return m_clock.elapsed(); }
    QCoro::Task<void> pause(int ms) override { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

private:
    QElapsedTimer m_clock;
};

} // namespace

RetryTurnFile::RetryTurnFile(const QString &databasePath, std::shared_ptr<Waiting> waiting)
    : m_lockPath(databasePath + QStringLiteral(".retry-turn")),
      m_waiting(waiting ? std::move(waiting) : std::make_shared<SteadyWaiting>())
{
}

QCoro::Task<void> RetryTurnFile::waitWhileTaken() const
{
    const QString lockPath = m_lockPath;
    if (!QFileInfo::exists(lockPath))
        co_return;
    const std::shared_ptr<Waiting> waiting = m_waiting;
    const qint64 start = waiting->nowMs();
    qint64 nextProbeMs = 0;
    while (QFileInfo::exists(lockPath) && waiting->nowMs() - start < maxWaitMs) {
        if (waiting->nowMs() - start >= nextProbeMs) {
            // Taking and giving back at once clears a file its crashed holder left behind.
            if (tryTake(lockPath))
                co_return;
            nextProbeMs = waiting->nowMs() - start + 100;
        }
        co_await waiting->pause(pollMs);
    }
}

QCoro::Task<std::unique_ptr<RetryTurnHold>> RetryTurnFile::take() const
{
    const QString lockPath = m_lockPath;
    const std::shared_ptr<Waiting> waiting = m_waiting;
    const qint64 start = waiting->nowMs();
    for (;;) {
        bool unusable = false;
        if (auto lock = tryTake(lockPath, &unusable))
            co_return std::unique_ptr<RetryTurnHold>(std::make_unique<LockFileHold>(std::move(lock)));
        if (unusable || waiting->nowMs() - start >= maxWaitMs)
            co_return std::unique_ptr<RetryTurnHold>();
        co_await waiting->pause(pollMs);
    }
}

} // namespace docdb
