/*
 * Plays a network printer on the loopback address, failing in the way the chosen Behaviour asks.
 * The recording and resetting behaviours use a QTcpServer whose sockets are read by lambdas on the
 * event loop; two others use a bare listening descriptor and leave the answers to the kernel. The
 * system picks the port, so a client must ask for it. Bytes are gathered per connection and become
 * a payload only when that connection ends.
 */
#include "local_printer_listener.h"
#include "tests/support/wait_limit.h"

#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace printingtest {

namespace {

// A listening socket on 127.0.0.1 on which nothing is ever accepted. With an accept
// queue of one, once a connection fills it, further handshakes get no answer at all.
int unacceptedListener(int backlog, int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname, which must come after bind, reads the
    // choice back.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("listener impossible");
    port = ntohs(address.sin_port);
    return fd;
}

const QByteArray statusRequest("\x1d\x72\x01", 3);

void resetConnection(QTcpSocket *socket)
{
    // Lingering for zero seconds makes closing send a reset rather than a normal end of
    // connection. It must be set before abort, which closes the descriptor.
    const linger abortive{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
    socket->abort();
}

} // namespace

LocalPrinterListener::LocalPrinterListener(Behaviour behaviour) : m_behaviour(behaviour)
{
    if (behaviour == Behaviour::neverRead) {
        // The queue has room, so the kernel completes the handshake although nobody accepts.
        m_backlogFd = unacceptedListener(8, m_port);
        return;
    }
    if (behaviour == Behaviour::neverComplete) {
        m_backlogFd = unacceptedListener(0, m_port);
        m_filler = std::make_unique<QTcpSocket>();
        m_filler->connectToHost(QHostAddress::LocalHost, quint16(m_port));
        // Waits until the queue is full before the constructor returns; otherwise a client of the
        // test could take the place first.
        if (!m_filler->waitForConnected(10000))
            throw std::runtime_error("file d'attente non remplie");
        return;
    }
    m_server = std::make_unique<QTcpServer>();
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("listener impossible");
    m_port = m_server->serverPort();
    // The server object and the port number are kept, since switchOn listens on them again.
    if (behaviour == Behaviour::refuse) {
        // The port was just free; once closed, nothing answers on it.
        m_server->close();
        return;
    }
    connect(m_server.get(), &QTcpServer::newConnection, this, &LocalPrinterListener::accept);
}

void LocalPrinterListener::switchOn()
{
    // Works only after refuse: neverComplete and neverRead have no server, and a server already
    // listening makes listen fail.
    m_behaviour = Behaviour::record;
    if (!m_server->listen(QHostAddress::LocalHost, quint16(m_port)))
        throw std::runtime_error("listener impossible");
    connect(m_server.get(), &QTcpServer::newConnection, this, &LocalPrinterListener::accept, Qt::UniqueConnection);
}

LocalPrinterListener::~LocalPrinterListener()
{
    if (m_backlogFd >= 0)
        ::close(m_backlogFd);
}

void LocalPrinterListener::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connectionCount;
        m_peers.append(socket->peerAddress());
        // One buffer per connection, shared by its two lambdas, so parallel connections do not mix
        // their bytes.
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<qsizetype>(0);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
            buffer->append(socket->readAll());
            // The behaviour is read at each arrival, so setBehaviour also affects connections
            // already open.
            if (m_behaviour == Behaviour::resetMidWrite && !buffer->isEmpty())
                return resetConnection(socket);
            if (m_behaviour == Behaviour::takeAllThenReset && buffer->contains(statusRequest))
                return resetConnection(socket);
            if (m_behaviour != Behaviour::answerStatus)
                return;
            // Resumes after the last answered request, as the buffer keeps everything. With 41 1D
            // 72 01 1D 72 01 the requests are found at 1 and 4, two bytes are written and the mark
            // ends at 7. A request cut between two reads is found once its rest has come.
            for (qsizetype from = *answered; (from = buffer->indexOf(statusRequest, from)) >= 0; from += statusRequest.size()) {
                socket->write(QByteArray(1, '\0'));
                *answered = from + statusRequest.size();
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, buffer] {
            // Picks up bytes still unread at closing, before the payload is stored.
            buffer->append(socket->readAll());
            if (m_behaviour == Behaviour::record || m_behaviour == Behaviour::answerStatus)
                m_payloads.append(*buffer);
            // Deferred, because the socket is still emitting this signal.
            socket->deleteLater();
        });
    }
}

bool LocalPrinterListener::waitForPayloads(int count)
{
    // Counts all payloads since construction, not since this call; false means that time ran out.
    return QTest::qWaitFor([&] { return m_payloads.size() >= count; }, testsupport::kWaitLimitMs);
}

} // namespace printingtest
