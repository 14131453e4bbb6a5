#pragma once

#include "room_order_creation.h"
#include "sensitive_action_guard_service.h"

#include "core/async/deferred.h"
#include "core/async/single_flight.h"
#include "features/orders/domain/room_table_writes.h"
#include "features/restaurant/domain/restaurant_profile.h"
#include "platform/docdb/listener_registration.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace core {
class Clock;
class TimerFactory;
} // namespace core

namespace orders {

class RoomOrdersRepository;

// The device's list of open sessions and the one path through which they change.
// The list is replaced whole (by every snapshot, by every local result) and
// listeners hear of each replacement. Owned through a shared pointer: running
// operations keep it alive, and stop acting once it is disposed.
class RoomOrderController : public std::enable_shared_from_this<RoomOrderController> {
public:
    using ProfileGetter = std::function<restaurant::RestaurantProfile()>;
    using TablesListener = std::function<void(const QList<RoomTableState> &)>;
    // A pure change of one stored session; it may run again when the transaction retries.
    using Change = std::function<RoomTableState(const RoomTableState &)>;

    // Waits before each attempt to get pending numbers; the last one repeats.
    static constexpr std::chrono::milliseconds resolutionDelays[] = {
        std::chrono::milliseconds(0),    std::chrono::milliseconds(350),  std::chrono::milliseconds(900),
        std::chrono::milliseconds(2000), std::chrono::milliseconds(4000), std::chrono::milliseconds(8000),
        std::chrono::milliseconds(10000)};

    // Starts with the 12 placeholders and subscribes to the open sessions.
    static std::shared_ptr<RoomOrderController> create(std::shared_ptr<RoomOrdersRepository> repository,
                                                       std::shared_ptr<SensitiveActionGuardService> guardService,
                                                       ProfileGetter profile, std::shared_ptr<const core::Clock> clock,
                                                       std::shared_ptr<core::TimerFactory> timers);
    ~RoomOrderController();

    const QList<RoomTableState> &tables() const { return m_tables; }
    bool isMounted() const { return m_mounted; }
    // Sessions whose pending numbers are still being resolved (retries included).
    int pendingNumberResolutions() const { return int(m_pendingResolutions.size()); }
    // A creation of this kind runs; its callers resume as soon as it ends.
    bool isCreating(OrderSessionKind kind) const { return m_pendingCreations.isInFlight(kind); }
    docdb::ListenerRegistration listen(TablesListener listener);

    // Fail with RoomOrderCreationBlocked when no number could be reserved in time.
    QCoro::Task<RoomSessionCreationResult> addTable();
    QCoro::Task<RoomSessionCreationResult> addTakeawayOrder();

    QCoro::Task<RoomTableState> setTableNote(QString tableId, QString note);
    QCoro::Task<RoomTableState> setCovers(QString tableId, qint64 covers);

    // The one change path of a session: guard, transaction, result shown at once. The
    // controller is kept alive until the write answers.
    QCoro::Task<RoomTableState> mutateTable(QString tableId, QString actionKey, Change change);
    // As mutateTable, telling whether the write guard let the change be written.
    QCoro::Task<RoomTableWriteResult> mutateTableReporting(QString tableId, QString actionKey, Change change);

    // Stops the subscription; later results and resolutions are dropped.
    void dispose();

    // The installation id new sessions keep as the device that opened them; without it (or
    // when it cannot be read) they keep only the device session id.
    using InstallationDeviceId = std::function<QCoro::Task<QString>()>;
    void setInstallationDeviceId(InstallationDeviceId read) { m_installationDeviceId = std::move(read); }

private:
    // The action groups (payments, discounts, lifecycle, duplicates) work through it.
    friend class RoomOrderActionsCore;

    enum class NumberResolutionAttempt { done, retry };

    RoomOrderController(std::shared_ptr<RoomOrdersRepository> repository,
                        std::shared_ptr<SensitiveActionGuardService> guardService, ProfileGetter profile,
                        std::shared_ptr<const core::Clock> clock, std::shared_ptr<core::TimerFactory> timers);
    void subscribe();
    void replaceTables(QList<RoomTableState> tables);
    void onSnapshot(const QList<RoomTableState> &tables);

    QCoro::Task<std::optional<RoomTableState>> findTable(QString tableId);
    void upsertOptimisticTable(const RoomTableState &state);
    QCoro::Task<RoomSessionCreationResult> addSessionOnce(OrderSessionKind kind);
    QCoro::Task<RoomSessionCreationResult> addSession(OrderSessionKind kind);
    QString getLocalDeviceId() const;

    QString serviceKeyFor(const RoomTableState &state) const;
    void scheduleNumberResolutionForPendingTables(const QList<RoomTableState> &tables);
    void schedulePendingNumberResolution(QString serviceKey, OrderSessionKind kind, QString tableId);
    static QCoro::Task<void> runResolution(std::shared_ptr<RoomOrderController> self, QString serviceKey,
                                           OrderSessionKind kind, QString tableId);
    QCoro::Task<void> resolvePendingOrderNumbers(QString serviceKey, OrderSessionKind kind, QString tableId);
    QCoro::Task<NumberResolutionAttempt> withNumberAssignmentLock(
        std::function<QCoro::Task<NumberResolutionAttempt>()> attempt);
    QCoro::Task<NumberResolutionAttempt> tryResolvePendingOrderNumbersOnce(QString deviceId, QString serviceKey,
                                                                           OrderSessionKind kind, QString tableId);
    static QString normalizedDailyNumberScopeKey(const QString &key, const RoomTableState &state);
    static bool looksLikeLegacyCalendarScope(const QString &scope);

    std::shared_ptr<RoomOrdersRepository> m_repository;
    std::shared_ptr<SensitiveActionGuardService> m_guardService;
    ProfileGetter m_profile;
    std::shared_ptr<const core::Clock> m_clock;
    std::shared_ptr<core::TimerFactory> m_timers;

    QList<RoomTableState> m_tables;
    bool m_mounted = true;
    std::map<quint64, TablesListener> m_listeners;
    quint64 m_nextListenerId = 1;

    QSet<QString> m_pendingResolutions;
    core::SingleFlight<OrderSessionKind, RoomSessionCreationResult> m_pendingCreations;
    core::Deferred<void> m_numberAssignmentLock;
    docdb::ListenerRegistration m_subscription;
    InstallationDeviceId m_installationDeviceId;
};

} // namespace orders
