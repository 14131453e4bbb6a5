/*
 * Keeps the local list of sessions and tells its listeners whenever that list is replaced.
 * Snapshots from the repository replace it whole, while a finished write or creation puts its one
 * session in at once, without waiting for the next snapshot. Both paths end in replaceTables,
 * which does nothing once dispose has run. Coroutines hold a shared pointer to the controller
 * across their waits, whereas long-lived callbacks hold a weak one.
 */
#include "room_order_controller.h"

#include "features/orders/data/room_orders_repository.h"

#include "platform/docdb/cloud_error.h"

#include "core/time/clock.h"
#include "features/restaurant/domain/service_schedule.h"

#include <QUuid>

namespace orders {

std::shared_ptr<RoomOrderController> RoomOrderController::create(
    std::shared_ptr<RoomOrdersRepository> repository, std::shared_ptr<SensitiveActionGuardService> guardService,
    ProfileGetter profile, std::shared_ptr<const core::Clock> clock, std::shared_ptr<core::TimerFactory> timers)
{
    std::shared_ptr<RoomOrderController> controller(new RoomOrderController(
        std::move(repository), std::move(guardService), std::move(profile), std::move(clock), std::move(timers)));
    // Subscribing waits until a shared pointer owns the controller: inside the constructor
    // weak_from_this would still be empty, and each snapshot would be dropped.
    controller->subscribe();
    return controller;
}

RoomOrderController::RoomOrderController(std::shared_ptr<RoomOrdersRepository> repository,
                                         std::shared_ptr<SensitiveActionGuardService> guardService,
                                         ProfileGetter profile, std::shared_ptr<const core::Clock> clock,
                                         std::shared_ptr<core::TimerFactory> timers)
    : m_repository(std::move(repository)), m_guardService(std::move(guardService)), m_profile(std::move(profile)),
      m_clock(std::move(clock)), m_timers(std::move(timers)), m_tables(buildDefaultRoomTables())
{
    m_numberAssignmentLock.setValue();
}

RoomOrderController::~RoomOrderController() = default;

void RoomOrderController::subscribe()
{
    // The controller owns the subscription, so a strong pointer in its callback could form a cycle
    // that keeps both alive.
    const std::weak_ptr<RoomOrderController> weak = weak_from_this();
    try {
        m_subscription = m_repository->watchTables().listen([weak](const QList<RoomTableState> &tables) {
            if (const auto self = weak.lock())
                self->onSnapshot(tables);
        });
    } catch (const docdb::CloudError &) {
        // No restaurant known yet (its path is refused): no tables until the controller of the
        // restaurant replaces this one.
    }
}

// Writes already under way still finish and return their result after this, but the cleared
// m_mounted flag keeps them from touching the list or scheduling numbers.
void RoomOrderController::dispose()
{
    m_subscription.remove();
    m_mounted = false;
    m_listeners.clear();
}

// The new listener is not called with the current list; it hears from the next replacement on. The
// registration may outlive the controller, in which case removing it does nothing.
docdb::ListenerRegistration RoomOrderController::listen(TablesListener listener)
{
    const quint64 id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    const std::weak_ptr<RoomOrderController> weak = weak_from_this();
    return docdb::ListenerRegistration([weak, id] {
        if (const auto self = weak.lock())
            self->m_listeners.erase(id);
    });
}

void RoomOrderController::replaceTables(QList<RoomTableState> tables)
{
    if (!m_mounted)
        return;
    m_tables = std::move(tables);
    // A listener may remove itself (or others) while being told.
    const auto listeners = m_listeners;
    // The loop walks the copy, so erasing from m_listeners cannot break it, and the lookup skips a
    // listener removed earlier in the same round. One added during the round is first told at the
    // next replacement.
    for (const auto &[id, listener] : listeners) {
        if (m_listeners.count(id))
            listener(m_tables);
    }
}

void RoomOrderController::onSnapshot(const QList<RoomTableState> &tables)
{
    if (!m_mounted)
        return;
    // The snapshot replaces sessions shown optimistically too. Listeners hear of the tables before
    // number resolution is scheduled for them.
    replaceTables(tables);
    scheduleNumberResolutionForPendingTables(tables);
}

// The session moves to the front and its older copy is left out: with A, B, C in the list, a new B
// gives B, A, C. An unknown id makes the list one longer, hence the extra place reserved.
void RoomOrderController::upsertOptimisticTable(const RoomTableState &state)
{
    if (!m_mounted)
        return;
    QList<RoomTableState> tables;
    tables.reserve(m_tables.size() + 1);
    tables.append(state);
    for (const RoomTableState &table : std::as_const(m_tables)) {
        if (table.id != state.id)
            tables.append(table);
    }
    replaceTables(std::move(tables));
}

QString RoomOrderController::getLocalDeviceId() const
{
    return m_repository->store().deviceSessionId();
}

QCoro::Task<std::optional<RoomTableState>> RoomOrderController::findTable(QString tableId)
{
    const auto self = shared_from_this();
    // A local hit may be older than the stored document. That is enough for display or lookup,
    // while changes work on the session read by the store.
    for (const RoomTableState &table : std::as_const(m_tables)) {
        if (table.id == tableId)
            co_return table;
    }
    auto read = self->m_repository->readTable(tableId);
    co_return co_await read;
}

QCoro::Task<RoomTableState> RoomOrderController::mutateTable(QString tableId, QString actionKey, Change change)
{
    auto write = mutateTableReporting(std::move(tableId), std::move(actionKey), std::move(change));
    // Drops the written flag and the message, so a caller that must report a refusal needs
    // mutateTableReporting instead.
    co_return (co_await write).state;
}

QCoro::Task<RoomTableWriteResult> RoomOrderController::mutateTableReporting(QString tableId, QString actionKey,
                                                                           Change change)
{
    const auto self = shared_from_this();
    auto write = m_repository->updateTableReporting(actionKey, tableId, std::move(change));
    const RoomTableWriteResult result = co_await write;
    // Runs for a refused write as well, so the returned state replaces the local copy either way.
    self->upsertOptimisticTable(result.state);
    // The controller may have been disposed during the wait, so m_mounted is read again before new
    // work is scheduled.
    if (self->m_mounted && shouldResolvePendingNumbersOnDevice(result.state, self->getLocalDeviceId()))
        self->schedulePendingNumberResolution(self->serviceKeyFor(result.state), result.state.sessionKind,
                                              result.state.id);
    co_return result;
}

QCoro::Task<RoomTableState> RoomOrderController::setTableNote(QString tableId, QString note)
{
    const QString trimmed = note.trimmed();
    Change change = [trimmed](const RoomTableState &state) {
        // Clearing needs its own flag because a field left out of copyWith keeps its value. A note
        // of only spaces clears the stored one, and " no salt " is kept as "no salt".
        if (trimmed.isEmpty())
            return state.copyWith({.isOpen = true, .clearTableNote = true});
        return state.copyWith({.isOpen = true, .tableNote = trimmed});
    };
    auto write = mutateTable(tableId, QStringLiteral("set_table_note"), std::move(change));
    co_return co_await write;
}

QCoro::Task<RoomTableState> RoomOrderController::setCovers(QString tableId, qint64 covers)
{
    // Negative counts become 0, so -2 is stored as 0; there is no upper limit here.
    const qint64 value = covers < 0 ? 0 : covers;
    Change change = [value](const RoomTableState &state) { return state.copyWith({.covers = value, .isOpen = true}); };
    auto write = mutateTable(tableId, QStringLiteral("set_covers"), std::move(change));
    co_return co_await write;
}

QCoro::Task<RoomSessionCreationResult> RoomOrderController::addTable()
{
    auto creation = addSessionOnce(OrderSessionKind::room);
    co_return co_await creation;
}

QCoro::Task<RoomSessionCreationResult> RoomOrderController::addTakeawayOrder()
{
    auto creation = addSessionOnce(OrderSessionKind::takeaway);
    co_return co_await creation;
}

QCoro::Task<RoomSessionCreationResult> RoomOrderController::addSessionOnce(OrderSessionKind kind)
{
    const auto self = shared_from_this();
    // The kind is the key of the pending creation, so opening a takeaway order is kept apart from
    // opening a room table.
    auto creation = m_pendingCreations.run(kind, [self, kind] { return self->addSession(kind); });
    co_return co_await creation;
}

QCoro::Task<RoomSessionCreationResult> RoomOrderController::addSession(OrderSessionKind kind)
{
    const auto self = shared_from_this();
    // The time, service key and table id are fixed once, before any wait. The session keeps the
    // moment it was asked for, even if reading the installation id takes a while.
    const QDateTime now = m_clock->now();
    const QString serviceKey = restaurant::serviceKeyForDateTime(m_profile(), now);
    const QString deviceId = getLocalDeviceId();
    const QString tableId = QStringLiteral("table_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QString> installationId;
    // The callable is copied into a local that lives through the wait, so replacing the member
    // meanwhile does not disturb the read in progress.
    if (const InstallationDeviceId read = m_installationDeviceId) {
        try {
            auto reading = read();
            const QString id = (co_await reading).trimmed();
            if (!id.isEmpty())
                installationId = id;
        } catch (...) {
            // The session opens all the same; its audit names the device session instead.
        }
    }

    // Only the numbers come from the repository; the rest is captured by value. With a daily
    // number of 7 and a continuous number of 152, the label and the display number use 7, and 152
    // is kept beside them.
    RoomOrdersRepository::Builder builder = [tableId, kind, serviceKey, now, deviceId,
                                             installationId](NumberedTableNumbers numbers) {
        RoomTableState state;
        state.id = tableId;
        state.label = buildOrderLabel(numbers.dailyNumber, kind);
        state.displayNumber = numbers.dailyNumber;
        state.continuousNumber = numbers.continuousNumber;
        state.dailyNumber = numbers.dailyNumber;
        state.sessionKind = kind;
        state.serviceKey = serviceKey;
        state.dailyNumberScope = serviceKey;
        state.isOpen = true;
        state.openedAt = now;
        state.updatedAt = now;
        state.openedByDeviceId = deviceId;
        state.openedOnDeviceId = installationId;
        return state;
    };
    auto create = m_repository->createNumberedOrder(std::move(builder), serviceKey, serviceKey, kind, tableId);
    const std::optional<RoomTableState> created = co_await create;
    // No session came back, so the caller gets an exception and nothing enters the local list.
    if (!created)
        throw RoomOrderCreationBlocked();
    self->upsertOptimisticTable(*created);
    co_return RoomSessionCreationResult{*created, QStringLiteral("Commande ouverte.")};
}

QString RoomOrderController::serviceKeyFor(const RoomTableState &state) const
{
    // The stored key wins, so a later change of the service schedule does not move the session.
    // Without one, the opening time is preferred to the last update: a session opened at 23:50 and
    // updated at 00:10 is placed by 23:50. The clock is used only when both are absent.
    if (!state.serviceKey.trimmed().isEmpty())
        return state.serviceKey;
    const QDateTime moment = state.openedAt.value_or(state.updatedAt.value_or(m_clock->now()));
    return restaurant::serviceKeyForDateTime(m_profile(), moment);
}

} // namespace orders
