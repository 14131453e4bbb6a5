#pragma once

#include <QByteArray>
#include <QList>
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
    // Keeps every connection open and accepts new ones, but passes no byte on: a network
    // that drops packets without a word. Resuming drops the stalled connections.
    void stall();
    void resume();

    // From now on, loses the server's answer to about `share` of the statements whose command
    // tag begins with one of `commands` ("COMMIT", "INSERT" ...), on connections opened
    // afterwards (the PostgreSQL protocol is read on those): the connection is then cut, or,
    // as often, goes silent.
    void loseAnswers(double share, const QList<QByteArray> &commands);
    // How many answers were lost so far.
    int lostAnswers();

private:
    QThread m_thread;
    class Relay *m_relay = nullptr;
};
