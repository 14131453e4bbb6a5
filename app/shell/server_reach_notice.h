#pragma once

#include "core/time/timer_factory.h"
#include "platform/state/provider_container.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace shell {

// The notice that the device has not reached its server for a few seconds: its reads come
// from its cache and its writes wait in its queue.
class ServerReachNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the root view")
    Q_PROPERTY(bool outOfReach READ outOfReach NOTIFY outOfReachChanged)

public:
    using QObject::QObject;

    // A connection lost for less than this (a restart of the server, the first connection at
    // start) shows nothing.
    static constexpr std::chrono::seconds outOfReachDelay{4};

    bool outOfReach() const { return m_outOfReach; }
    // Follows the server's reach as the scope's store tells it.
    void follow(state::ProviderContainer &container);

signals:
    void outOfReachChanged();

private:
    void onServerReach(bool reached);
    void setOutOfReach(bool outOfReach);

    state::Subscription m_reachSubscription;
    std::shared_ptr<core::TimerFactory> m_timers;
    core::Timer m_outOfReachTimer;
    bool m_outOfReach = false;
};

} // namespace shell
