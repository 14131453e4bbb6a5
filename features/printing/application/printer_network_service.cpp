/*
 * Sends finished bytes to a printer over TCP, or connects only to test it, and turns the outcome
 * into a PrinterNetworkResult. Both paths check the input, look for a local address to connect
 * from, then open a PrinterTcpConnection of their own. In sendRawBytes the flag connected decides
 * what a failure means: false lets the loop go on to the next attempt, true ends the send there.
 * The service keeps only its timers and address source, so no connection outlives a call.
 */
#include "printer_network_service.h"

#include "platform/docdb/french_error_texts.h"

#include "features/printing/application/printer_tcp_connection.h"

#include <QStringList>

#include <algorithm>
#include <exception>

namespace printing {

namespace {

// Leaves answersStatusRequests at none, so a failed test says nothing about it.
PrinterNetworkResult failure(const QString &code, const QString &message, int attempts)
{
    return {false, message, code, attempts};
}

QString endpoint(const QString &ip, int port)
{
    return ip + u':' + QString::number(port);
}

// The four parts of a dotted IPv4 address, or none.
std::optional<quint32> parseIpv4(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const auto &part : parts) {
        // At most three characters, all ASCII digits, so toInt cannot overflow and signs, blanks
        // and other scripts' digits are refused. An empty part, as at the end of "1.2.3.", is
        // refused too; leading zeros pass.
        if (part.isEmpty() || part.size() > 3 ||
            !std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        const int value = part.toInt();
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | quint32(value);
    }
    return address;
}

} // namespace

// Without a timer factory the system one is used; localAddress may stay empty, and
// resolveWifiSourceAddress tests for that.
PrinterNetworkService::PrinterNetworkService(std::shared_ptr<core::TimerFactory> timers,
                                             LocalAddressSource localAddress)
    : m_timers(timers ? std::move(timers) : std::make_shared<core::SystemTimerFactory>()),
      m_localAddress(std::move(localAddress))
{
}

bool PrinterNetworkService::looksLikeIpv4(const QString &text)
{
    return parseIpv4(text).has_value();
}

bool PrinterNetworkService::isSameIpv4Subnet24(const QString &a, const QString &b)
{
    if (!looksLikeIpv4(a) || !looksLikeIpv4(b))
        return false;
    return a.split(u'.').mid(0, 3) == b.split(u'.').mid(0, 3);
}

// None means the input is valid. Blanks around the address are accepted, so callers must trim it
// before parsing, as both do. They also rely on this check to dereference parseIpv4 and to narrow
// the port to 16 bits without loss. The attempt count is 0 because no connection was tried.
std::optional<PrinterNetworkResult> PrinterNetworkService::validateConnectionInput(const QString &ip, int port)
{
    const QString trimmed = ip.trimmed();
    if (trimmed.isEmpty())
        return failure(QStringLiteral("missing_ip"), QStringLiteral("Adresse IP manquante."), 0);
    if (!looksLikeIpv4(trimmed))
        return failure(QStringLiteral("invalid_ip"), QStringLiteral("Adresse IP invalide."), 0);
    if (port < 1 || port > 65535)
        return failure(QStringLiteral("invalid_port"), QStringLiteral("Port invalide."), 0);
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> PrinterNetworkService::resolveWifiSourceAddress(QString ip)
{
    if (!looksLikeIpv4(ip) || !m_localAddress)
        co_return std::nullopt;
    try {
        auto lookup = m_localAddress();
        const auto answer = co_await lookup;
        const QString local = answer.value_or(QString()).trimmed();
        if (!looksLikeIpv4(local) || !isSameIpv4Subnet24(local, ip))
            co_return std::nullopt;
        co_return local;
    } catch (...) {
        // The lookup never makes a print fail.
        co_return std::nullopt;
    }
}

// The parameters are taken by value because the coroutine suspends: references could outlive the
// caller's variables.
QCoro::Task<PrinterNetworkResult> PrinterNetworkService::sendRawBytes(QByteArray bytes, QString ip, int port,
                                                                      int maxAttempts, bool answersStatusRequests)
{
    if (auto invalid = validateConnectionInput(ip, port))
        co_return *invalid;
    if (bytes.isEmpty())
        co_return failure(QStringLiteral("empty_payload"), QStringLiteral("Aucune donnee a envoyer a l'imprimante."), 0);
    const QString host = ip.trimmed();
    const QHostAddress address(*parseIpv4(host));
    const auto printed = [&](int attempt) {
        return PrinterNetworkResult{true, QStringLiteral("Ticket envoye vers ") + endpoint(host, port), std::nullopt, attempt};
    };

    // Returned as it stands when maxAttempts is below 1, since the loop then never runs.
    PrinterNetworkResult latest =
        failure(QStringLiteral("unknown_failure"), QStringLiteral("Echec d'impression reseau."), 0);
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        bool connected = false;
        try {
            auto lookup = resolveWifiSourceAddress(host);
            const auto source = co_await lookup;
            // Belongs to the try block, so an attempt's connection is destroyed before the pause
            // and the next one starts with a new one.
            PrinterTcpConnection connection(*m_timers);
            auto opening = connection.open(address, quint16(port),
                                           source ? std::optional<QHostAddress>(QHostAddress(*source)) : std::nullopt,
                                           sendConnectTimeout);
            const auto openError = co_await opening;
            if (openError) {
                latest = failure(QStringLiteral("socket_exception"),
                                 QStringLiteral("Impression impossible : ") + *openError, attempt);
            } else if (answersStatusRequests) {
                // Set before the write, so that an exception thrown from here on also ends as
                // uncertain and is not followed by a second copy.
                connected = true;
                auto confirming = connection.writeAndAwaitReply(bytes + statusRequest, deliveryTimeout);
                const PrinterTcpConnection::Reply reply = co_await confirming;
                if (reply.kind == PrinterTcpConnection::Reply::Kind::answered) {
                    // The outcome of closing is ignored: the answer has already confirmed the
                    // ticket.
                    auto closing = connection.writeAndClose(QByteArray(), deliveryTimeout);
                    co_await closing;
                    co_return printed(attempt);
                }
                // Any other kind of reply leaves connected true and falls through to the uncertain
                // result below.
                if (reply.kind == PrinterTcpConnection::Reply::Kind::closedFirst) {
                    // The printer went down before reaching the end of the ticket: it printed
                    // a part at most, so sending it again is right.
                    connected = false;
                    latest = failure(QStringLiteral("delivery_interrupted"),
                                     QStringLiteral("Impression interrompue par l'imprimante : ") + reply.failure,
                                     attempt);
                }
            } else {
                // Without a status answer to wait for, a write and close that report no error are
                // what counts as success.
                connected = true;
                auto delivery = connection.writeAndClose(bytes, deliveryTimeout);
                const auto deliveryError = co_await delivery;
                if (!deliveryError)
                    co_return printed(attempt);
            }
        } catch (const std::exception &) {
            latest = failure(QStringLiteral("unknown_print_error"),
                             QStringLiteral("Erreur pendant l'impression : ") + docdb::userErrorText(std::current_exception()),
                             attempt);
        }
        if (connected) {
            // The printer may have printed already: never send it again.
            co_return failure(QStringLiteral("delivery_uncertain"),
                              QStringLiteral("Transmission lancee vers ") + endpoint(host, port) +
                                  QStringLiteral(" mais confirmation reseau indisponible. Verifiez la sortie avant de "
                                                 "reimprimer."),
                              attempt);
        }
        // No pause after the last attempt: three attempts pause twice, 700 ms in all.
        if (attempt < maxAttempts) {
            auto pause = m_timers->sleep(pauseBetweenAttempts);
            co_await pause;
        }
    }
    co_return latest;
}

QCoro::Task<PrinterNetworkResult> PrinterNetworkService::testConnection(QString ip, int port)
{
    if (auto invalid = validateConnectionInput(ip, port))
        co_return *invalid;
    const QString host = ip.trimmed();
    try {
        auto lookup = resolveWifiSourceAddress(host);
        const auto source = co_await lookup;
        PrinterTcpConnection connection(*m_timers);
        auto opening = connection.open(QHostAddress(*parseIpv4(host)), quint16(port),
                                       source ? std::optional<QHostAddress>(QHostAddress(*source)) : std::nullopt,
                                       testConnectTimeout);
        auto error = co_await opening;
        // Stays none when the printer closes first; error is then empty as well, so the test still
        // succeeds, with nothing learned about status requests.
        std::optional<bool> answers;
        if (!error) {
            // A status request prints nothing; whether it is answered is learned here. A
            // connection that ends first tells nothing about it.
            auto asking = connection.writeAndAwaitReply(statusRequest, testReplyTimeout);
            const PrinterTcpConnection::Reply reply = co_await asking;
            if (reply.kind != PrinterTcpConnection::Reply::Kind::closedFirst) {
                // False here means the connection held but no answer was obtained.
                answers = reply.kind == PrinterTcpConnection::Reply::Kind::answered;
                auto closing = connection.writeAndClose(QByteArray(), testConnectTimeout);
                // A failed close replaces the empty error and makes the whole test fail, even
                // after an answer.
                error = co_await closing;
            }
        }
        if (error)
            co_return failure(QStringLiteral("socket_exception"), QStringLiteral("Connexion impossible : ") + *error, 1);
        co_return PrinterNetworkResult{true, QStringLiteral("Connexion reussie vers ") + endpoint(host, port),
                                       std::nullopt, 1, answers};
    } catch (const std::exception &) {
        co_return failure(QStringLiteral("unknown_test_error"),
                          QStringLiteral("Erreur de test LAN : ") + docdb::userErrorText(std::current_exception()), 1);
    }
}

} // namespace printing
