#pragma once

#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace rush {

// A TCP relay between the devices and the document server that can cut every connection,
// or, while losing answers, let each request reach the server and then cut the connection
// at the server's first answer, which the device never receives.
class ServerProxy : public QObject {
    Q_OBJECT
public:
    explicit ServerProxy(quint16 upstreamPort);

    quint16 port() const { return m_server.serverPort(); }
    void cutAll();
    void setLosingAnswers(bool losing) { m_losing = losing; }

private:
    struct Pair {
        QTcpSocket *device;
        QTcpSocket *upstream;
    };
    void accept();
    void close(QTcpSocket *device);

    quint16 m_upstreamPort;
    bool m_losing = false;
    QTcpServer m_server;
    QList<Pair> m_pairs;
};

} // namespace rush
