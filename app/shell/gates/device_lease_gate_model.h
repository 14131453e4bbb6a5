#pragma once

#include "app/shell/gates/device_lease_status.h"
#include "core/device/user_device_session_service.h"
#include "core/session/app_session.h"
#include "core/time/timer_factory.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/docdb/listener_registration.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace gates {

// Lets the routed content through only while this device holds the account's device
// lease: takes it on arrival, renews it every 30 s, watches it, and otherwise shows a
// status page from which the account can be taken back or signed out of. A device that
// cannot reach the server works on its kept session meanwhile and asks again by itself.
class DeviceLeaseGateModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Page page READ page NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // The page shown while the content is held back.
    Q_PROPERTY(gates::DeviceLeaseStatus *status READ status CONSTANT)

public:
    enum Page { Content, Checking, Blocked, Unavailable };
    Q_ENUM(Page)

    explicit DeviceLeaseGateModel(QObject *parent = nullptr);
    ~DeviceLeaseGateModel() override;

    Page page() const;
    bool busy() const { return m_busy; }
    DeviceLeaseStatus *status() { return &m_status; }

    const std::optional<core::UserDeviceSessionResult> &currentResult() const { return m_current; }

    // The session the gate guards; a change of restaurant or user moves the lease over.
    void setSession(const core::AppSession &session);

    // "Restaurant|uid", both trimmed.
    static QString sessionScope(const core::AppSession &session);

signals:
    void stateChanged();

protected:
    void scopeAttached() override;

private:
    friend class DeviceLeaseStatus;

    QCoro::Task<void> refreshLease(bool silent, bool takeoverExisting);
    QCoro::Task<void> releaseThenSignOut();
    void startHeartbeat();
    void startWatch();
    void stopHeartbeatAndWatch();
    void onLease(const std::optional<core::UserDeviceSessionLease> &lease);
    // No answer yet because the server could not be reached.
    bool startedOffline() const;
    bool letsThrough() const;

    std::shared_ptr<core::UserDeviceSessionService> m_service;
    std::shared_ptr<core::TimerFactory> m_timers;
    std::shared_ptr<const core::Clock> m_clock;
    state::Subscription m_sessionSubscription;
    state::Subscription m_reachSubscription;
    std::optional<core::AppSession> m_session;
    std::optional<core::UserDeviceSessionResult> m_current;
    bool m_busy = false;
    // Moves on at each change of session scope, so that a late answer for the old one is not taken.
    quint64 m_scopeGeneration = 0;
    core::Timer m_heartbeat;
    docdb::ListenerRegistration m_watch;
    DeviceLeaseStatus m_status{*this};
};

} // namespace gates
