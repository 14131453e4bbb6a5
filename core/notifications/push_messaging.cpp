/*
 * Answers each push-messaging call with the same French error. The task methods throw it inside a
 * coroutine, so it reaches the caller on co_await; the stream methods return a stream that carries
 * it.
 */
#include "push_messaging.h"

#include <stdexcept>

namespace notifications {

namespace {

std::runtime_error unsupported()
{
    return std::runtime_error("Notifications push indisponibles sur cet appareil");
}

template <typename T>
state::Stream<T> failingStream()
{
    return state::Stream<T>::error(std::make_exception_ptr(unsupported()));
}

} // namespace

QCoro::Task<void> DesktopPushMessaging::requestPermission()
{
    throw unsupported();
    // Not reached, but it makes the function a coroutine; without it the error would escape from
    // the call itself.
    co_return;
}

QCoro::Task<QString> DesktopPushMessaging::getToken()
{
    throw unsupported();
    co_return QString();
}

state::Stream<QString> DesktopPushMessaging::tokenRefreshes()
{
    return failingStream<QString>();
}

state::Stream<PushMessage> DesktopPushMessaging::foregroundMessages()
{
    return failingStream<PushMessage>();
}

state::Stream<PushMessage> DesktopPushMessaging::openedAppMessages()
{
    return failingStream<PushMessage>();
}

QCoro::Task<std::optional<PushMessage>> DesktopPushMessaging::initialMessage()
{
    throw unsupported();
    co_return std::nullopt;
}

} // namespace notifications
