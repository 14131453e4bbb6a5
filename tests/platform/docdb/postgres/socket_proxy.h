#pragma once

#include <QString>
#include <QThread>

// Forwards a Unix socket to another on a thread of its own, so that a test can
// cut a device off from the server and let it back without stopping the server.
class SocketProxy {
public:
    SocketProxy(QString listenPath, QString targetPath);
    ~SocketProxy();

    // Closes the listening socket and every forwarded connection.
    void cut();
    void restore();

private:
    QThread m_thread;
    class Relay *m_relay = nullptr;
};
