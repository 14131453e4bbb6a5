/*
 * Registers the device's messaging token under a restaurant and turns tapped notifications into
 * locations. Initialization asks for permission, reads and registers the token, sets up
 * navigation, then subscribes to token refreshes and foreground messages; a refused permission
 * ends it at once. Navigation state sits in a setup object that services share by default, so only
 * the first of them starts it.
 */
#include "push_notification_service.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/value.h"

#include <QUrl>

namespace notifications {

NotificationNavigationSetup &NotificationNavigationSetup::process()
{
    static NotificationNavigationSetup setup;
    return setup;
}

PushNotificationService::PushNotificationService(std::shared_ptr<PushMessaging> messaging,
                                                 std::shared_ptr<docdb::DocumentStore> store, Navigate navigate,
                                                 NotificationNavigationSetup &navigationSetup)
    : m_messaging(std::move(messaging)), m_store(std::move(store)), m_navigate(std::move(navigate)),
      m_navigationSetup(navigationSetup)
{
}

QCoro::Task<void> PushNotificationService::initialize(QString restaurantId, QString userId)
{
    // Held: the caller may drop the service while this runs.
    const auto self = shared_from_this();
    try {
        co_await m_messaging->requestPermission();
    } catch (...) {
        co_return; // no push on this platform
    }
    // No restaurant known: the token is registered nowhere, never under another restaurant.
    const QString restaurant = restaurantId.trimmed();
    const QString user = userId.trimmed();

    // A failed read leaves this empty: registration is skipped, but navigation and the refresh
    // subscription still follow.
    std::optional<QString> token;
    try {
        token = co_await m_messaging->getToken();
    } catch (...) {
    }
    if (token)
        co_await registerToken(m_store, *token, restaurant, user);

    // Has its own try so that a failure here does not prevent the subscriptions below.
    try {
        co_await setupNotificationNavigation();
    } catch (...) {
    }

    // The callback captures the store and the texts rather than the service, so the service's own
    // subscription cannot keep it alive. Nobody awaits the task it starts, which is why
    // registerToken catches its own errors.
    const auto store = m_store;
    m_subscriptions.push_back(m_messaging->tokenRefreshes().listen(
        [store, restaurant, user](const QString &fresh) { registerToken(store, fresh, restaurant, user); },
        [](std::exception_ptr) {}));
    // Shown by the system; the application has nothing to do with them.
    m_subscriptions.push_back(
        m_messaging->foregroundMessages().listen([](const PushMessage &) {}, [](std::exception_ptr) {}));
}

// Takes its arguments by value because the coroutine may still run after the caller's variables
// are gone.
QCoro::Task<void> PushNotificationService::registerToken(std::shared_ptr<docdb::DocumentStore> store, QString token,
                                                         QString restaurantId, QString userId)
{
    const QString trimmedToken = token.trimmed();
    const QString user = userId.trimmed();
    if (trimmedToken.isEmpty() || user.isEmpty())
        co_return;
    try {
        // Segment checks keep a token with a slash from writing anywhere else.
        const QString restaurant = docdb::paths::child(QStringLiteral("restaurants"), restaurantId);
        const QString path = docdb::paths::child(restaurant + QStringLiteral("/staff_devices"), trimmedToken);
        const docdb::Map device{
            {QStringLiteral("token"), trimmedToken},
            {QStringLiteral("restaurantId"), restaurantId},
            {QStringLiteral("userId"), user},
            {QStringLiteral("enabled"), true},
            {QStringLiteral("platform"), QStringLiteral("windows")},
            {QStringLiteral("updatedAt"), docdb::Value::serverTimestamp()},
            {QStringLiteral("createdAt"), docdb::Value::serverTimestamp()},
        };
        co_await store->merge(path, device);
    } catch (...) {
        // The next registration writes it again.
    }
}

QCoro::Task<void> PushNotificationService::setupNotificationNavigation()
{
    if (m_navigationSetup.started)
        co_return;
    // Set before the first suspension, so that a second service arriving during the wait below
    // returns at once instead of subscribing again.
    m_navigationSetup.started = true;
    const Navigate navigate = m_navigate;
    // Captures a copy of the navigation function, not this service: the subscription is kept in
    // the setup object, which may outlive the service.
    const auto open = [navigate](const PushMessage &message) {
        if (const auto location = locationFor(message); location && navigate)
            navigate(*location);
    };
    m_navigationSetup.openedApp = m_messaging->openedAppMessages().listen(open, [](std::exception_ptr) {});
    const auto messaging = m_messaging;
    // Awaited only after the listener is in place, so a tap during the wait is still handled.
    const std::optional<PushMessage> initial = co_await messaging->initialMessage();
    if (initial)
        open(*initial);
}

// Applies the same location rule to a message the caller already holds.
void PushNotificationService::handleNotificationNavigation(const PushMessage &message) const
{
    if (const auto location = locationFor(message); location && m_navigate)
        m_navigate(*location);
}

std::optional<QString> PushNotificationService::locationFor(const PushMessage &message)
{
    const auto text = [&message](const QString &key) -> std::optional<QString> {
        const auto found = message.data.constFind(key);
        if (found == message.data.constEnd())
            return std::nullopt;
        return found->toString().trimmed();
    };
    const auto type = text(QStringLiteral("type"));
    const auto id = text(QStringLiteral("reservationId"));
    // A missing type is an empty optional, which differs from the literal, so it is refused here
    // too.
    if (type != QStringLiteral("reservation_created") || !id || id->isEmpty())
        return std::nullopt;
    // As encodeURIComponent: these marks stay as they are.
    const QByteArray encoded = QUrl::toPercentEncoding(*id, "!'()*");
    // The encoded bytes are plain ASCII, so Latin-1 loses nothing: the id "a b" gives
    // "/reservations?reservationId=a%20b".
    return QStringLiteral("/reservations?reservationId=") + QString::fromLatin1(encoded);
}

} // namespace notifications
