/*
 * Derives the money side of a session from its lines, discount and payment entries. The figures
 * build on each other: total, then effective discount, payable, paid and remaining, and the
 * statuses and labels are read from those. Nothing is cached, so every call sums the lists again
 * and follows the current state. Amounts count as present or due only above kMoneyTolerance.
 */
#include "features/orders/domain/money.h"
#include "features/orders/domain/room_table_state.h"

#include <algorithm>

namespace orders {

namespace {

bool isAccountEntry(const RoomPaymentEntry &entry)
{
    return entry.methodKey.trimmed().toLower() == QLatin1String("account");
}

} // namespace

double RoomTableState::total() const
{
    double sum = 0.0;
    for (const auto &line : lines)
        sum += line.total();
    return sum;
}

// Corrections may outweigh the products: a negative total leaves nothing to
// discount or pay, never a negative payable.
double RoomTableState::effectiveDiscountAmount() const
{
    // The discount is capped by the products: 15 off a total of 12 counts as 12, and 5 off a total
    // of -3 counts as 0.
    return std::min(sanitizedAmount(discountAmount), std::max(total(), 0.0));
}

bool RoomTableState::hasDiscount() const
{
    return effectiveDiscountAmount() > kMoneyTolerance;
}

double RoomTableState::payableTotal() const
{
    const double t = total();
    // The upper bound is floored at 0 because std::clamp needs it to be no lower than the lower
    // bound; a total of -3 gives 0.
    return std::clamp(t - effectiveDiscountAmount(), 0.0, std::max(t, 0.0));
}

double RoomTableState::paidTotal() const
{
    double sum = 0.0;
    for (const auto &entry : payments)
        sum += entry.sanitizedAmount();
    // Marked paid without entries: paid in full.
    if (sum <= kMoneyTolerance && isPaid)
        return payableTotal();
    return sum;
}

double RoomTableState::remainingTotal() const
{
    const double payable = payableTotal();
    // An overpayment leaves 0, not a negative remainder: 25 paid on 20 gives 0.
    return std::clamp(payable - paidTotal(), 0.0, payable);
}

double RoomTableState::tipTotal() const
{
    double sum = 0.0;
    for (const auto &entry : payments)
        sum += entry.sanitizedTip();
    return sum;
}

bool RoomTableState::isPartiallyPaid() const
{
    return paidTotal() > kMoneyTolerance && remainingTotal() > kMoneyTolerance;
}

bool RoomTableState::isSettled() const
{
    // Nothing remaining is not enough: an empty session has 0 to pay and 0 paid, and stays open
    // unless it is marked paid.
    return remainingTotal() <= kMoneyTolerance && (paidTotal() > kMoneyTolerance || isPaid);
}

RoomSettlementStatus RoomTableState::settlementStatus() const
{
    if (isSettled())
        return RoomSettlementStatus::paid;
    if (isPartiallyPaid())
        return RoomSettlementStatus::partiallyPaid;
    return RoomSettlementStatus::open;
}

std::optional<QString> RoomTableState::resolvedPaymentMethodKey() const
{
    // A key that is blank after trimming counts as absent, so the method's storage value takes
    // over.
    const QString key = paymentMethodKey ? paymentMethodKey->trimmed() : QString();
    if (!key.isEmpty())
        return key;
    if (paymentMethod)
        return storageValue(*paymentMethod);
    return std::nullopt;
}

std::optional<QString> RoomTableState::resolvedPaymentMethodLabel() const
{
    const QString text = paymentMethodLabel ? paymentMethodLabel->trimmed() : QString();
    if (!text.isEmpty())
        return text;
    if (paymentMethod)
        return defaultLabel(*paymentMethod);
    return std::nullopt;
}

double RoomTableState::accountChargeTotal() const
{
    double sum = 0.0;
    for (const auto &entry : payments) {
        if (isAccountEntry(entry))
            sum += entry.sanitizedAmount();
    }
    return sum;
}

double RoomTableState::actualCollectedTotal() const
{
    const double paid = paidTotal();
    // Charges to the customer account are not money received: 50 paid with 20 on account gives 30.
    // A session marked paid without entries has no such charge, so its whole payable counts as
    // collected.
    return std::clamp(paid - accountChargeTotal(), 0.0, paid);
}

bool RoomTableState::hasCustomerAccountCharge() const
{
    return accountChargeTotal() > kMoneyTolerance;
}

bool RoomTableState::isSettledOnCustomerAccount() const
{
    return isSettled() && hasCustomerAccountCharge() && actualCollectedTotal() <= kMoneyTolerance;
}

bool RoomTableState::isPartlySettledOnCustomerAccount() const
{
    return isSettled() && hasCustomerAccountCharge() && actualCollectedTotal() > kMoneyTolerance;
}

QString RoomTableState::accountingSettlementLabel() const
{
    // The account cases come first because they are settled too, and the plain settled test below
    // would catch them.
    if (isSettledOnCustomerAccount())
        return QStringLiteral("Cloture sur compte");
    if (isPartlySettledOnCustomerAccount())
        return QStringLiteral("Regle + compte client");
    if (isSettled())
        return QStringLiteral("Regle");
    if (isPartiallyPaid())
        return QStringLiteral("Partiellement regle");
    return QStringLiteral("Non regle");
}

} // namespace orders
