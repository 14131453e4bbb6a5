/*
 * Provides a scripted push client and a builder for reservation messages. A test sets the public
 * fields before the service asks for them, then sends events through the sinks that the streams
 * have stored.
 */
#pragma once

#include "core/notifications/push_messaging.h"

#include <stdexcept>
#include <vector>

namespace testsupport {

// A push client that grants permission and hands out a token, or refuses on demand;
// tests push refreshes and messages through its sinks.
class FakePushMessaging final : public notifications::PushMessaging {
public:
    bool permissionGranted = true;
    std::optional<QString> token = QStringLiteral("tok-1");
    std::optional<notifications::PushMessage> launchMessage;
    int openedAppListens = 0;

    std::vector<state::StreamSink<QString>> refreshSinks;
    std::vector<state::StreamSink<notifications::PushMessage>> foregroundSinks;
    std::vector<state::StreamSink<notifications::PushMessage>> openedAppSinks;

    QCoro::Task<void> requestPermission() override
    {
        if (!permissionGranted)
            throw std::runtime_error("permission refused");
        // Makes this function a coroutine, so the exception above is kept in the task and reaches
        // the caller when it is awaited, not at the call.
        co_return;
    }
    QCoro::Task<QString> getToken() override
    {
        if (!token)
            throw std::runtime_error("no token");
        co_return *token;
    }
    state::Stream<QString> tokenRefreshes() override { return capture(refreshSinks); }
    state::Stream<notifications::PushMessage> foregroundMessages() override { return capture(foregroundSinks); }
    state::Stream<notifications::PushMessage> openedAppMessages() override
    {
        // Counts requests for the stream, which lets a test show that a second service does not
        // ask again.
        ++openedAppListens;
        return capture(openedAppSinks);
    }
    // The message is not cleared once handed out, so handling it a single time is left to the
    // caller.
    QCoro::Task<std::optional<notifications::PushMessage>> initialMessage() override { co_return launchMessage; }

private:
    template <typename T>
    static state::Stream<T> capture(std::vector<state::StreamSink<T>> &sinks)
    {
        // The callback holds a reference to the fake's own vector, so the fake must outlive the
        // streams it returns.
        return state::Stream<T>([&sinks](state::StreamSink<T> sink) {
            sinks.push_back(sink);
            return docdb::ListenerRegistration();
        });
    }
};

inline notifications::PushMessage reservationMessage(const QString &id,
                                                     const QString &type = QStringLiteral("reservation_created"))
{
    return {QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("reservationId"), id}}};
}

} // namespace testsupport
