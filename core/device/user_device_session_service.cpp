/*
 * Keeps one lease document per restaurant and user, and reads and writes it in transactions.
 * Taking and renewing share one path, writeLease, which settles the device id and label first,
 * then looks at the current lease and either reports it as blocking or merges its own over it.
 * Releasing merges an ended state over a lease this device or run owns. Failures of the store come
 * back as a result with a message when writing, are swallowed when releasing, and travel through
 * the stream when watching.
 */
#include "user_device_session_service.h"

#include "device_name.h"

#include "platform/docdb/french_error_texts.h"

#include "core/session/document_watch.h"
#include "platform/docdb/document_path.h"

namespace core {

namespace {

const QString incompleteSessionMessage = QStringLiteral("Session restaurant incomplete.");
const QString blockedMessage = QStringLiteral("Ce compte est deja utilise sur un autre appareil.");

docdb::Timestamp timestampAt(qint64 micros)
{
    return docdb::Timestamp{micros};
}

} // namespace

// The session id is built from m_clock, not from the parameter, which has been moved from by then.
// This relies on m_clock being declared before m_sessionId, since members are initialised in
// declaration order.
UserDeviceSessionService::UserDeviceSessionService(std::shared_ptr<docdb::DocumentStore> store,
                                                   std::shared_ptr<UserDeviceIdentityStore> identityStore,
                                                   std::shared_ptr<const Clock> clock)
    : m_store(std::move(store)), m_identityStore(std::move(identityStore)), m_clock(std::move(clock)),
      m_sessionId(QStringLiteral("UDS") + QString::number(m_clock->nowMicros(), 36))
{
}

QString UserDeviceSessionService::deviceLabelFor(const QString &deviceId)
{
    // For example, "ab12cd34-..." gives "Windows AB12CD".
    return QStringLiteral("Windows ") + deviceId.left(6).toUpper();
}

// Restaurant "r1" and user "u1" give "restaurants/r1/user_device_sessions/u1". Callers pass
// trimmed, non-empty ids and keep the call where a docdb::CloudError is caught.
QString UserDeviceSessionService::leasePath(const QString &restaurantId, const QString &uid)
{
    const QString restaurant = docdb::paths::child(QStringLiteral("restaurants"), restaurantId);
    return docdb::paths::child(restaurant + QStringLiteral("/user_device_sessions"), uid);
}

// Does not fail when the identity store does. The substitute id is made from the run's id, so it
// is stable within this run but differs in the next, which then does not recognise the lease as
// its own.
QCoro::Task<QString> UserDeviceSessionService::deviceId()
{
    try {
        co_return co_await m_identityStore->getOrCreateDeviceId();
    } catch (...) {
        // Without a stored identity the lease still works within this run.
        co_return QStringLiteral("ephemeral-") + m_sessionId;
    }
}

QCoro::Task<UserDeviceSessionResult> UserDeviceSessionService::acquire(AppSession session)
{
    co_return co_await writeLease(std::move(session), true);
}

QCoro::Task<UserDeviceSessionResult> UserDeviceSessionService::renew(AppSession session)
{
    co_return co_await writeLease(std::move(session), false);
}

// With force the current lease is overwritten whoever holds it; without it, a live lease of
// another device stops the write. The result starts as unavailable, so the early return and the
// error handlers only have to add a message.
QCoro::Task<UserDeviceSessionResult> UserDeviceSessionService::writeLease(AppSession session, bool force)
{
    UserDeviceSessionResult result;
    result.deviceId = co_await deviceId();
    result.sessionId = m_sessionId;
    const QString restaurantId = session.activeRestaurantId.trimmed();
    const QString uid = session.uid.trimmed();
    if (restaurantId.isEmpty() || uid.isEmpty()) {
        result.message = incompleteSessionMessage;
        co_return result;
    }

    QString label = deviceLabelFor(result.deviceId);
    // The local copy of the pointer keeps the installation store alive while its id is awaited,
    // even if setInstallationIds replaces the member meanwhile.
    if (const auto installation = m_installation) {
        try {
            auto reading = installation->getOrCreateDeviceId();
            if (const QString name = deviceName(co_await reading); !name.isEmpty())
                label = name;
        } catch (...) {
            // Named by the lease's id: the lease itself matters more than its label.
        }
    }
    // Read after the ids have been awaited, so that a slow local store does not shorten the new
    // lease. The same reading serves to judge the current lease and to date the end of the new
    // one.
    const qint64 nowMicros = m_clock->nowMicros();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMicros / 1000, Qt::UTC);
    // The three moments are stamped by the server, while the end is this device's clock plus 95 s:
    // a reading of 1,000,000,000 microseconds gives an end at 1,095,000,000. Renewals 30 s apart,
    // at 30, 60 and 90 s, all fall within that time.
    const docdb::Map data{
        {QStringLiteral("restaurantId"), restaurantId},
        {QStringLiteral("userId"), uid},
        {QStringLiteral("deviceId"), result.deviceId},
        {QStringLiteral("sessionId"), m_sessionId},
        {QStringLiteral("deviceLabel"), label},
        {QStringLiteral("userName"), session.displayName},
        {QStringLiteral("userEmail"), session.email},
        {QStringLiteral("role"), session.role},
        {QStringLiteral("status"), QStringLiteral("active")},
        {QStringLiteral("claimedAt"), docdb::Value::serverTimestamp()},
        {QStringLiteral("lastSeenAt"), docdb::Value::serverTimestamp()},
        {QStringLiteral("updatedAt"), docdb::Value::serverTimestamp()},
        {QStringLiteral("expiresAt"),
         timestampAt(nowMicros + std::chrono::duration_cast<std::chrono::microseconds>(leaseLifetime).count())},
    };
    const QString ownDeviceId = result.deviceId;
    const QString runId = m_sessionId;
    try {
        // Built inside the try so that an id the path helper refuses becomes a result with a
        // message, not an exception for the caller.
        const QString path = leasePath(restaurantId, uid);
        // The lease of another device that blocks this one, if any.
        auto body = [path, data, now, force, ownDeviceId,
                     runId](docdb::Transaction &tx) -> QCoro::Task<std::optional<UserDeviceSessionLease>> {
            const auto current = UserDeviceSessionLease::fromSnapshot(co_await tx.get(path));
            // All four conditions must hold to block. If another device's lease has 40 s left, a
            // renewal returns that lease and writes nothing, while an acquisition goes on to the
            // merge. A missing or expired lease is taken by a renewal too.
            if (current && !current->isExpiredAt(now) && !force && !current->isOwnedBy(ownDeviceId, runId))
                co_return current;
            tx.merge(path, data);
            co_return std::nullopt;
        };
        const auto blocking = co_await m_store->runTransaction(body);
        if (blocking) {
            result.decision = UserDeviceSessionDecision::blocked;
            result.lease = blocking;
            result.message = blockedMessage;
        } else {
            result.decision = UserDeviceSessionDecision::allowed;
        }
    } catch (const docdb::CloudError &error) {
        // Only these two codes count as the server being out of reach. With another code the
        // decision is still unavailable, but the flag stays false, so the caller can tell a
        // refusal from a lost connection.
        result.serverUnreachable = error.code() == docdb::codes::unavailable
            || error.code() == docdb::codes::deadlineExceeded;
        result.message = docdb::userErrorText(std::current_exception());
    } catch (const std::exception &) {
        result.message = docdb::userErrorText(std::current_exception());
    }
    co_return result;
}

QCoro::Task<void> UserDeviceSessionService::release(AppSession session)
{
    const QString restaurantId = session.activeRestaurantId.trimmed();
    const QString uid = session.uid.trimmed();
    if (restaurantId.isEmpty() || uid.isEmpty())
        co_return;
    try {
        const QString ownDeviceId = co_await deviceId();
        const QString runId = m_sessionId;
        // One second back, so that the lease is over by its date as well as by its status.
        const qint64 pastMicros = m_clock->nowMicros() - 1'000'000;
        const docdb::Map released{
            {QStringLiteral("status"), QStringLiteral("released")},
            {QStringLiteral("lastSeenAt"), docdb::Value::serverTimestamp()},
            {QStringLiteral("updatedAt"), docdb::Value::serverTimestamp()},
            {QStringLiteral("expiresAt"), timestampAt(pastMicros)},
        };
        const QString path = leasePath(restaurantId, uid);
        auto body = [path, released, ownDeviceId, runId](docdb::Transaction &tx) -> QCoro::Task<void> {
            const auto current = UserDeviceSessionLease::fromSnapshot(co_await tx.get(path));
            // Checked inside the transaction, so a device that has taken the lease over in the
            // meantime keeps it. A missing document is left missing.
            if (current && current->isOwnedBy(ownDeviceId, runId))
                tx.merge(path, released);
        };
        co_await m_store->runTransaction(body);
    } catch (...) {
        // A lease that could not be released lapses at its expiry.
    }
}

state::Stream<std::optional<UserDeviceSessionLease>> UserDeviceSessionService::watchLease(const AppSession &session) const
{
    using Lease = std::optional<UserDeviceSessionLease>;
    const QString restaurantId = session.activeRestaurantId.trimmed();
    const QString uid = session.uid.trimmed();
    if (restaurantId.isEmpty() || uid.isEmpty())
        return state::Stream<Lease>::value(std::nullopt);
    // A path that cannot be built is delivered as a stream error, so the caller handles it where
    // it handles the watch's own errors.
    QString path;
    try {
        path = leasePath(restaurantId, uid);
    } catch (const docdb::CloudError &error) {
        return state::Stream<Lease>::error(std::make_exception_ptr(error));
    }
    // Each snapshot goes through fromSnapshot, so a missing or empty document arrives as an absent
    // lease. An expired or released lease still arrives as a value, and the receiver has to test
    // it with isExpiredAt.
    return watchDocument(m_store, path, &UserDeviceSessionLease::fromSnapshot, docdb::ListenOptions{});
}

} // namespace core
