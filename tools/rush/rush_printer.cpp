#include "rush_printer.h"

#include "ledger.h"

#include <QTcpSocket>

#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rush {

namespace {

// Transmit status (GS r 1): handled after every byte before it, answered with one byte.
const QByteArray kStatusRequest("\x1d\x72\x01", 3);

} // namespace

RushPrinter::RushPrinter(QString name) : m_name(std::move(name))
{
    listen();
}

RushPrinter::~RushPrinter()
{
    releasePort();
    for (const Connection &connection : m_open)
        connection.socket->deleteLater();
}

void RushPrinter::listen()
{
    m_server = std::make_unique<QTcpServer>();
    // A port just released may be taken by a connection for a moment: tried again for a while.
    for (int attempt = 0; !m_server->listen(QHostAddress::LocalHost, m_port); ++attempt) {
        if (attempt == 50)
            qFatal("printer %s: cannot listen on %d", qPrintable(m_name), m_port);
        QThread::msleep(100);
    }
    m_port = m_server->serverPort();
    connect(m_server.get(), &QTcpServer::newConnection, this, &RushPrinter::accept);
}

void RushPrinter::holdPort()
{
    releasePort();
    m_portHolder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    ::setsockopt(m_portHolder, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_portHolder, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        qWarning("printer %s: port %d not held while refusing", qPrintable(m_name), m_port);
}

void RushPrinter::releasePort()
{
    if (m_portHolder >= 0)
        ::close(m_portHolder);
    m_portHolder = -1;
}

void RushPrinter::setMode(Mode mode)
{
    const Mode before = m_mode;
    m_mode = mode;
    if (mode == Mode::refusing) {
        // Nothing listens on the port: connections are refused.
        m_server.reset();
        holdPort();
    } else if (before == Mode::refusing) {
        releasePort();
        listen();
    }
    if (before == Mode::stalled && mode != Mode::stalled) {
        const QList<Connection> waiting = m_open;
        for (const Connection &connection : waiting)
            read(connection.socket);
    }
}

RushPrinter::Connection *RushPrinter::find(QTcpSocket *socket)
{
    for (Connection &connection : m_open)
        if (connection.socket == socket)
            return &connection;
    return nullptr;
}

void RushPrinter::accept()
{
    while (QTcpSocket *socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        socket->setParent(nullptr);
        ReceivedTicket ticket;
        ticket.printer = m_name;
        m_open.append({socket, ticket});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { read(socket); });
    }
}

void RushPrinter::read(QTcpSocket *socket)
{
    Connection *connection = find(socket);
    if (!connection || m_mode == Mode::stalled)
        return;
    if (m_mode == Mode::resetMidTicket) {
        // Takes a few bytes and goes down.
        const QByteArray part = socket->read(12);
        if (!part.isEmpty()) {
            connection->ticket.bytes += part;
            finish(socket, true, true);
        }
        return;
    }
    const QByteArray bytes = socket->readAll();
    if (!bytes.isEmpty()) {
        const qint64 now = nowMillis();
        if (connection->ticket.bytes.isEmpty())
            connection->ticket.firstByteAt = now;
        connection->ticket.lastByteAt = now;
        connection->ticket.bytes += bytes;
    }
    // The status request comes last and prints nothing: it is not part of the ticket.
    const bool asked = connection->ticket.bytes.endsWith(kStatusRequest);
    if (asked)
        connection->ticket.bytes.chop(kStatusRequest.size());
    // A ticket ends with the cut: a printer that resets then has printed it all, and
    // goes down before answering.
    if (m_mode == Mode::takeAllThenReset && connection->ticket.bytes.contains("\x1dV"))
        finish(socket, false, true);
    else if (socket->state() == QAbstractSocket::UnconnectedState)
        finish(socket, false, false);
    else if (asked)
        socket->write(QByteArray(1, '\0'));
}

void RushPrinter::finish(QTcpSocket *socket, bool torn, bool reset)
{
    for (qsizetype i = 0; i < m_open.size(); ++i) {
        if (m_open[i].socket != socket)
            continue;
        ReceivedTicket ticket = m_open[i].ticket;
        ticket.torn = torn;
        ticket.resetAfterTaking = reset && !torn;
        m_open.removeAt(i);
        if (!ticket.bytes.isEmpty())
            m_tickets.append(ticket);
        break;
    }
    socket->disconnect(this);
    if (reset && socket->socketDescriptor() >= 0) {
        // A zero linger turns the close into a reset.
        const linger hard{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    socket->abort();
    socket->deleteLater();
}

} // namespace rush
