#include "printer_tcp_connection.h"

#include "core/async/deferred.h"

#include <QTcpSocket>

namespace printing {

namespace {

using Outcome = core::Deferred<std::optional<QString>>;

const QString connectTimeoutText = QStringLiteral("delai de connexion depasse");
const QString deliveryTimeoutText = QStringLiteral("delai d'envoi depasse");

} // namespace

void PrinterTcpConnection::SocketDeleter::operator()(QTcpSocket *socket) const
{
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

PrinterTcpConnection::PrinterTcpConnection(core::TimerFactory &timers)
    : m_timers(timers), m_socket(new QTcpSocket)
{
}

PrinterTcpConnection::~PrinterTcpConnection() = default;

QCoro::Task<std::optional<QString>> PrinterTcpConnection::open(QHostAddress host, quint16 port,
                                                               std::optional<QHostAddress> source,
                                                               std::chrono::milliseconds timeout)
{
    QTcpSocket *socket = m_socket.get();
    if (source && !socket->bind(*source, 0))
        co_return socket->errorString();
    Outcome outcome;
    QObject::connect(socket, &QTcpSocket::connected, socket, [outcome]() mutable { outcome.setValue(std::nullopt); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [outcome, socket](QAbstractSocket::SocketError) mutable { outcome.setValue(socket->errorString()); });
    const core::Timer timer = m_timers.singleShot(timeout, [outcome]() mutable { outcome.setValue(connectTimeoutText); });
    socket->connectToHost(host, port);
    auto result = co_await outcome;
    socket->disconnect();
    co_return result;
}

QCoro::Task<std::optional<QString>> PrinterTcpConnection::writeAndClose(QByteArray bytes,
                                                                        std::chrono::milliseconds timeout)
{
    QTcpSocket *socket = m_socket.get();
    Outcome outcome;
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [outcome]() mutable { outcome.setValue(std::nullopt); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [outcome, socket](QAbstractSocket::SocketError error) mutable {
                         // The printer hanging up once it has every byte is a clean end.
                         if (error == QAbstractSocket::RemoteHostClosedError && socket->bytesToWrite() == 0)
                             outcome.setValue(std::nullopt);
                         else
                             outcome.setValue(socket->errorString());
                     });
    const core::Timer timer = m_timers.singleShot(timeout, [outcome]() mutable { outcome.setValue(deliveryTimeoutText); });
    if (socket->write(bytes) != bytes.size()) {
        outcome.setValue(socket->errorString());
    } else {
        // Writes what is pending, then closes; disconnected() follows.
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            outcome.setValue(std::nullopt);
    }
    auto result = co_await outcome;
    socket->disconnect();
    co_return result;
}

} // namespace printing
