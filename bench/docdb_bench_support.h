#pragma once

// What the document store benchmarks share: waiting on a real event loop, percentiles,
// the resident memory of a process, and order files built once and kept under /tmp.
#include "order_document.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace benchsupport {

// Turns a real event loop, as the application does, until `done` holds; the
// listeners call check() after each delivery, so nothing is polled.
class LoopWait {
public:
    explicit LoopWait(std::function<bool()> done) : m_done(std::move(done)) {}

    void check()
    {
        if (m_done())
            m_loop.quit();
    }

    // True when done within the time-out.
    bool wait(int timeoutMs)
    {
        if (m_done())
            return true;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        timeout.start(timeoutMs);
        m_loop.exec();
        return m_done();
    }

private:
    std::function<bool()> m_done;
    QEventLoop m_loop;
};

// Turns a real event loop for a while (the deliveries of the stores run meanwhile).
inline void turnLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// VmRSS of this process in MB.
inline double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// Orders of a restaurant after months of service: `count` whole orders, 500 of them open.
constexpr int openOrders = 500;

inline bool isOpenOrder(int index, int count, int open = openOrders)
{
    return index % (count / open) == 0;
}

inline QString orderPath(int index)
{
    return QStringLiteral("orders/%1").arg(index, 6, 10, QLatin1Char('0'));
}

// A file kept between runs under /tmp: built by `build` under a temporary name the first
// time, so that an interrupted build is never taken for a complete one.
inline QString cachedFile(const QString &name, const std::function<void(const QString &path)> &build)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("orvanel-docdb-bench-v3"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo::exists(path))
        return path;
    const QString building = path + QStringLiteral(".building");
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(building + QLatin1String(suffix));
    build(building);
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    QFile::rename(building, path);
    return path;
}

} // namespace benchsupport
