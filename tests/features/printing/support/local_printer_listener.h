#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

namespace printingtest {

// A local TCP listener on 127.0.0.1 standing in for a network printer.
class LocalPrinterListener : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        // Accepts, keeps every byte of each connection until the client closes it.
        record,
        // Nothing listens on the port: every connection is refused.
        refuse,
        // The accept queue is full, so a connection never completes.
        neverComplete,
        // Accepts, then resets the connection as soon as the first bytes arrive.
        resetMidWrite,
        // The connection completes but nobody ever reads: a long write never ends.
        neverRead,
        // As record, and answers each status request (GS r 1) with one byte once it came.
        answerStatus,
        // Takes every byte up to the status request, then resets without answering it.
        takeAllThenReset,
    };

    explicit LocalPrinterListener(Behaviour behaviour = Behaviour::record);
    ~LocalPrinterListener() override;

    QString ip() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }

    // Connections accepted so far.
    int connectionCount() const { return m_connectionCount; }
    // The bytes of each connection the client closed, in closing order.
    const QList<QByteArray> &receivedPayloads() const { return m_payloads; }
    // The client address of each accepted connection.
    const QList<QHostAddress> &peerAddresses() const { return m_peers; }

    // Runs the event loop until the condition holds (at most 10 s).
    bool waitForPayloads(int count);
    // For the bytes that arrive from now on (not for refuse, neverComplete, neverRead).
    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    // A refusing printer switched on: from now on it listens on its port and records.
    void switchOn();

private:
    void accept();

    Behaviour m_behaviour;
    int m_port = 0;
    int m_connectionCount = 0;
    QList<QByteArray> m_payloads;
    QList<QHostAddress> m_peers;
    std::unique_ptr<QTcpServer> m_server;
    // neverComplete and neverRead: a listening descriptor nobody accepts on, and the
    // connection that fills its queue.
    int m_backlogFd = -1;
    std::unique_ptr<QTcpSocket> m_filler;
};

} // namespace printingtest
