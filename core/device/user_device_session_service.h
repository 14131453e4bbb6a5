#pragma once

#include "local_device_id_store.h"
#include "user_device_identity_store.h"
#include "user_device_session_lease.h"

#include "core/session/app_session.h"
#include "core/time/clock.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace core {

// One active device per user account and restaurant, kept by a lease document that
// lives 95 s after its latest write. Every decision is taken inside a transaction,
// so two devices writing at once see each other's writes.
class UserDeviceSessionService {
public:
    static constexpr std::chrono::seconds leaseLifetime{95};
    static constexpr std::chrono::seconds renewInterval{30};

    UserDeviceSessionService(std::shared_ptr<docdb::DocumentStore> store,
                             std::shared_ptr<UserDeviceIdentityStore> identityStore,
                             std::shared_ptr<const Clock> clock);

    // This run's id: "UDS" and the creation time in microseconds, base 36.
    const QString &sessionId() const { return m_sessionId; }

    // Takes the lease whatever another device holds.
    QCoro::Task<UserDeviceSessionResult> acquire(AppSession session);
    // Keeps the lease unless another device holds a live one (blocked).
    QCoro::Task<UserDeviceSessionResult> renew(AppSession session);
    // Ends this device's lease at once; a lease of another device is left alone. Never fails.
    QCoro::Task<void> release(AppSession session);
    // The lease as it changes; one absent value for an incomplete session.
    state::Stream<std::optional<UserDeviceSessionLease>> watchLease(const AppSession &session) const;

    // "Windows " and the first six characters of the device id, upper-cased.
    static QString deviceLabelFor(const QString &deviceId);
    // The lease then names its device as every other screen does (its installation id), not
    // by the lease's own id.
    void setInstallationIds(std::shared_ptr<LocalDeviceIdStore> installation) { m_installation = std::move(installation); }

private:
    QCoro::Task<UserDeviceSessionResult> writeLease(AppSession session, bool force);
    QCoro::Task<QString> deviceId();
    static QString leasePath(const QString &restaurantId, const QString &uid);

    std::shared_ptr<docdb::DocumentStore> m_store;
    std::shared_ptr<UserDeviceIdentityStore> m_identityStore;
    std::shared_ptr<const Clock> m_clock;
    QString m_sessionId;
    std::shared_ptr<LocalDeviceIdStore> m_installation;
};

} // namespace core
