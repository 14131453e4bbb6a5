#pragma once

#include "protocol_client.h"

#include "platform/docdb/value.h"
#include "platform/docdb/write.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace load {

// The one writing device: stores the open orders, then changes them one after another at
// a steady rate, each change a whole order numbered by "loadChange".
class SteadyWriter : public QObject {
public:
    SteadyWriter(QString collectionPath, int openOrders, QObject *parent = nullptr);

    // Connects and stores the open orders (and a few closed ones nobody listens to).
    void prepare(const QUrl &url, std::function<void()> ready);
    // Commits `changes` changes, one every `interval`; `done` runs after the last answer.
    void run(int changes, std::chrono::milliseconds interval, std::function<void()> done);

    // Steady-clock times at which each change was sent and its commit answered.
    const std::vector<qint64> &sentNs() const { return m_sentNs; }
    const std::vector<qint64> &answeredNs() const { return m_answeredNs; }
    int failures() const { return m_failures; }

private:
    docdb::Map order(bool closed, qint64 change) const;
    QString orderPath(int index) const;
    void commit(const QList<docdb::Write> &writes, std::function<void()> answered);
    void sendDue();

    ProtocolClient m_client;
    QString m_collectionPath;
    int m_openOrders;
    int m_failures = 0;
    QTimer m_timer;
    QElapsedTimer m_sinceStart;
    std::chrono::milliseconds m_interval{};
    int m_next = 0;
    int m_answered = 0;
    std::function<void()> m_done;
    std::vector<qint64> m_sentNs;
    std::vector<qint64> m_answeredNs;
};

} // namespace load
