/*
 * Holds off the screen saver through D-Bus calls. Each toggle records the wish, and a single loop
 * sends Inhibit or UnInhibit until the held cookie agrees with it. Error replies become exceptions
 * in callScreenSaver. The factory functions fall back to NoKeepAwake when the service cannot be
 * reached.
 */
#include "screen_saver_keep_awake.h"

#include <QCoroSignal>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <stdexcept>

namespace keepawake {

namespace {

// Parameters are taken by value so that they live in the coroutine frame while it is suspended.
QCoro::Task<QDBusMessage> callScreenSaver(QDBusConnection connection, QString method, QVariantList arguments)
{
    auto message = QDBusMessage::createMethodCall(ScreenSaverKeepAwake::service, ScreenSaverKeepAwake::path,
                                                  ScreenSaverKeepAwake::service, method);
    message.setArguments(arguments);
    QDBusPendingCallWatcher watcher(connection.asyncCall(message));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw std::runtime_error((method + QStringLiteral(": ") + reply.errorMessage()).toStdString());
    co_return reply;
}

} // namespace

ScreenSaverKeepAwake::ScreenSaverKeepAwake(QDBusConnection connection, QString applicationName)
    : m_connection(std::move(connection)), m_applicationName(std::move(applicationName))
{
}

QCoro::Task<void> ScreenSaverKeepAwake::toggle(bool enable)
{
    m_wanted = enable;
    // A switch under way takes the latest wish up when its call returns.
    if (m_switching)
        co_return;
    m_switching = true;
    try {
        // The wish may change during each wait, so it is compared again afterwards. If
        // toggle(false) arrives while Inhibit is under way, it returns at once, and this loop then
        // sends UnInhibit with the new cookie.
        while (m_wanted != m_cookie.has_value()) {
            if (m_wanted) {
                QVariantList arguments{m_applicationName, QStringLiteral("Caisse en cours d utilisation")};
                const QDBusMessage reply = co_await callScreenSaver(m_connection, QStringLiteral("Inhibit"), arguments);
                const QVariantList values = reply.arguments();
                if (values.isEmpty())
                    throw std::runtime_error("Inhibit: no cookie in the reply");
                m_cookie = values.first().toUInt();
            } else {
                QVariantList arguments{*m_cookie};
                co_await callScreenSaver(m_connection, QStringLiteral("UnInhibit"), arguments);
                m_cookie.reset();
            }
        }
    } catch (...) {
        // Without this reset, later toggles would return early forever. The cookie still tells
        // what last succeeded, so a new toggle retries from there.
        m_switching = false;
        throw;
    }
    m_switching = false;
}

std::shared_ptr<KeepAwake> createKeepAwake(const QDBusConnection &connection)
{
    // A failed lookup reads as false and so selects NoKeepAwake.
    if (connection.isConnected() && connection.interface()
        && connection.interface()->isServiceRegistered(ScreenSaverKeepAwake::service).value())
        return std::make_shared<ScreenSaverKeepAwake>(connection);
    return std::make_shared<NoKeepAwake>();
}

std::shared_ptr<KeepAwake> createSystemKeepAwake()
{
    return createKeepAwake(QDBusConnection::sessionBus());
}

} // namespace keepawake
