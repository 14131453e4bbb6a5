/*
 * Wraps the session store with the rules for closed sessions and the time limit on numbering. A
 * change to one session passes through updateTableReporting, which hands the store a refusal test
 * and a wrapped change, then learns from a shared flag which of them ran last. The numbering calls
 * turn blank input and timeouts into an empty result. Sensitive actions are first judged by the
 * session's own state, then by the write guard. Coroutines copy the shared pointers they need
 * before the first co_await, so a suspended call does not reach back into the repository's
 * members.
 */
#include "room_orders_repository.h"

#include "core/time/timeout_error.h"
#include "core/time/with_timeout.h"
#include "features/orders/data/numbering/order_number_namespaces.h"
#include "platform/docdb/cloud_error.h"

#include <QRegularExpression>

namespace orders {

namespace {

// Filled during static initialisation, so closedRemotelyMessage() must not rely on a dynamically
// initialised global of another source file, whose order is not fixed.
const QString kClosedRemotelyMessage = closedRemotelyMessage();

// Turns a timeout into an empty result, which the caller cannot tell from a task that itself gave
// nothing. Other exceptions pass through, and each caller decides which of them to swallow.
template <typename T>
QCoro::Task<std::optional<T>> orNothingOnTimeout(QCoro::Task<std::optional<T>> task,
                                                 std::shared_ptr<core::TimerFactory> timers)
{
    // The factory is passed by reference here; the shared pointer held as a parameter keeps it
    // alive for the whole wait.
    auto limited = core::withTimeout(std::move(task), RoomOrdersRepository::numberingTimeout, *timers);
    try {
        co_return co_await limited;
    } catch (const core::TimeoutError &) {
    }
    co_return std::nullopt;
}

// The store and the lease service stay alive until a call that outlived its
// time limit ends, since the late transaction still runs.
QCoro::Task<std::optional<RoomTableState>> createHolding(std::shared_ptr<FirestoreRoomOrdersStore> store,
                                                         RoomOrdersRepository::Builder builder, QString dailyNamespace,
                                                         QString tableId)
{
    // The shared pointer stays in this coroutine's frame, so the wrapper must remain a coroutine:
    // returning the store's task directly would drop that hold at once.
    auto task = store->createNumberedTable(std::move(builder), std::move(dailyNamespace), std::move(tableId));
    co_return co_await task;
}

QCoro::Task<std::optional<numbering::CloudOrderNumberReservation>>
reserveHolding(std::shared_ptr<numbering::LeaseService> leases, QString dailyNamespace)
{
    auto task = leases->acquireLiveOrderNumbers(std::move(dailyNamespace));
    co_return co_await task;
}

} // namespace

RoomOrdersRepository::RoomOrdersRepository(std::shared_ptr<FirestoreRoomOrdersStore> store,
                                           std::shared_ptr<numbering::LeaseService> leaseService,
                                           std::shared_ptr<core::TimerFactory> timers)
    : m_store(std::move(store)), m_leaseService(std::move(leaseService)), m_timers(std::move(timers))
{
}

// Takes the numbers from the end of the id: "table-12" gives label "Commande 12" and 12 for all
// three numbers. An id without final digits, such as "bar", keeps itself as label and gets 0.
RoomTableState RoomOrdersRepository::fallbackTable(const QString &tableId)
{
    // Anchored at the end, so earlier digits do not count: "a3-07" captures "07", which becomes 7.
    static const QRegularExpression trailingDigits(QStringLiteral("(\\d+)$"));
    const auto match = trailingDigits.match(tableId);
    bool ok = false;
    // Digits too large for a qint64 leave ok false, and the number then falls back to 0 like an id
    // without digits.
    const qint64 parsed = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
    const qint64 number = ok ? parsed : 0;
    RoomTableState state;
    state.id = tableId;
    // Zero is not shown as an order number: "table-0" keeps "table-0" as its label.
    state.label = number >= 1 ? QStringLiteral("Commande ") + QString::number(number) : tableId;
    state.displayNumber = number;
    state.continuousNumber = number;
    state.dailyNumber = number;
    return state;
}

QCoro::Task<RoomTableState> RoomOrdersRepository::updateTable(QString actionKey, QString tableId, Change change)
{
    // The flag and the message are dropped here. A caller that must tell a refusal from a write
    // needs updateTableReporting.
    auto write = updateTableReporting(std::move(actionKey), std::move(tableId), std::move(change));
    co_return (co_await write).state;
}

QCoro::Task<RoomTableWriteResult> RoomOrdersRepository::updateTableReporting(QString actionKey, QString tableId,
                                                                             Change change)
{
    // The flag is shared because both callbacks below are copied into function objects, and all
    // copies must set the one value read after the wait.
    const std::shared_ptr<FirestoreRoomOrdersStore> store = m_store;
    // The refusal is tested on the state the transaction reads, and only there: a close or a
    // merge from another device up to the commit wins, and the session is read and decoded
    // once. The flag follows the last attempt: each one either refuses or runs the change.
    const auto written = std::make_shared<bool>(false);
    Change tracked = [change, written](const RoomTableState &stored) {
        *written = true;
        return change(stored);
    };
    // Resetting the flag matters on a retry: if a first attempt ran the change and a second one
    // reads a closed session, the flag goes from true back to false and the caller is told of the
    // refusal.
    FirestoreRoomOrdersStore::Refusal refusal = [written, actionKey](const RoomTableState &stored) {
        *written = false;
        return refusesStoredChange(stored, actionKey);
    };
    // tableId is copied, not moved, because fallbackTable reads it in the same argument list and
    // the order of evaluation is not fixed.
    auto write = store->mutateTable(actionKey, fallbackTable(tableId), tableId, std::move(tracked), refusal);
    RoomTableState result = co_await write;
    if (*written)
        co_return RoomTableWriteResult{std::move(result), true, QString()};
    // The merge is tested first, so a session merged into another gets that message rather than
    // the general one about closing.
    const QString message = isMergedAway(result) ? mergedAwayMessage() : kClosedRemotelyMessage;
    co_return RoomTableWriteResult{std::move(result), false, message};
}

QCoro::Task<bool> RoomOrdersRepository::saveTable(RoomTableState state, QString actionKey)
{
    const QString id = state.id;
    // The change ignores the stored session, so fields another device wrote since this state was
    // read are replaced. Use updateTable with a change based on its argument when they must
    // survive.
    auto write = updateTableReporting(actionKey, id, [state](const RoomTableState &) { return state; });
    co_return (co_await write).written;
}

QCoro::Task<std::optional<RoomTableState>> RoomOrdersRepository::readTable(QString tableId)
{
    const std::shared_ptr<FirestoreRoomOrdersStore> store = m_store;
    auto read = store->readTable(tableId);
    co_return co_await read;
}

QCoro::Task<QList<RoomTableState>> RoomOrdersRepository::readTables()
{
    const std::shared_ptr<FirestoreRoomOrdersStore> store = m_store;
    auto read = store->readTables();
    co_return co_await read;
}

state::Stream<QList<RoomTableState>> RoomOrdersRepository::watchTables() const
{
    return m_store->watchTables();
}

state::Stream<QList<RoomTableState>> RoomOrdersRepository::watchRecentlyClosedTables() const
{
    return m_store->watchRecentlyClosedTables();
}

state::Stream<QList<RoomTableState>> RoomOrdersRepository::watchRecentlyClosedHead(int count) const
{
    return m_store->watchRecentlyClosedHead(count);
}

// An empty result does not prove that no order exists: after a timeout the transaction may still
// commit under this tableId.
QCoro::Task<std::optional<RoomTableState>> RoomOrdersRepository::createNumberedOrder(Builder builder, QString scope,
                                                                                     QString serviceKey,
                                                                                     OrderSessionKind kind,
                                                                                     QString tableId)
{
    const std::shared_ptr<FirestoreRoomOrdersStore> store = m_store;
    const std::shared_ptr<core::TimerFactory> timers = m_timers;
    const QString trimmedScope = scope.trimmed();
    // The service key must not be blank but takes no part in the namespace, which is built from
    // the trimmed scope and the kind. Trimming makes " salle " and "salle" number in the same
    // series.
    if (trimmedScope.isEmpty() || serviceKey.trimmed().isEmpty())
        co_return std::nullopt;
    const QString dailyNamespace = numbering::orderDailyNumberNamespace(trimmedScope, kind);
    auto create = createHolding(store, std::move(builder), dailyNamespace, tableId);
    auto limited = orNothingOnTimeout(std::move(create), timers);
    try {
        // Only cloud errors become an empty result. Anything else, such as another kind of
        // exception from the builder, reaches the caller.
        co_return co_await limited;
    } catch (const docdb::CloudError &) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<OrderNumberReservation>> RoomOrdersRepository::reserveOrderNumbers(QString scope,
                                                                                             QString serviceKey,
                                                                                             OrderSessionKind kind)
{
    const std::shared_ptr<numbering::LeaseService> leases = m_leaseService;
    const std::shared_ptr<core::TimerFactory> timers = m_timers;
    const QString trimmedScope = scope.trimmed();
    if (trimmedScope.isEmpty() || serviceKey.trimmed().isEmpty())
        co_return std::nullopt;
    const QString dailyNamespace = numbering::orderDailyNumberNamespace(trimmedScope, kind);
    // Declared outside the try block so that a swallowed failure leaves it empty and joins the
    // path of a timeout below.
    std::optional<numbering::CloudOrderNumberReservation> reservation;
    try {
        auto reserve = reserveHolding(leases, dailyNamespace);
        auto limited = orNothingOnTimeout(std::move(reserve), timers);
        reservation = co_await limited;
    } catch (...) {
        // Every failure means "no number yet"; the caller tries again later.
    }
    if (!reservation)
        co_return std::nullopt;
    // Returns the trimmed scope, the one the namespace was built from, rather than the caller's
    // text.
    co_return OrderNumberReservation{reservation->continuousNumber, reservation->dailyNumber, trimmedScope};
}

QCoro::Task<RoomOrdersWriteGuardResult> RoomOrdersRepository::evaluateWriteGuard(QString actionKey, QString tableId)
{
    auto guard = writeGuard(m_store, std::move(actionKey), std::move(tableId));
    co_return co_await guard;
}

// Reads outside any transaction, so the answer holds only for the moment of the read. A write that
// follows must test refusesStoredChange again on the state its transaction reads. Being static, it
// takes the store as a parameter and needs no live repository.
QCoro::Task<RoomOrdersWriteGuardResult> RoomOrdersRepository::writeGuard(std::shared_ptr<FirestoreRoomOrdersStore> store,
                                                                         QString actionKey, QString tableId)
{
    auto read = store->readTable(tableId);
    const std::optional<RoomTableState> remote = co_await read;
    // Without a stored session there is nothing for refusesStoredChange to judge.
    if (!remote)
        co_return RoomOrdersWriteGuardResult{};
    // The session read goes back with the refusal as well, so a caller can show the stored state
    // without a second read.
    if (refusesStoredChange(*remote, actionKey))
        co_return RoomOrdersWriteGuardResult{false, isMergedAway(*remote) ? mergedAwayMessage() : kClosedRemotelyMessage,
                                             RoomOrdersWriteGuardBlockReason::closedRemotely, remote};
    co_return RoomOrdersWriteGuardResult{true, QString(), std::nullopt, remote};
}

// Gives the message of the first rule broken, or nothing when the state allows the action. It
// looks only at the state passed in, so the write guard still has its say afterwards.
std::optional<QString> RoomOrdersRepository::localSensitiveActionBlock(RoomOrdersSensitiveAction action,
                                                                       const RoomTableState &state)
{
    using Action = RoomOrdersSensitiveAction;
    if (action == Action::closeOrder && state.hasPendingLines())
        return QStringLiteral("Impossible de cloturer tant que des articles ne sont pas envoyes.");
    if (action == Action::reopen && !state.isClosed)
        return state.sessionKind == OrderSessionKind::takeaway ? QStringLiteral("Cette commande est deja ouverte.")
                                                               : QStringLiteral("Cette table est deja ouverte.");
    // Reached only for a closed session, since an open one was refused just above. A missing or
    // blank target id, such as "  ", counts as not merged.
    if (action == Action::reopen && !state.mergedIntoTableId.value_or(QString()).trimmed().isEmpty())
        return QStringLiteral("Impossible de rouvrir un ticket deja fusionne.");
    if (action == Action::finalReceipt && !state.isClosed)
        return QStringLiteral("Cloturez la commande avant le ticket final.");
    if (action == Action::reportFinalization && !state.isClosed)
        return QStringLiteral("Cloturez la commande avant la finalisation du rapport.");
    return std::nullopt;
}

QCoro::Task<RoomOrdersSensitiveActionGuardResult>
RoomOrdersRepository::evaluateSensitiveActionGuard(RoomOrdersSensitiveAction action, QString tableId)
{
    const std::shared_ptr<FirestoreRoomOrdersStore> store = m_store;
    auto read = store->readTable(tableId);
    const std::optional<RoomTableState> remote = co_await read;
    // Unlike the write guard, which has its own result for a missing session, a sensitive action
    // is refused outright.
    if (!remote)
        co_return RoomOrdersSensitiveActionGuardResult{false, QStringLiteral("Commande introuvable dans Firestore.")};
    if (const auto block = localSensitiveActionBlock(action, *remote))
        co_return RoomOrdersSensitiveActionGuardResult{false, *block};

    // The guard reads the session again, so a change made after the first read is judged by the
    // guard's rule but not by the local rules above. It works with action keys, hence the
    // conversion.
    auto guardTask = writeGuard(store, writeGuardActionKey(action), tableId);
    const RoomOrdersWriteGuardResult guard = co_await guardTask;
    if (guard.allowed)
        co_return RoomOrdersSensitiveActionGuardResult{};
    // A refusal must not reach the user without a text, so a blank message is replaced by a
    // general one.
    const QString message = guard.message.trimmed().isEmpty()
        ? QStringLiteral("Action bloquee. Rechargez la commande puis recommencez.")
        : guard.message;
    co_return RoomOrdersSensitiveActionGuardResult{false, message};
}

} // namespace orders
