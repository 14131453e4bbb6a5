/*
 * Records payments on a session, charges a ticket to a customer account and switches a ticket
 * between paid and unpaid, answering with French text. Each method first looks the session up for
 * early refusals, then hands over a change that runs on the stored session. Limits that another
 * device may have moved are checked again inside that change, which refuses by throwing a
 * StateError. Account charges go straight to the repository, since the payment and its ledger
 * debit must be written together; the other writes go through mutateStoredTable.
 */
#include "payment_actions.h"

#include "features/orders/data/room_orders_repository.h"

#include "core/time/clock.h"
#include "features/orders/domain/store_errors.h"
#include "features/orders/domain/customer_account_movement.h"
#include "features/orders/domain/money.h"
#include "features/orders/domain/payment_method_resolution.h"

#include <QUuid>

namespace orders {

namespace {

const QString kTicketNotFound = QStringLiteral("Ticket introuvable.");
const QString kInvalidAmount = QStringLiteral("Montant de paiement invalide.");
const QString kAccountNotFound = QStringLiteral("Compte client introuvable.");
const QString kChargedToAccount = QStringLiteral("Ticket cloture sur compte client.");
const QString kAccountPartRefusal = QStringLiteral("Impossible : une part de ce ticket est sur un compte client.");
// An internal code, unlike the texts around it: the change in markUnpaid throws it, and its catch
// block answers kAccountPartRefusal instead.
const QString kAccountPaymentPresent = QStringLiteral("customer_account_payment_present");
const QString kInvalidAccountAmount = QStringLiteral("Montant de compte client invalide.");
const QString kAlreadyPaid = QStringLiteral("Cette commande est deja reglee.");

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString remainingMessage(double remaining)
{
    return QStringLiteral("Paiement enregistre. Reste : ") + moneyText(remaining) + QStringLiteral(" EUR.");
}

// The pointer leads into the payments of the given state, so it is valid only while that state
// lives and its list is unchanged. Null means no payment has this id.
const RoomPaymentEntry *findPayment(const RoomTableState &state, const QString &paymentId)
{
    for (const RoomPaymentEntry &payment : state.payments) {
        if (payment.id == paymentId)
            return &payment;
    }
    return nullptr;
}

// The two customer codes are searched inside the text, so they are found even with other words
// around them. The pending lines refusal is already French and passes through unchanged.
// Everything else, an empty text included, gets the general refusal.
QString accountErrorMessage(const QString &text)
{
    if (text.contains(QLatin1String("customer_account_inactive")))
        return QStringLiteral("Ce client est desactive. Reactivez-le avant de mettre un ticket sur son compte.");
    if (text.contains(QLatin1String("customer_account_missing")))
        return kAccountNotFound;
    if (text == kPendingLinesCloseRefusal)
        return kPendingLinesCloseRefusal;
    return QStringLiteral("Impossible de mettre le ticket sur compte client.");
}

// The debit written beside the charge with payment id `paymentId`.
FirestoreRoomOrdersStore::MovementBuilder debitBuilder(QString customerId, QString paymentId)
{
    return [customerId, paymentId](const RoomTableState &, const RoomTableState &changed) {
        const RoomPaymentEntry *payment = findPayment(changed, paymentId);
        // Written as a negated comparison so that an amount that is not a number is refused too. A
        // missing payment means the change added none, and a debit without its payment must not be
        // written.
        if (!payment || !(payment->amount > kMoneyTolerance))
            throw StateError(kInvalidAccountAmount);
        CustomerAccountMovement movement;
        movement.customerId = customerId;
        movement.type = CustomerAccountMovementType::debit;
        // The amount comes from the stored entry, not from the request: if 50 was asked and only
        // 30 remained, both the payment and the debit say 30.
        movement.amount = payment->amount;
        movement.label = QStringLiteral("Ticket mis sur compte");
        movement.ticketId = changed.id;
        movement.ticketLabel = changed.displayLabel();
        movement.createdAt = payment->createdAt;
        return movement.toMap();
    };
}

} // namespace

PaymentActions::PaymentActions(std::shared_ptr<RoomOrderController> controller) : m_core(std::move(controller)) {}

QCoro::Task<QString> PaymentActions::recordPayment(QString tableId, QList<RoomPaymentLineAllocation> lineAllocations,
                                                   QString methodKey, QString methodLabel, double amount,
                                                   double changeDue, std::optional<double> receivedAmount,
                                                   double tipAmount)
{
    // Copied into the coroutine frame, so nothing after a co_await needs this object.
    const RoomOrderActionsCore core = m_core;
    auto find = core.findTable(tableId);
    const std::optional<RoomTableState> found = co_await find;
    if (!found)
        co_return kTicketNotFound;
    const double sanitized = sanitizedAmount(amount);
    const double tip = sanitizedAmount(tipAmount);
    // A tip alone is accepted: an amount of 0 with a tip of 5 goes on, and only a payment with
    // neither is refused.
    if (sanitized <= 0.0 && tip <= 0.0)
        co_return kInvalidAmount;
    const ResolvedPaymentMethod method = resolvePaymentMethod(methodKey, methodLabel);

    // The id and the time are drawn by each run of the change: the last run is the one stored.
    const std::shared_ptr<const core::Clock> clock = core.clock();
    RoomOrderActionsCore::Change change = [=](const RoomTableState &stored) {
        // The cap uses the stored session: if two devices each take 30 on a ticket of 40, the
        // second change finds 10 left and records 10.
        const double charged = std::min(sanitized, stored.remainingTotal());
        // Paid meanwhile (on another device, or by a payment whose answer was lost): an entry
        // of nothing is not kept, and answering it as recorded would hide the money taken.
        if (!(charged > kMoneyTolerance) && tip <= 0.0)
            throw StateError(kAlreadyPaid);
        const QDateTime now = clock->now();
        RoomPaymentEntry entry;
        entry.id = newUuid();
        entry.amount = charged;
        entry.receivedAmount = receivedAmount;
        entry.changeDue = changeDue;
        entry.tipAmount = tip;
        entry.methodKey = method.key;
        entry.methodLabel = method.label;
        entry.createdAt = now;
        entry.lineAllocations = lineAllocations;
        return withPaymentEntry(stored, entry, method, now);
    };
    RoomTableWriteResult result;
    try {
        auto write = core.mutateStoredTable(found->id, QStringLiteral("record_payment"), std::move(change));
        result = co_await write;
    } catch (const StateError &error) {
        // Only the refusal thrown by the change above is answered here; any other StateError is
        // left to the caller.
        if (error.message() != kAlreadyPaid)
            throw;
        co_return kAlreadyPaid;
    }
    if (!result.written)
        co_return result.message;

    // Computed from the written session, so payments made meanwhile on other devices count. After
    // 15 paid on a ticket of 40, the answer names the 25 still due.
    const double remaining = result.state.remainingTotal();
    if (remaining > kMoneyTolerance)
        co_return remainingMessage(remaining);
    // The answers go from most to least specific, so a tip is mentioned only when the ticket is
    // fully paid and was not put on an account.
    if (method.key.toLower() == QLatin1String("account"))
        co_return kChargedToAccount;
    if (tip > 0.0)
        co_return QStringLiteral("Paiement enregistre. Pourboire : ") + moneyText(tip) + QStringLiteral(" EUR.");
    co_return QStringLiteral("Paiement complet enregistre.");
}

QCoro::Task<QString> PaymentActions::recordCustomerAccountPayment(QString tableId, QString customerId,
                                                                  QString customerName,
                                                                  QList<RoomPaymentLineAllocation> lineAllocations,
                                                                  QString paymentId, double amount)
{
    const RoomOrderActionsCore core = m_core;
    auto find = core.findTable(tableId);
    const std::optional<RoomTableState> found = co_await find;
    if (!found)
        co_return kTicketNotFound;
    const QString customer = customerId.trimmed();
    if (customer.isEmpty())
        co_return kAccountNotFound;
    const double sanitized = sanitizedAmount(amount);
    if (sanitized <= 0.0)
        co_return kInvalidAmount;
    // An early answer from the session just looked up, before any id is drawn. The change repeats
    // the check on the stored session.
    if (accountChargeClosesWithPendingLines(*found, sanitized))
        co_return kPendingLinesCloseRefusal;
    auto guard = core.evaluateSensitiveActionSafety(RoomOrdersSensitiveAction::payment, found->id);
    const RoomOrdersSensitiveActionGuardResult safety = co_await guard;
    if (!safety.allowed && !safety.message.trimmed().isEmpty())
        co_return safety.message;

    // The payment id is drawn once, before the transaction: it keys the single debit.
    const QString trimmedPaymentId = paymentId.trimmed();
    // A caller that repeats an attempt with the same payment id also gets the same movement id, so
    // the repeat addresses the same debit document instead of a second one.
    const QString payment = trimmedPaymentId.isEmpty() ? newUuid() : trimmedPaymentId;
    const std::optional<QString> movementId = customerPaymentDebitDocId(found->id, payment);
    if (!movementId)
        co_return kTicketNotFound;
    const QString name = customerName.trimmed();
    const QString label = name.isEmpty() ? QStringLiteral("Sur le compte") : QStringLiteral("Sur le compte - ") + name;
    // recordPayment compares with this same key to recognise a charge to an account.
    const ResolvedPaymentMethod method{std::nullopt, QStringLiteral("account"), label};

    const std::shared_ptr<const core::Clock> clock = core.clock();
    RoomOrderActionsCore::Change change = [=](const RoomTableState &stored) {
        const double charged = std::min(sanitized, stored.remainingTotal());
        // With nothing left to charge the session is returned as it is. If it already holds this
        // payment id from an earlier attempt, debitBuilder finds that entry and builds its debit
        // again; otherwise it throws and the charge is refused.
        if (!(charged > kMoneyTolerance))
            return stored;
        // Lines added on another device meanwhile count too.
        if (accountChargeClosesWithPendingLines(stored, charged))
            throw StateError(kPendingLinesCloseRefusal);
        const QDateTime now = clock->now();
        RoomPaymentEntry entry;
        // Unlike in recordPayment the id is fixed before the change runs, because debitBuilder and
        // the check after the write both look the entry up by it.
        entry.id = payment;
        entry.amount = charged;
        entry.methodKey = method.key;
        entry.methodLabel = method.label;
        entry.createdAt = now;
        entry.lineAllocations = lineAllocations;
        entry.customerId = customer;
        return withPaymentEntry(stored, entry, method, now);
    };

    RoomTableState result;
    try {
        // The builder and the change carry the same payment id, which ties the debit to the entry
        // it pays.
        auto write = core.repository().updateTableWithCustomerMovement(customer, debitBuilder(customer, payment),
                                                                       *movementId, found->id, std::move(change));
        result = co_await write;
    } catch (const StateError &error) {
        // No exception of this write leaves the method: each becomes a text, the unknown ones the
        // general refusal.
        co_return accountErrorMessage(error.message());
    } catch (...) {
        co_return accountErrorMessage(QString());
    }
    // Done before the check below, so the local list also learns of a session that turned out to
    // be closed.
    core.upsertOptimisticTable(result);
    // The store answers the session unwritten when it was closed on another device.
    if (!findPayment(result, payment))
        co_return closedRemotelyMessage();
    const double remaining = result.remainingTotal();
    if (remaining > kMoneyTolerance)
        co_return remainingMessage(remaining);
    co_return kChargedToAccount;
}

QCoro::Task<QString> PaymentActions::markPaid(QString tableId, QString methodKey, QString methodLabel)
{
    const RoomOrderActionsCore core = m_core;
    auto find = core.findTable(tableId);
    const std::optional<RoomTableState> found = co_await find;
    if (!found)
        co_return kTicketNotFound;
    const ResolvedPaymentMethod method = resolvePaymentMethod(methodKey, methodLabel);
    const std::shared_ptr<const core::Clock> clock = core.clock();
    // Sets the paid flag, the method and the date but adds no payment entry, so the payments
    // already recorded stay as they are.
    RoomOrderActionsCore::Change change = [method, clock](const RoomTableState &stored) {
        const QDateTime now = clock->now();
        return stored.copyWith({.updatedAt = now, .isPaid = true, .paymentMethod = method.method,
                                .paymentMethodKey = method.key, .paymentMethodLabel = method.label, .paidAt = now});
    };
    auto write = core.mutateStoredTable(found->id, QStringLiteral("mark_paid"), std::move(change));
    const RoomTableWriteResult result = co_await write;
    if (!result.written)
        co_return result.message;
    co_return QStringLiteral("Ticket marque comme regle (") + method.label + QStringLiteral(").");
}

QCoro::Task<QString> PaymentActions::markUnpaid(QString tableId)
{
    const RoomOrderActionsCore core = m_core;
    auto find = core.findTable(tableId);
    const std::optional<RoomTableState> found = co_await find;
    if (!found)
        co_return kTicketNotFound;
    // Refused because the change below empties the payments and writes only the session: the debit
    // in the customer's ledger would remain with no payment behind it.
    if (!found->canBeMarkedUnpaid())
        co_return kAccountPartRefusal;
    const std::shared_ptr<const core::Clock> clock = core.clock();
    RoomOrderActionsCore::Change change = [clock](const RoomTableState &stored) {
        // Checked again because an account charge may have been stored since the lookup.
        if (!stored.canBeMarkedUnpaid())
            throw StateError(kAccountPaymentPresent);
        return stored.copyWith({.updatedAt = clock->now(), .isPaid = false, .clearPaymentMethod = true,
                                .clearPaidAt = true, .payments = QList<RoomPaymentEntry>{}});
    };
    RoomTableWriteResult result;
    try {
        auto write = core.mutateStoredTable(found->id, QStringLiteral("mark_unpaid"), std::move(change));
        result = co_await write;
    } catch (const StateError &error) {
        // Only the code thrown by the change becomes a text; other errors go on to the caller.
        if (error.message() != kAccountPaymentPresent)
            throw;
        co_return kAccountPartRefusal;
    }
    if (!result.written)
        co_return result.message;
    co_return QStringLiteral("Ticket repasse en non regle.");
}

} // namespace orders
