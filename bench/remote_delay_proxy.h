#pragma once

#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>

class QThread;

namespace benchsupport {

// A TCP relay on 127.0.0.1 between devices and the document server that holds every byte
// for a fixed time in each direction, as a distant network would: bytes keep their order
// and nothing is lost. It runs on a thread of its own, so the event loops of the devices
// under measurement never slow it down.
class RemoteDelayProxy {
public:
    RemoteDelayProxy(quint16 serverPort, std::chrono::milliseconds oneWayDelay);
    ~RemoteDelayProxy();
    RemoteDelayProxy(const RemoteDelayProxy &) = delete;
    RemoteDelayProxy &operator=(const RemoteDelayProxy &) = delete;

    // ws://127.0.0.1:<port of the relay>
    QUrl url() const;
    // Applies to bytes received from now on (bytes already held keep their time).
    void setOneWayDelay(std::chrono::milliseconds delay);
    // Every byte the server has sent to the devices through the relay so far.
    qint64 bytesToDevices() const { return m_toDevices.load(); }

private:
    class Relay;
    std::atomic<int> m_delayMs;
    std::atomic<qint64> m_toDevices{0};
    std::unique_ptr<QThread> m_thread;
    Relay *m_relay = nullptr; // lives on m_thread
    quint16 m_port = 0;
};

} // namespace benchsupport
