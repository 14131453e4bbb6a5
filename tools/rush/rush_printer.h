#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

namespace rush {

// What a printer received on one connection, with the time of its first and last byte.
struct ReceivedTicket {
    QString printer;
    QByteArray bytes;
    qint64 firstByteAt = 0;
    qint64 lastByteAt = 0;
    // The printer reset the connection after taking every byte.
    bool resetAfterTaking = false;
    // The printer reset the connection part way: what it took never printed.
    bool torn = false;
};

// A network printer on a local port that records every byte, and its faults. A working
// printer answers a status request sent after a ticket once it has taken the ticket; one
// that resets never answers.
class RushPrinter : public QObject {
    Q_OBJECT
public:
    enum class Mode { working, refusing, stalled, resetMidTicket, takeAllThenReset };

    explicit RushPrinter(QString name);
    ~RushPrinter() override;

    const QString &name() const { return m_name; }
    quint16 port() const { return m_port; }
    Mode mode() const { return m_mode; }
    // Back to working: a stalled printer reads what waited.
    void setMode(Mode mode);
    const QList<ReceivedTicket> &tickets() const { return m_tickets; }
    int openConnections() const { return int(m_open.size()); }

private:
    void listen();
    // While refusing, the port stays bound without listening: connections to it are refused,
    // and no other socket of the machine is given it meanwhile.
    void holdPort();
    void releasePort();
    void accept();
    void read(QTcpSocket *socket);
    void finish(QTcpSocket *socket, bool torn, bool reset);

    struct Connection {
        QTcpSocket *socket;
        ReceivedTicket ticket;
    };
    Connection *find(QTcpSocket *socket);

    QString m_name;
    quint16 m_port = 0;
    Mode m_mode = Mode::working;
    std::unique_ptr<QTcpServer> m_server;
    int m_portHolder = -1;
    QList<Connection> m_open;
    QList<ReceivedTicket> m_tickets;
};

} // namespace rush
