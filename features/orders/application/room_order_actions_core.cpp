/*
 * Gives the action groups one way into the controller's repository, guard, clock and local list.
 * Stored writes go through the repository's multi-table update with a single id, and their outcome
 * is put in the controller's list before it is returned. The coroutines first copy this object, so
 * the shared controller outlives their waits.
 */
#include "room_order_actions_core.h"

#include "features/orders/data/room_orders_repository.h"

#include "core/time/clock.h"
#include "features/orders/domain/store_errors.h"

namespace orders {

namespace {

// Private marker between the change that finds no document and the catch in mutateStoredTable; it
// is never shown to the user.
const QString kStoredTableMissing = QStringLiteral("stored_table_missing");

} // namespace

RoomOrderActionsCore::RoomOrderActionsCore(std::shared_ptr<RoomOrderController> controller)
    : m_controller(std::move(controller))
{
}

QString RoomOrderActionsCore::missingOrderMessage()
{
    return QStringLiteral("Commande introuvable dans Firestore.");
}

QString RoomOrderActionsCore::closedOrderMessage()
{
    return closedRemotelyMessage();
}

RoomOrdersRepository &RoomOrderActionsCore::repository() const
{
    return *m_controller->m_repository;
}

std::shared_ptr<const core::Clock> RoomOrderActionsCore::clock() const
{
    return m_controller->m_clock;
}

QDateTime RoomOrderActionsCore::now() const
{
    return m_controller->m_clock->now();
}

QString RoomOrderActionsCore::localDeviceId() const
{
    return m_controller->getLocalDeviceId();
}

void RoomOrderActionsCore::upsertOptimisticTable(const RoomTableState &state) const
{
    m_controller->upsertOptimisticTable(state);
}

QCoro::Task<std::optional<RoomTableState>> RoomOrderActionsCore::findTable(QString tableId) const
{
    const RoomOrderActionsCore self = *this;
    auto find = self.m_controller->findTable(std::move(tableId));
    co_return co_await find;
}

QCoro::Task<RoomTableWriteResult> RoomOrderActionsCore::mutateStoredTable(QString tableId, QString actionKey,
                                                                         Change change) const
{
    const RoomOrderActionsCore self = *this;
    const std::shared_ptr<RoomOrdersRepository> repository = self.m_controller->m_repository;
    FirestoreRoomOrdersStore::ManyChange many = [change, actionKey](const QList<std::optional<RoomTableState>> &read) {
        // Throwing leaves the change before it returns a table to write, so a missing document is
        // not created by accident.
        if (!read.first())
            throw StateError(kStoredTableMissing);
        return QList<FirestoreRoomOrdersStore::TableWrite>{{change(*read.first()), actionKey}};
    };
    RoomTablesWriteResult written;
    try {
        auto write = repository->updateTables({tableId}, std::move(many));
        written = co_await write;
    } catch (const StateError &error) {
        // Other state errors belong to the caller. For the missing table, the answer carries an
        // empty state that is kept out of the local list, so read the state only after checking
        // the message.
        if (error.message() != kStoredTableMissing)
            throw;
        co_return RoomTableWriteResult{RoomTableState{}, false, missingOrderMessage()};
    }
    // A refused write shows the copy that was just read, so the local list still catches up with
    // the store.
    const RoomTableState state = written.written ? written.tables.first() : *written.read.first();
    self.upsertOptimisticTable(state);
    co_return RoomTableWriteResult{state, written.written, written.message};
}

QCoro::Task<RoomOrdersSensitiveActionGuardResult>
RoomOrderActionsCore::evaluateSensitiveActionSafety(RoomOrdersSensitiveAction action, QString tableId) const
{
    const RoomOrderActionsCore self = *this;
    const std::shared_ptr<SensitiveActionGuardService> guard = self.m_controller->m_guardService;
    auto check = guard->evaluate(action, std::move(tableId));
    co_return co_await check;
}

} // namespace orders
