/*
 * Decides whether the routed content may show, by holding a device lease for the current session.
 * A session arriving through setSession() leads to refreshLease(), whose answer is kept in
 * m_current; page() derives the visible page from it. An allowed answer starts the heartbeat and
 * the watch, and onLease() turns a takeover by another device into a blocked result. Requests are
 * asynchronous, so m_busy admits one at a time and m_scopeGeneration exposes answers meant for an
 * earlier session.
 */
#include "device_lease_gate_model.h"

#include "core/device/device_providers.h"
#include "core/session/server_reach_provider.h"
#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"

#include <QDebug>
#include <QPointer>

namespace gates {

namespace {

using Decision = core::UserDeviceSessionDecision;

const QString takenOverMessage = QStringLiteral("Ce compte vient d etre ouvert sur un autre appareil.");

// Runs on after the gate is gone; the service lives as long as the application.
QCoro::Task<void> releaseDetached(std::shared_ptr<core::UserDeviceSessionService> service, core::AppSession session)
{
    co_await service->release(std::move(session));
}

} // namespace

DeviceLeaseGateModel::DeviceLeaseGateModel(QObject *parent) : view_model::ScopedViewModel(parent) {}

DeviceLeaseGateModel::~DeviceLeaseGateModel()
{
    stopHeartbeatAndWatch();
    if (m_service && m_session)
        releaseDetached(m_service, *m_session);
}

void DeviceLeaseGateModel::scopeAttached()
{
    // The services are read before subscribing, because a session leads to refreshLease(), which
    // gives up at once without m_service.
    auto &providers = *container();
    m_service = providers.read(core::userDeviceSessionServiceProvider);
    m_timers = providers.read(core::timerFactoryProvider);
    m_clock = providers.read(core::clockProvider);
    m_sessionSubscription = providers.listen(
        core::appSessionProvider,
        [this](const state::AsyncValue<core::AppSession> &session) {
            // While the session is loading or in error, the last known one stays guarded.
            if (session.hasValue())
                setSession(session.value());
        },
        true);
    m_reachSubscription = providers.listen(
        core::serverReachProvider,
        [this](const state::AsyncValue<bool> &reached) {
            // Back in reach: a device let in on its kept session asks for the lease at once.
            if (reached.hasValue() && reached.value() && startedOffline())
                refreshLease(true, true);
        },
        false);
}

QString DeviceLeaseGateModel::sessionScope(const core::AppSession &session)
{
    // Restaurant " r1 " and user "u7" give "r1|u7"; a change in either part means another lease.
    return session.activeRestaurantId.trimmed() + QLatin1Char('|') + session.uid.trimmed();
}

void DeviceLeaseGateModel::setSession(const core::AppSession &session)
{
    // The stored session is replaced even when the scope is unchanged, so later renewals use its
    // newest data.
    const std::optional<core::AppSession> previous = std::exchange(m_session, session);
    if (previous && sessionScope(*previous) == sessionScope(session))
        return;
    if (previous) {
        stopHeartbeatAndWatch();
        m_current.reset();
        ++m_scopeGeneration;
        if (m_service)
            releaseDetached(m_service, *previous);
        emit stateChanged();
    }
    // If a request is still running, this call returns at once; that request then sees the new
    // generation and asks again itself.
    refreshLease(false, true);
}

QCoro::Task<void> DeviceLeaseGateModel::refreshLease(bool silent, bool takeoverExisting)
{
    if (m_busy || !m_service || !m_session)
        co_return;
    m_busy = true;
    if (!silent)
        emit stateChanged();

    const QPointer<DeviceLeaseGateModel> self(this);
    const auto service = m_service;
    // Copied because m_session may change during the wait, and a late lease must be released for
    // the session it was taken for.
    const core::AppSession session = *m_session;
    const quint64 generation = m_scopeGeneration;
    auto pending = takeoverExisting ? service->acquire(session) : service->renew(session);
    const core::UserDeviceSessionResult result = co_await std::move(pending);
    // The gate may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_busy = false;

    // Asked at generation 0 and answered at 1, the result belongs to the old scope: an allowed
    // lease is released and a request for the present session follows.
    if (generation != m_scopeGeneration) {
        // The session moved on meanwhile: give back what was taken for the old one.
        if (result.decision == Decision::allowed)
            releaseDetached(service, session);
        refreshLease(false, true);
        co_return;
    }
    // A heartbeat that cannot reach the store never locks a device that holds the lease, nor
    // one let in while the server was away.
    if (silent && result.decision == Decision::unavailable && result.serverUnreachable && letsThrough())
        co_return;
    // The test above needs an unreachable server; this one covers the other unavailable answers,
    // but only for a device holding the lease. A device let in offline therefore loses access once
    // a reachable server answers unavailable.
    if (silent && result.decision == Decision::unavailable && m_current && m_current->decision == Decision::allowed)
        co_return;

    // Stored before the watch starts, since onLease() compares incoming leases with the ids in
    // m_current.
    m_current = result;
    if (result.decision == Decision::allowed) {
        startHeartbeat();
        startWatch();
    } else if (startedOffline()) {
        // Only the server may refuse this device: until it answers, it works from its cache
        // and asks again on every heartbeat and as soon as the server is back.
        m_watch.remove();
        // There is no lease to renew yet, so this heartbeat acquires, unlike the one of
        // startHeartbeat().
        m_heartbeat = m_timers->periodic(core::UserDeviceSessionService::renewInterval,
                                         [this] { refreshLease(true, true); });
    } else {
        // From here only retry() or a change of session scope asks again.
        stopHeartbeatAndWatch();
    }
    emit stateChanged();
}

QCoro::Task<void> DeviceLeaseGateModel::releaseThenSignOut()
{
    if (!m_service || !m_session)
        co_return;
    const QPointer<DeviceLeaseGateModel> self(this);
    const auto service = m_service;
    co_await service->release(*m_session);
    // Either the gate or its container may have gone while the lease was being released.
    if (!self || !container())
        co_return;
    try {
        const auto repository = container()->read(auth::authRepositoryProvider);
        co_await repository->signOut();
    } catch (const std::exception &error) {
        // The status page stays; the failure is only logged.
        qWarning() << "Sign-out failed:" << error.what();
    }
}

void DeviceLeaseGateModel::startHeartbeat()
{
    m_heartbeat = m_timers->periodic(core::UserDeviceSessionService::renewInterval,
                                     [this] { refreshLease(true, false); });
}

void DeviceLeaseGateModel::startWatch()
{
    // Errors of the watch are dropped; the heartbeat goes on checking the lease independently.
    m_watch = m_service->watchLease(*m_session)
                  .listen([this](const std::optional<core::UserDeviceSessionLease> &lease) { onLease(lease); },
                          [](std::exception_ptr) {});
}

void DeviceLeaseGateModel::stopHeartbeatAndWatch()
{
    m_heartbeat.cancel();
    m_watch.remove();
}

void DeviceLeaseGateModel::onLease(const std::optional<core::UserDeviceSessionLease> &lease)
{
    if (!lease || !m_current || m_current->decision != Decision::allowed)
        return;
    // The device's own renewals also arrive here, and an expired lease of another device takes
    // nothing away.
    if (lease->isOwnedBy(m_current->deviceId, m_current->sessionId) || lease->isExpiredAt(m_clock->utcNow()))
        return;
    // The heartbeat stops so that this device no longer renews against the new holder. The other
    // device's lease goes into the result, where the status page finds its label and times.
    m_heartbeat.cancel();
    m_current = core::UserDeviceSessionResult{Decision::blocked, m_current->deviceId, m_current->sessionId, lease,
                                              takenOverMessage};
    emit stateChanged();
}

bool DeviceLeaseGateModel::startedOffline() const
{
    return m_current && m_current->decision == Decision::unavailable && m_current->serverUnreachable;
}

bool DeviceLeaseGateModel::letsThrough() const
{
    return (m_current && m_current->decision == Decision::allowed) || startedOffline();
}

DeviceLeaseGateModel::Page DeviceLeaseGateModel::page() const
{
    // Tested before m_busy, so a new request does not cover content already let through; after a
    // refusal, the same request shows Checking.
    if (letsThrough())
        return Content;
    if (!m_current || m_busy)
        return Checking;
    return m_current->decision == Decision::blocked ? Blocked : Unavailable;
}

} // namespace gates
