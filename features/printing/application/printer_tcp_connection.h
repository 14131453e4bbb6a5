#pragma once

#include "core/time/timer_factory.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QTcpSocket;

namespace printing {

// One TCP connection to a printer, in two awaited steps, each bounded by a timer of
// the given factory. A step answers the socket's error text, or nothing on success.
// The socket is released on the event loop, never inside one of its own signals.
class PrinterTcpConnection {
public:
    explicit PrinterTcpConnection(core::TimerFactory &timers);
    ~PrinterTcpConnection();
    PrinterTcpConnection(const PrinterTcpConnection &) = delete;
    PrinterTcpConnection &operator=(const PrinterTcpConnection &) = delete;

    // Bound to the source address when there is one.
    QCoro::Task<std::optional<QString>> open(QHostAddress host, quint16 port, std::optional<QHostAddress> source,
                                             std::chrono::milliseconds timeout);
    // Hands every byte to the system and closes the connection cleanly.
    QCoro::Task<std::optional<QString>> writeAndClose(QByteArray bytes, std::chrono::milliseconds timeout);

    // How a request that the printer handles after what precedes it was answered.
    struct Reply {
        enum class Kind {
            answered,
            // The connection ended, or failed, before any byte came back.
            closedFirst,
            // Nothing came back before the timer.
            none,
        };
        Kind kind = Kind::none;
        QString failure{}; // French, when not answered
    };
    // Writes the bytes (ending with such a request) and waits for the first byte back.
    // The connection stays open.
    QCoro::Task<Reply> writeAndAwaitReply(QByteArray bytes, std::chrono::milliseconds timeout);

private:
    struct SocketDeleter {
        void operator()(QTcpSocket *socket) const;
    };

    core::TimerFactory &m_timers;
    std::unique_ptr<QTcpSocket, SocketDeleter> m_socket;
};

} // namespace printing
