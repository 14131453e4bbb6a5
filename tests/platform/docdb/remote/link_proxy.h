#pragma once

#include <QByteArray>
#include <QStringList>
#include <QThread>
#include <QUrl>

// Forwards TCP connections from a loopback port to the document server on a thread of its
// own, so that a test can cut a device off and let it back without stopping the server.
// It reads the WebSocket frames of plain ws:// (masked from the device, unmasked from the
// server) to know which answers belong to which requests.
class LinkProxy {
public:
    explicit LinkProxy(quint16 targetPort);
    ~LinkProxy();

    // ws://127.0.0.1:PORT; the port stays the same across cut() and restore().
    QUrl url() const;

    // Closes the listening socket and every forwarded connection.
    void cut();
    void restore();
    // Keeps every connection open and accepts new ones, but passes no byte on: a network
    // that drops packets without a word. Resuming drops the stalled connections.
    void stall();
    void resume();

    // From now on, loses the server's answer to about `share` of the requests whose "op" is
    // one of `ops`: the connection is then cut, or, as often, goes silent.
    void loseAnswers(double share, const QStringList &ops);
    // How the connection behaves once an answer is lost.
    enum class AfterLoss { Cut, Silent };
    // Loses the server's answer to the next request whose "op" is `op`, and nothing else.
    void loseNextAnswer(const QString &op, AfterLoss after);
    // How many answers were lost so far.
    int lostAnswers();
    // How many requests with this "op" the devices sent through so far.
    int requests(const QString &op);

private:
    QThread m_thread;
    class LinkRelay *m_relay = nullptr;
    quint16 m_port = 0;
};
