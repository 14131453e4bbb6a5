#pragma once

#include "protocol_client.h"

#include <QTimer>
#include <QUrl>

#include <atomic>
#include <mutex>
#include <vector>

namespace load {

// One read-and-commit of the honest device: when it began and how long it took.
struct RoundTrip {
    qint64 startNs = 0;
    double ms = 0;
};

// The device a restaurant relies on: signed in, it reads one order and commits a change of
// it, a round every `interval`, one round at a time. Lives on a thread of its own; its
// figures are read from any thread.
class HonestDevice : public QObject {
public:
    HonestDevice(QUrl url, QString secret, QString path, std::chrono::milliseconds interval);

    void start();
    bool isReady() const { return m_ready.load(); }
    int failures() const { return m_failures.load(); }
    // The rounds that began within [fromNs, toNs), in milliseconds.
    std::vector<double> roundsBetween(qint64 fromNs, qint64 toNs) const;

private:
    void round();
    void fail(const QString &what);

    ProtocolClient m_client;
    QUrl m_url;
    QString m_secret;
    QString m_path;
    QTimer m_timer;
    qint64 m_rounds = 0;
    std::atomic<bool> m_ready{false};
    std::atomic<int> m_failures{0};
    mutable std::mutex m_mutex;
    std::vector<RoundTrip> m_roundTrips;
};

} // namespace load
