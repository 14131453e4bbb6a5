#pragma once

#include "protocol_client.h"

#include "platform/docdb/query.h"

#include <QObject>
#include <QUrl>

#include <atomic>
#include <vector>

namespace load {

// What the devices of all threads count together, read by the main thread.
struct DeviceTally {
    std::atomic<int> listening{0};
    std::atomic<qint64> changesReceived{0};
    std::atomic<int> failures{0};
};

// A simulated device: says hello, listens on one query and notes when each numbered
// change ("loadChange" in a pushed document) first reached it.
class ListeningDevice : public QObject {
public:
    ListeningDevice(int changes, DeviceTally &tally, QObject *parent);

    // `listening` runs once the listen request is answered.
    void start(const QUrl &url, const docdb::Query &query, std::function<void()> listening);
    // Steady-clock time of the first push of each change; -1 when it never came.
    const std::vector<qint64> &arrivalsNs() const { return m_arrivalsNs; }

private:
    void receivePush(const QCborMap &push);

    ProtocolClient m_client;
    DeviceTally &m_tally;
    std::vector<qint64> m_arrivalsNs;
};

// The devices one thread runs. They connect one after another (each once the previous
// listens), as devices of a restaurant coming up, not as a flood of connections at once.
class DeviceGroup : public QObject {
public:
    DeviceGroup(int devices, int changes, DeviceTally &tally);

    // `queries`: what each device listens to, one per device.
    void start(const QUrl &url, const std::vector<docdb::Query> &queries);
    const std::vector<ListeningDevice *> &devices() const { return m_devices; }

private:
    void startNext(const QUrl &url, const std::vector<docdb::Query> &queries, size_t index);

    std::vector<ListeningDevice *> m_devices;
};

} // namespace load
