/*
 * Works out how a session is being paid: equal shares, quantities already paid per line, and the
 * new state once a payment is added. withPaymentEntry takes the kind of result
 * resolvePaymentMethod builds, recomputes the paid flag and the method from the full list of
 * entries, and returns a changed copy, leaving the state it was given untouched.
 */
#include "features/orders/domain/money.h"
#include "features/orders/domain/payment_method_resolution.h"
#include "features/orders/domain/room_table_state.h"

#include <QSet>

#include <cmath>

namespace orders {

namespace {

QSet<QString> distinctMethodKeys(const QList<RoomPaymentEntry> &payments)
{
    QSet<QString> keys;
    for (const RoomPaymentEntry &payment : payments) {
        // Keys that differ only by case or outer spaces count as one method, and blank keys count
        // as none.
        const QString key = payment.methodKey.trimmed().toLower();
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

// Halves away from zero.
double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

} // namespace

bool RoomTableState::hasMixedPayments() const
{
    return distinctMethodKeys(payments).size() > 1;
}

QMap<QString, qint64> RoomTableState::paidQuantitiesByLineId() const
{
    QMap<QString, qint64> quantities;
    for (const RoomPaymentEntry &payment : payments) {
        // operator[] starts an unseen line at 0, so a line paid over several entries adds up.
        for (const RoomPaymentLineAllocation &allocation : payment.lineAllocations)
            quantities[allocation.lineId] += allocation.quantity;
    }
    return quantities;
}

std::optional<double> RoomTableState::nextShareAmount() const
{
    const double remaining = remainingTotal();
    if (covers <= 1 || remaining <= kMoneyTolerance)
        return std::nullopt;
    // The share divides the payable total, not what remains, so it stays the same from one payer
    // to the next. For 100.00 and 3 covers it is 33.33 twice; then 33.34 remains, within 0.02 of
    // the share, and is returned whole so that no cent is left over.
    const double share = round2(payableTotal() / double(covers));
    if (share <= 0.0)
        return std::nullopt;
    if (remaining - share <= 0.02)
        return round2(remaining);
    return share;
}

bool RoomTableState::canBeMarkedUnpaid() const
{
    return accountChargeTotal() <= kMoneyTolerance;
}

ResolvedPaymentMethod resolvePaymentMethod(const QString &methodKey, const QString &methodLabel)
{
    ResolvedPaymentMethod resolved;
    resolved.method = roomPaymentMethodFromStorageValue(docdb::Value(methodKey));
    const QString label = methodLabel.trimmed();
    resolved.label = label.isEmpty() ? QStringLiteral("Paiement") : label;
    const QString key = methodKey.trimmed();
    // A blank key matches no method, so it ends as "other".
    resolved.key = !key.isEmpty() ? key : resolved.method ? storageValue(*resolved.method) : QStringLiteral("other");
    return resolved;
}

RoomTableState withPaymentEntry(const RoomTableState &state, const RoomPaymentEntry &entry,
                                const ResolvedPaymentMethod &method, const QDateTime &at)
{
    QList<RoomPaymentEntry> payments = state.payments;
    payments.append(entry);
    double paid = 0.0;
    // Summed from the extended list, because the state's own paidTotal() does not know the new
    // entry yet.
    for (const RoomPaymentEntry &payment : payments)
        paid += payment.sanitizedAmount();
    const bool isPaid = paid >= state.payableTotal() - kMoneyTolerance;

    RoomTableState::Changes changes{.isPaid = isPaid, .payments = payments};
    changes.updatedAt = at;
    if (isPaid)
        changes.paidAt = at;
    // One cash and one card entry give "mixed"; while a single key is in use, the method passed in
    // is recorded.
    if (distinctMethodKeys(payments).size() > 1) {
        changes.paymentMethod = RoomPaymentMethod::mixed;
        changes.paymentMethodKey = QStringLiteral("mixed");
        changes.paymentMethodLabel = QStringLiteral("Mixte");
    } else {
        changes.paymentMethod = method.method;
        changes.paymentMethodKey = method.key;
        changes.paymentMethodLabel = method.label;
    }
    return state.copyWith(changes);
}

bool accountChargeClosesWithPendingLines(const RoomTableState &state, double amount)
{
    // Both conditions are needed: lines still pending, and an amount that covers what remains,
    // give or take the tolerance.
    return state.hasPendingLines() && sanitizedAmount(amount) >= state.remainingTotal() - kMoneyTolerance;
}

QString moneyText(double amount)
{
    return QString::number(amount, 'f', 2);
}

} // namespace orders
