/*
 * Closes, reopens, duplicates, cancels and attaches order sessions, and edits their customer and
 * delivery fields. The actions that answer a text look the session up first and settle the plain
 * refusals from that copy, then hand over a change function that works on the stored session, and
 * turn the outcome into a sentence for the user. Closing, deleting and attaching test again inside
 * that function and throw a StateError with a code, which the same method catches and maps back to
 * a text; other errors pass on. Each coroutine copies m_core, or the whole object, before it first
 * suspends, so it does not need this object to outlive the wait.
 */
#include "session_lifecycle_actions.h"

#include "features/orders/data/room_orders_repository.h"

#include "core/time/clock.h"
#include "features/orders/domain/store_errors.h"
#include "features/orders/domain/money.h"
#include "features/orders/domain/payment_method_resolution.h"
#include "features/orders/domain/room_session_lifecycle.h"
#include "features/orders/domain/room_table_state_labels.h"

namespace orders {

namespace {

const QString kTableNotFound = QStringLiteral("Table introuvable.");
const QString kPendingLines = QStringLiteral("Impossible de cloturer tant que des articles ne sont pas envoyes.");
const QString kNotDeletable = QStringLiteral("Impossible de supprimer une table contenant des articles.");
// These codes are compared with the message of a caught StateError, so each must differ from the
// messages other code throws with that type; otherwise a foreign error would be shown as one of
// these refusals.
const QString kPendingLinesError = QStringLiteral("pending_lines");
const QString kPaymentIncompleteError = QStringLiteral("payment_incomplete");
const QString kNotDeletableError = QStringLiteral("table_not_deletable");
const QString kAttachMissingError = QStringLiteral("attach_session_missing");

bool isTakeaway(const RoomTableState &state)
{
    return state.sessionKind == OrderSessionKind::takeaway;
}

QString incompletePaymentMessage(double remaining)
{
    return QStringLiteral("Reglement incomplet : ") + moneyText(remaining) + QStringLiteral(" EUR restent a encaisser.");
}

QString alreadyOpenMessage(const RoomTableState &state)
{
    return isTakeaway(state) ? QStringLiteral("Cette commande est deja ouverte.")
                             : QStringLiteral("Cette table est deja ouverte.");
}

using Clock = std::shared_ptr<const core::Clock>;

// The trimmed name or phone; blank clears it. The session opens.
RoomOrderActionsCore::Change customerTextChange(const QString &text, bool phone)
{
    const QString trimmed = text.trimmed();
    // The text and the flag are captured by value because the change runs after this function has
    // returned.
    return [trimmed, phone](const RoomTableState &stored) {
        RoomTableState::Changes changes{.isOpen = true};
        if (phone) {
            changes.customerPhone = trimmed;
            // Input of spaces only trims to an empty text and so sets the clear flag as well; any
            // other input leaves the flag false.
            changes.clearCustomerPhone = trimmed.isEmpty();
        } else {
            changes.customerName = trimmed;
            changes.clearCustomerName = trimmed.isEmpty();
        }
        return stored.copyWith(changes);
    };
}

} // namespace

SessionLifecycleActions::SessionLifecycleActions(std::shared_ptr<RoomOrderController> controller)
    : m_core(std::move(controller))
{
}

// Refuses in a fixed order: unknown session, unsent lines, then money still due. The first two
// answers therefore hide an unpaid amount until they are settled.
QCoro::Task<QString> SessionLifecycleActions::closeTable(QString tableId)
{
    const RoomOrderActionsCore core = m_core;
    auto find = core.findTable(tableId);
    const std::optional<RoomTableState> found = co_await find;
    if (!found)
        co_return kTableNotFound;
    if (found->hasPendingLines())
        co_return kPendingLines;
    // A remainder up to kMoneyTolerance counts as paid, so a rounding residue does not block the
    // closing.
    if (found->remainingTotal() > kMoneyTolerance)
        co_return incompletePaymentMessage(found->remainingTotal());

    // Checked again on the stored session: a line added or a payment removed elsewhere still blocks.
    const Clock clock = core.clock();
    RoomOrderActionsCore::Change change = [clock](const RoomTableState &stored) {
        if (stored.hasPendingLines())
            throw StateError(kPendingLinesError);
        if (stored.remainingTotal() > kMoneyTolerance)
            throw StateError(kPaymentIncompleteError);
        // The clock is read when the change runs, so the closing time is that of the write and not
        // of the request.
        return closedSession(stored, clock->now());
    };
    // C++ allows no co_await inside a catch handler, so the code is kept here and the session is
    // read again after the try block.
    QString failure;
    try {
        auto write = core.controller().mutateTable(found->id, QStringLiteral("close_table"), std::move(change));
        co_await write;
    } catch (const StateError &error) {
        // Only the two refusals thrown by the change above are turned into texts; any other
        // StateError goes on to the caller.
        if (error.message() != kPendingLinesError && error.message() != kPaymentIncompleteError)
            throw;
        failure = error.message();
    }
    if (failure == kPendingLinesError)
        co_return kPendingLines;
    if (failure == kPaymentIncompleteError) {
        // The list may still hold the copy that looked paid: the amount comes from the store.
        auto readStored = core.repository().readTable(found->id);
        // If the store no longer has the session, the amount falls back to the copy found at the
        // start.
        const std::optional<RoomTableState> stored = co_await readStored;
        co_return incompletePaymentMessage(stored.value_or(*found).remainingTotal());
    }
    // The end of the write is not taken as proof that it was applied. The session is looked up
    // again and only isClosed earns the success text; otherwise the write guard is asked for a
    // reason, and the general sentence below answers when it gives none.
    auto findAgain = core.findTable(found->id);
    const std::optional<RoomTableState> after = co_await findAgain;
    if (after && after->isClosed)
        co_return isTakeaway(*found) ? QStringLiteral("Commande a emporter cloturee et deplacee vers Caisse.")
                                     : QStringLiteral("Table cloturee et deplacee vers Caisse.");
    auto guard = core.repository().evaluateWriteGuard(QStringLiteral("close_table"), found->id);
    const RoomOrdersWriteGuardResult refusal = co_await guard;
    if (!refusal.allowed && !refusal.message.trimmed().isEmpty())
        co_return refusal.message;
    co_return QStringLiteral("Cloture non appliquee. Resynchronisez puis recommencez.");
}

QCoro::Task<QString> SessionLifecycleActions::reopenClosedTable(QString tableId)
{
    const RoomOrderActionsCore core = m_core;
    auto find = core.findTable(tableId);
    const std::optional<RoomTableState> found = co_await find;
    if (!found)
        co_return QStringLiteral("Ticket introuvable.");
    if (!found->isClosed)
        co_return alreadyOpenMessage(*found);
    // A ticket that names the table it was merged into stays closed, and this is settled before
    // the guard is asked.
    if (found->mergedIntoTableId)
        co_return QStringLiteral("Impossible de rouvrir un ticket deja fusionne.");
    // Asked after the conditions that the found copy can settle, so an unknown, open or merged
    // ticket is answered without this further wait.
    auto guard = core.evaluateSensitiveActionSafety(RoomOrdersSensitiveAction::reopen, found->id);
    const RoomOrdersSensitiveActionGuardResult safety = co_await guard;
    if (!safety.allowed && !safety.message.trimmed().isEmpty())
        co_return safety.message;

    const Clock clock = core.clock();
    auto write = core.controller().mutateTable(
        found->id, QStringLiteral("reopen_closed_table"),
        [clock](const RoomTableState &stored) { return reopenedSession(stored, clock->now()); });
    co_await write;
    auto findAgain = core.findTable(found->id);
    const std::optional<RoomTableState> after = co_await findAgain;
    // Open and closed are separate flags, so both are tested before the reopening is reported as
    // done. A session that fails either test gets the write guard's reason or the general
    // sentence, as in closeTable.
    if (after && after->isOpen && !after->isClosed)
        co_return isTakeaway(*found) ? QStringLiteral("Commande a emporter rouverte.") : QStringLiteral("Table rouverte.");
    auto writeGuard = core.repository().evaluateWriteGuard(QStringLiteral("reopen_closed_table"), found->id);
    const RoomOrdersWriteGuardResult refusal = co_await writeGuard;
    if (!refusal.allowed && !refusal.message.trimmed().isEmpty())
        co_return refusal.message;
    co_return QStringLiteral("Reouverture non appliquee. Resynchronisez puis recommencez.");
}

// Works in two writes: the session is created first, then `fill` is applied to it as stored. An
// exception from the creation passes on before any filling. The message of the result is empty
// when the filling was written and otherwise holds the reason, and both callers rely on that to
// decide whether to add their success text.
QCoro::Task<RoomSessionCreationResult>
SessionLifecycleActions::duplicateAs(OrderSessionKind kind, QString action,
                                     std::function<RoomTableState(const RoomTableState &)> fill)
{
    const RoomOrderActionsCore core = m_core;
    // An owning pointer held in the coroutine frame keeps the controller alive while the creation
    // is awaited.
    const std::shared_ptr<RoomOrderController> controller = core.controller().shared_from_this();
    // Any kind other than takeaway creates a room table.
    auto create = kind == OrderSessionKind::takeaway ? controller->addTakeawayOrder() : controller->addTable();
    const RoomSessionCreationResult created = co_await create;
    auto write = core.controller().mutateTableReporting(created.state.id, action, std::move(fill));
    const RoomTableWriteResult filled = co_await write;
    co_return RoomSessionCreationResult{filled.state, filled.written ? QString() : filled.message};
}

QCoro::Task<RoomSessionCreationResult> SessionLifecycleActions::duplicateClosedTicketAsNewSession(QString tableId)
{
    const SessionLifecycleActions self = *this;
    auto find = self.m_core.findTable(tableId);
    const std::optional<RoomTableState> ticket = co_await find;
    if (!ticket)
        throw StateError(QStringLiteral("ticket_not_found"));
    const Clock clock = self.m_core.clock();
    // The change carries its own copy of the ticket, so the new session is filled from the ticket
    // as it was found, even if the ticket changes before the write.
    const RoomTableState source = *ticket;
    // The call is made on a temporary that ends with this statement. That works because a QCoro
    // task starts at once, so duplicateAs has copied m_core before its first suspension; moving
    // that copy below a co_await would leave it reading a destroyed object.
    auto duplicate = SessionLifecycleActions(self).duplicateAs(
        ticket->sessionKind, QStringLiteral("duplicate_closed_ticket_as_new_session"),
        [source, clock](const RoomTableState &stored) { return filledFromTicket(stored, source, clock->now()); });
    RoomSessionCreationResult result = co_await duplicate;
    // A message already present is the reason why the filling was not written, so it must not be
    // replaced by the success text.
    if (result.message.isEmpty())
        result.message = isTakeaway(result.state)
            ? QStringLiteral("Commande dupliquee dans ") + kitchenLabel(result.state) + QStringLiteral(".")
            : QStringLiteral("Ticket duplique dans ") + result.state.displayLabel() + QStringLiteral(".");
    co_return result;
}

// Unlike the copy of a ticket, which keeps the ticket's kind, the caller chooses here whether the
// quote becomes a table or a takeaway order.
QCoro::Task<RoomSessionCreationResult> SessionLifecycleActions::duplicateQuoteAsNewSession(QuoteDocument quote,
                                                                                           OrderSessionKind kind)
{
    const SessionLifecycleActions self = *this;
    const Clock clock = self.m_core.clock();
    auto duplicate = SessionLifecycleActions(self).duplicateAs(
        kind, QStringLiteral("duplicate_quote_as_new_session"),
        [quote, clock](const RoomTableState &stored) { return filledFromQuote(stored, quote, clock->now()); });
    RoomSessionCreationResult result = co_await duplicate;
    if (result.message.isEmpty())
        result.message = kind == OrderSessionKind::takeaway ? QStringLiteral("Devis repris en commande a emporter.")
                                                            : QStringLiteral("Devis repris en table.");
    co_return result;
}

QCoro::Task<void> SessionLifecycleActions::markConvertedToQuote(QString quoteId, QString tableId)
{
    const RoomOrderActionsCore core = m_core;
    const Clock clock = core.clock();
    auto write = core.controller().mutateTable(
        tableId, QStringLiteral("convert_order_to_quote"),
        [quoteId, clock](const RoomTableState &stored) { return convertedToQuote(stored, quoteId, clock->now()); });
    co_await write;
}

// The session is not erased: the change stores the state returned by cancelledSession. canDelete
// is tested twice, first on the found copy for a quick answer and then on the stored session,
// where it decides.
QCoro::Task<QString> SessionLifecycleActions::deleteEmptyTable(QString tableId)
{
    const RoomOrderActionsCore core = m_core;
    auto find = core.findTable(tableId);
    const std::optional<RoomTableState> found = co_await find;
    if (!found)
        co_return kTableNotFound;
    if (!canDelete(*found))
        co_return kNotDeletable;
    // Decided on the stored session: a line added on another device keeps the table.
    const Clock clock = core.clock();
    RoomOrderActionsCore::Change change = [clock](const RoomTableState &stored) {
        if (!canDelete(stored))
            throw StateError(kNotDeletableError);
        return cancelledSession(stored, clock->now());
    };
    // Declared outside the try block because the outcome is read after it.
    RoomTableWriteResult result;
    try {
        auto write =
            core.controller().mutateTableReporting(found->id, QStringLiteral("cancel_empty_table"), std::move(change));
        result = co_await write;
    } catch (const StateError &error) {
        if (error.message() != kNotDeletableError)
            throw;
        // Returning from a handler is allowed, unlike awaiting in one, so this refusal needs no
        // variable to carry it out as closeTable does.
        co_return kNotDeletable;
    }
    if (!result.written)
        co_return result.message;
    co_return isTakeaway(*found) ? QStringLiteral("Commande a emporter annulee.") : QStringLiteral("Table annulee.");
}

// A takeaway order is cancelled without the canDelete test, so the refusal that protects a table
// does not apply to it. An id that turns out to be a room table goes through deleteEmptyTable,
// with its test and its texts.
QCoro::Task<QString> SessionLifecycleActions::cancelTakeawayOrder(QString tableId)
{
    const SessionLifecycleActions self = *this;
    auto find = self.m_core.findTable(tableId);
    const std::optional<RoomTableState> found = co_await find;
    if (!found)
        co_return QStringLiteral("Commande introuvable.");
    if (!isTakeaway(*found)) {
        auto remove = SessionLifecycleActions(self).deleteEmptyTable(found->id);
        co_return co_await remove;
    }
    const Clock clock = self.m_core.clock();
    auto write = self.m_core.controller().mutateTableReporting(
        found->id, QStringLiteral("cancel_takeaway_order"),
        [clock](const RoomTableState &stored) { return cancelledSession(stored, clock->now()); });
    const RoomTableWriteResult result = co_await write;
    if (!result.written)
        co_return result.message;
    co_return QStringLiteral("Commande a emporter annulee.");
}

QCoro::Task<QString> SessionLifecycleActions::attachTakeawayToRoomTable(QString roomTableId, QString takeawayId)
{
    const RoomOrderActionsCore core = m_core;
    auto findTakeaway = core.findTable(takeawayId);
    const std::optional<RoomTableState> takeaway = co_await findTakeaway;
    auto findTable = core.findTable(roomTableId);
    const std::optional<RoomTableState> table = co_await findTable;
    if (!takeaway || !table)
        co_return kTableNotFound;
    // The first session must be a takeaway and the second must not. This also refuses the same id
    // given twice, since one session cannot be of both kinds.
    if (!isTakeaway(*takeaway) || isTakeaway(*table))
        co_return QStringLiteral("Operation invalide.");

    // The stored lines move, in one transaction that writes both sessions or neither.
    const Clock clock = core.clock();
    const QString tableKey = table->id;
    // The entries of `read` are used in the order of the ids given to updateTables below: 0 is the
    // room table, 1 the takeaway. The two orders must change together, or the lines would move the
    // wrong way.
    FirestoreRoomOrdersStore::ManyChange change = [clock, tableKey](const QList<std::optional<RoomTableState>> &read) {
        // A session found earlier may be gone by the time of the transaction. Throwing here leaves
        // before any write is returned, so neither session changes.
        if (!read.at(0) || !read.at(1))
            throw StateError(kAttachMissingError);
        // One instant serves both states, so the attached lines and the takeaway's closing carry
        // the same time.
        const QDateTime now = clock->now();
        return QList<FirestoreRoomOrdersStore::TableWrite>{
            {tableWithAttachedLines(*read.at(0), read.at(1)->lines, now), QStringLiteral("attach_takeaway_to_room")},
            {takeawayAttachedTo(*read.at(1), tableKey, now), QStringLiteral("attach_takeaway_closed")},
        };
    };
    RoomTablesWriteResult result;
    try {
        auto write = core.repository().updateTables({table->id, takeaway->id}, std::move(change));
        result = co_await write;
    } catch (const StateError &error) {
        if (error.message() != kAttachMissingError)
            throw;
        co_return kTableNotFound;
    }
    if (!result.written)
        co_return result.message;
    // The names come from the copies found before the write, so the sentence describes both
    // sessions as they were before the lines moved.
    co_return sessionTitle(*takeaway) + QStringLiteral(" ajoutee a ") + openedAtLabel(*table) + QStringLiteral(".");
}

QCoro::Task<RoomTableState> SessionLifecycleActions::setCustomerName(QString tableId, QString name)
{
    const RoomOrderActionsCore core = m_core;
    auto write =
        core.controller().mutateTable(tableId, QStringLiteral("set_customer_name"), customerTextChange(name, false));
    co_return co_await write;
}

QCoro::Task<RoomTableState> SessionLifecycleActions::setCustomerPhone(QString tableId, QString phone)
{
    const RoomOrderActionsCore core = m_core;
    auto write =
        core.controller().mutateTable(tableId, QStringLiteral("set_customer_phone"), customerTextChange(phone, true));
    co_return co_await write;
}

QCoro::Task<RoomTableState> SessionLifecycleActions::setDeliveryAt(QString tableId, QDateTime deliveryAt)
{
    const RoomOrderActionsCore core = m_core;
    auto write = core.controller().mutateTable(
        tableId, QStringLiteral("set_delivery_at"),
        [deliveryAt](const RoomTableState &stored) {
            // Giving a delivery time also opens the session, as entering a customer's name or
            // phone does.
            return stored.copyWith({.isOpen = true, .deliveryAt = deliveryAt});
        });
    co_return co_await write;
}

} // namespace orders
