#pragma once

#include "platform/state/stream.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace notifications {

// A received notification; only its data is read.
struct PushMessage {
    QVariantMap data;
};

// The device's push-messaging client. Every call may fail (throw, or a stream error).
class PushMessaging {
public:
    virtual ~PushMessaging() = default;

    virtual QCoro::Task<void> requestPermission() = 0;
    virtual QCoro::Task<QString> getToken() = 0;
    virtual state::Stream<QString> tokenRefreshes() = 0;
    // Received while the application is in the foreground.
    virtual state::Stream<PushMessage> foregroundMessages() = 0;
    // Tapped while the application was in the background.
    virtual state::Stream<PushMessage> openedAppMessages() = 0;
    // The notification that launched the application, if any.
    virtual QCoro::Task<std::optional<PushMessage>> initialMessage() = 0;
};

// Desktops have no push service: every call fails.
class DesktopPushMessaging final : public PushMessaging {
public:
    QCoro::Task<void> requestPermission() override;
    QCoro::Task<QString> getToken() override;
    state::Stream<QString> tokenRefreshes() override;
    state::Stream<PushMessage> foregroundMessages() override;
    state::Stream<PushMessage> openedAppMessages() override;
    QCoro::Task<std::optional<PushMessage>> initialMessage() override;
};

} // namespace notifications
