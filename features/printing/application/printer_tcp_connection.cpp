/*
 * Opens one socket to a printer and sends bytes over it, turning Qt's signals into awaited
 * results. The steps share a pattern: handlers and a one-shot timer hold copies of one Deferred,
 * the operation starts, the result is awaited, and the handlers are removed before the next step.
 * open comes first; writeAndAwaitReply then leaves the connection usable, while writeAndClose ends
 * it. The steps use one socket and must not overlap.
 */
#include "printer_tcp_connection.h"

#include "core/async/deferred.h"

#include <QLoggingCategory>
#include <QTcpSocket>

namespace printing {

namespace {

using Outcome = core::Deferred<std::optional<QString>>;

// Used by the timer in open and by failureText, so a connection timeout reads the same whoever
// notices it.
const QString connectTimeoutText = QStringLiteral("delai de connexion depasse");
const QString deliveryTimeoutText = QStringLiteral("delai d'envoi depasse");
const QString noReplyText = QStringLiteral("aucune reponse de l'imprimante");
const QString closedText = QStringLiteral("connexion fermee par l'imprimante");

Q_LOGGING_CATEGORY(socketDetails, "orvanel.errors")

// The French words for the socket's failure; Qt's English text goes to the log.
QString failureText(const QAbstractSocket &socket)
{
    qCInfo(socketDetails, "%s", qPrintable(socket.errorString()));
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connexion refusee par l'imprimante");
    case QAbstractSocket::RemoteHostClosedError:
        return closedText;
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("imprimante introuvable");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("acces reseau refuse");
    case QAbstractSocket::SocketTimeoutError:
        return connectTimeoutText;
    case QAbstractSocket::NetworkError:
        return QStringLiteral("reseau injoignable");
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("adresse deja utilisee");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("adresse locale indisponible");
    default:
        return QStringLiteral("erreur reseau (voir le journal)");
    }
}

} // namespace

// The order matters: handlers are cut first, because abort() can emit disconnected() on the spot,
// and deleteLater() then leaves the destruction to the event loop.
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
    // Port 0 lets the system choose the local port. A failed bind ends the step before any handler
    // or timer exists.
    if (source && !socket->bind(*source, 0))
        co_return failureText(*socket);
    Outcome outcome;
    QObject::connect(socket, &QTcpSocket::connected, socket, [outcome]() mutable { outcome.setValue(std::nullopt); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [outcome, socket](QAbstractSocket::SocketError) mutable { outcome.setValue(failureText(*socket)); });
    const core::Timer timer = m_timers.singleShot(timeout, [outcome]() mutable { outcome.setValue(connectTimeoutText); });
    // Started last, so that a failure signalled from inside this call already finds its handler.
    socket->connectToHost(host, port);
    auto result = co_await outcome;
    // This is QObject::disconnect: it removes the handlers of this step and leaves the TCP
    // connection open for the next one.
    socket->disconnect();
    co_return result;
}

QCoro::Task<std::optional<QString>> PrinterTcpConnection::writeAndClose(QByteArray bytes,
                                                                        std::chrono::milliseconds timeout)
{
    QTcpSocket *socket = m_socket.get();
    Outcome outcome;
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [outcome]() mutable { outcome.setValue(std::nullopt); });
    // A close by the printer is judged by what is still in Qt's buffer: with 200 bytes pending it
    // is a failure, with none it is a success.
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [outcome, socket](QAbstractSocket::SocketError error) mutable {
                         // The printer hanging up once it has every byte is a clean end.
                         if (error == QAbstractSocket::RemoteHostClosedError && socket->bytesToWrite() == 0)
                             outcome.setValue(std::nullopt);
                         else
                             outcome.setValue(failureText(*socket));
                     });
    const core::Timer timer = m_timers.singleShot(timeout, [outcome]() mutable { outcome.setValue(deliveryTimeoutText); });
    // write() puts the bytes in Qt's buffer and returns how many it took, or -1 on error; anything
    // but the full size ends the step as a failure.
    if (socket->write(bytes) != bytes.size()) {
        outcome.setValue(failureText(*socket));
    } else {
        // Writes what is pending, then closes; disconnected() follows.
        socket->disconnectFromHost();
        // With nothing left to write, the close can complete inside the call above; checking the
        // state spares the step from waiting for a later signal.
        if (socket->state() == QAbstractSocket::UnconnectedState)
            outcome.setValue(std::nullopt);
    }
    auto result = co_await outcome;
    socket->disconnect();
    co_return result;
}

// One byte from the printer is enough to count as an answer; its value is neither read nor
// interpreted here.
QCoro::Task<PrinterTcpConnection::Reply> PrinterTcpConnection::writeAndAwaitReply(QByteArray bytes,
                                                                                  std::chrono::milliseconds timeout)
{
    using Kind = Reply::Kind;
    QTcpSocket *socket = m_socket.get();
    core::Deferred<Reply> outcome;
    // A reply already buffered counts even when the close is seen in the same pass.
    const auto answeredOr = [socket](Reply otherwise) {
        return socket->bytesAvailable() > 0 ? Reply{Kind::answered, {}} : otherwise;
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [outcome, socket]() mutable {
        if (socket->bytesAvailable() > 0)
            outcome.setValue(Reply{Kind::answered, {}});
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [outcome, answeredOr]() mutable {
        outcome.setValue(answeredOr({Kind::closedFirst, closedText}));
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [outcome, socket, answeredOr](QAbstractSocket::SocketError) mutable {
                         // failureText runs before answeredOr looks at the buffer, so Qt's text is
                         // logged even when a buffered reply makes the step a success.
                         outcome.setValue(answeredOr({Kind::closedFirst, failureText(*socket)}));
                     });
    const core::Timer timer =
        m_timers.singleShot(timeout, [outcome]() mutable { outcome.setValue(Reply{Kind::none, noReplyText}); });
    // A write that is not fully accepted settles the outcome at once, so the wait below does not
    // last until the timer.
    if (socket->write(bytes) != bytes.size())
        outcome.setValue(Reply{Kind::closedFirst, failureText(*socket)});
    auto result = co_await outcome;
    socket->disconnect();
    co_return result;
}

} // namespace printing
