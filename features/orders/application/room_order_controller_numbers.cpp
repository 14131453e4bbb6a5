/*
 * Gives open sessions that still lack order numbers their numbers, in the background. Scheduling
 * picks from a list the sessions this device may number and starts one loop per session id. Each
 * loop waits, queues behind the numbering lock and makes one attempt: look the session up again,
 * reserve numbers, write them. m_pendingResolutions holds the ids whose loop still runs, and
 * m_numberAssignmentLock chains the attempts of all loops so that they run one after another. A
 * loop ends when an attempt reports done or throws, or when the controller is disposed.
 */
#include "room_order_controller.h"

#include "features/orders/data/room_orders_repository.h"

#include "core/time/clock.h"
#include "core/time/timer_factory.h"

#include <QRegularExpression>

#include <iterator>

namespace orders {

void RoomOrderController::scheduleNumberResolutionForPendingTables(const QList<RoomTableState> &tables)
{
    const QString deviceId = getLocalDeviceId();
    if (!m_mounted)
        return;
    for (const RoomTableState &table : tables) {
        if (shouldResolvePendingNumbersOnDevice(table, deviceId))
            schedulePendingNumberResolution(serviceKeyFor(table), table.sessionKind, table.id);
    }
}

void RoomOrderController::schedulePendingNumberResolution(QString serviceKey, OrderSessionKind kind, QString tableId)
{
    // Lists come again and again with the same pending session; the id in the set keeps a second
    // loop from starting beside the first.
    if (m_pendingResolutions.contains(tableId))
        return;
    // Must come before the start: a QCoro task runs at once up to its first suspension, so an
    // insert placed after it could follow the final removal and leave the id in the set for good.
    m_pendingResolutions.insert(tableId);
    // Nobody awaits this task. The shared pointer passed in lives in the coroutine and keeps the
    // controller alive until the loop ends.
    runResolution(shared_from_this(), std::move(serviceKey), kind, std::move(tableId));
}

QCoro::Task<void> RoomOrderController::runResolution(std::shared_ptr<RoomOrderController> self, QString serviceKey,
                                                     OrderSessionKind kind, QString tableId)
{
    // An error ends this session's loop until a snapshot or a change schedules it again.
    try {
        auto loop = self->resolvePendingOrderNumbers(serviceKey, kind, tableId);
        co_await loop;
    } catch (...) {
    }
    // Reached after an error too; an id left behind would block every later scheduling of this
    // session.
    self->m_pendingResolutions.remove(tableId);
}

QCoro::Task<void> RoomOrderController::resolvePendingOrderNumbers(QString serviceKey, OrderSessionKind kind,
                                                                  QString tableId)
{
    const auto self = shared_from_this();
    const QString deviceId = getLocalDeviceId();
    const std::size_t lastDelay = std::size(resolutionDelays) - 1;
    // The index stops at the last delay: attempt 0 waits 0 ms, attempt 1 waits 350 ms, attempt 6
    // and all later ones wait 10000 ms.
    for (std::size_t attempt = 0; self->m_mounted; ++attempt) {
        auto wait = self->m_timers->sleep(resolutionDelays[std::min(attempt, lastDelay)]);
        co_await wait;
        auto once = [self, deviceId, serviceKey, kind, tableId] {
            return self->tryResolvePendingOrderNumbersOnce(deviceId, serviceKey, kind, tableId);
        };
        // The lock is asked for only after the wait, so a session that is backing off does not
        // hold up the others.
        auto locked = self->withNumberAssignmentLock(std::move(once));
        if ((co_await locked) == NumberResolutionAttempt::done)
            co_return;
    }
}

// A queue built from chained deferreds: each caller waits for the one it finds in the field and
// leaves its own there for the next. If A, B and C call in turn, B waits for A's and C for B's.
// There must be no suspension between reading the field and replacing it, or two callers could
// wait for the same predecessor and run together.
QCoro::Task<RoomOrderController::NumberResolutionAttempt>
RoomOrderController::withNumberAssignmentLock(std::function<QCoro::Task<NumberResolutionAttempt>()> attempt)
{
    const auto self = shared_from_this();
    const core::Deferred<void> previous = m_numberAssignmentLock;
    core::Deferred<void> mine;
    m_numberAssignmentLock = mine;
    try {
        co_await previous;
    } catch (...) {
    }
    std::optional<NumberResolutionAttempt> outcome;
    std::exception_ptr failure;
    try {
        auto running = attempt();
        outcome = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    // Released before any error is rethrown; otherwise the next caller in the queue would wait
    // forever.
    mine.setValue();
    if (failure)
        std::rethrow_exception(failure);
    // Holds a value here, since an attempt that gave none has left a failure, rethrown above.
    co_return *outcome;
}

QCoro::Task<RoomOrderController::NumberResolutionAttempt>
RoomOrderController::tryResolvePendingOrderNumbersOnce(QString deviceId, QString serviceKey, OrderSessionKind kind,
                                                       QString tableId)
{
    const auto self = shared_from_this();
    // The controller may have been disposed during the delay or while queueing, after the loop's
    // own check.
    if (!m_mounted)
        co_return NumberResolutionAttempt::done;
    auto find = findTable(tableId);
    const std::optional<RoomTableState> table = co_await find;
    // The session may have been closed, numbered or removed during the wait; done then ends the
    // loop without reserving anything.
    if (!table || !shouldResolvePendingNumbersOnDevice(*table, deviceId))
        co_return NumberResolutionAttempt::done;

    const QString key = table->serviceKey.trimmed().isEmpty() ? serviceKey : table->serviceKey;
    const QString scope = normalizedDailyNumberScopeKey(key, *table);
    auto reserve = self->m_repository->reserveOrderNumbers(scope, key, kind);
    const std::optional<OrderNumberReservation> reservation = co_await reserve;
    // The one case that leads to another attempt. Exceptions leave this method and end the loop
    // instead.
    if (!reservation)
        co_return NumberResolutionAttempt::retry;

    const std::shared_ptr<const core::Clock> clock = self->m_clock;
    const OrderNumberReservation numbers = *reservation;
    // The reservation is made outside the change, so a repeated run of the change assigns the same
    // numbers.
    RoomOrdersRepository::Change assign = [numbers, key, clock](const RoomTableState &state) {
        // Another device or an earlier attempt got there first: its numbers stand.
        if (state.hasAssignedNumbers())
            return state;
        const QString serviceKeyToKeep = state.serviceKey.trimmed().isEmpty() ? key : state.serviceKey;
        return state.copyWith({
            .label = buildOrderLabel(numbers.dailyNumber, state.sessionKind),
            .displayNumber = numbers.dailyNumber,
            .continuousNumber = numbers.continuousNumber,
            .dailyNumber = numbers.dailyNumber,
            .serviceKey = serviceKeyToKeep,
            .dailyNumberScope = numbers.scope,
            .updatedAt = clock->now(),
        });
    };
    auto write = self->m_repository->updateTable(QStringLiteral("assign_order_numbers"), tableId, std::move(assign));
    const RoomTableState written = co_await write;
    self->upsertOptimisticTable(written);
    co_return NumberResolutionAttempt::done;
}

// Chooses the scope of the daily number: the stored one, or the service key when none is stored. A
// takeaway session stored with "2024-05-01" also gets the service key, while a dine-in session
// keeps that date as its scope.
QString RoomOrderController::normalizedDailyNumberScopeKey(const QString &key, const RoomTableState &state)
{
    const QString stored = state.dailyNumberScope.trimmed();
    if (stored.isEmpty())
        return key;
    if (state.sessionKind == OrderSessionKind::takeaway && looksLikeLegacyCalendarScope(stored))
        return key;
    return stored;
}

// Tests the shape only: "2024-99-99" matches, "2024-05-01-x" does not.
bool RoomOrderController::looksLikeLegacyCalendarScope(const QString &scope)
{
    static const QRegularExpression bareDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return bareDate.match(scope.trimmed()).hasMatch();
}

} // namespace orders
