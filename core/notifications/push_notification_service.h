#pragma once

#include "push_messaging.h"

#include "platform/docdb/document_store.h"
#include "platform/docdb/listener_registration.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace notifications {

// Moves the routed application to a location ("/reservations?reservationId=...").
using Navigate = std::function<void(const QString &location)>;

// Notification navigation is set up once per process; its subscription lives as long.
struct NotificationNavigationSetup {
    bool started = false;
    docdb::ListenerRegistration openedApp;

    static NotificationNavigationSetup &process();
};

// Registers the device's messaging token in restaurants/{restaurantId}/staff_devices/{token}
// and turns a tapped "reservation_created" notification into the reservations location.
// Nothing it does ever fails towards its caller.
class PushNotificationService : public std::enable_shared_from_this<PushNotificationService> {
public:
    PushNotificationService(std::shared_ptr<PushMessaging> messaging, std::shared_ptr<docdb::DocumentStore> store,
                            Navigate navigate,
                            NotificationNavigationSetup &navigationSetup = NotificationNavigationSetup::process());

    QCoro::Task<void> initialize(QString restaurantId, QString userId);
    void handleNotificationNavigation(const PushMessage &message) const;
    // The location a notification opens; nothing for every other message.
    static std::optional<QString> locationFor(const PushMessage &message);

private:
    static QCoro::Task<void> registerToken(std::shared_ptr<docdb::DocumentStore> store, QString token,
                                           QString restaurantId, QString userId);
    QCoro::Task<void> setupNotificationNavigation();

    std::shared_ptr<PushMessaging> m_messaging;
    std::shared_ptr<docdb::DocumentStore> m_store;
    Navigate m_navigate;
    NotificationNavigationSetup &m_navigationSetup;
    // Token refreshes and foreground messages, for as long as this service lives.
    std::vector<docdb::ListenerRegistration> m_subscriptions;
};

} // namespace notifications
