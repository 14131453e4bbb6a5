/*
 * Keeps the cash handed over against a fixed due amount and derives what is missing, the change
 * and the button text from the two. Edits of the received amount after construction go through
 * setReceived, which holds the range and the rounding.
 */
#include "cash_received_amount.h"

#include "features/orders/domain/money.h"
#include "features/payment/domain/payment_money.h"

#include <algorithm>
#include <cmath>

namespace payment {

const QList<CashDenomination> &CashDenomination::all()
{
    static const QList<CashDenomination> denominations{
        {5, QStringLiteral("5 EUR"), true},
        {10, QStringLiteral("10 EUR"), true},
        {20, QStringLiteral("20 EUR"), true},
        {50, QStringLiteral("50 EUR"), true},
        {100, QStringLiteral("100 EUR"), true},
        {200, QStringLiteral("200 EUR"), true},
        {500, QStringLiteral("500 EUR"), true},
        {0.10, QStringLiteral("0.10 EUR"), false},
        {0.20, QStringLiteral("0.20 EUR"), false},
        {0.50, QStringLiteral("0.50 EUR"), false},
        {1, QStringLiteral("1 EUR"), false},
        {2, QStringLiteral("2 EUR"), false},
    };
    return denominations;
}

CashReceivedAmount::CashReceivedAmount(double initialReceived, double due)
    : m_due(due), m_received(round2(initialReceived))
{
}

double CashReceivedAmount::stillToEnter() const
{
    // Rounding comes before the comparison with 0, so a floating-point residue below half a cent
    // counts as nothing missing.
    return std::max(0.0, round2(m_due - m_received));
}

double CashReceivedAmount::change() const
{
    return std::max(0.0, round2(m_received - m_due));
}

bool CashReceivedAmount::isEnough() const
{
    // The tolerance lets a due amount with a tiny binary excess still count as paid.
    return m_due <= m_received + orders::kMoneyTolerance;
}

QString CashReceivedAmount::confirmText() const
{
    if (!isEnough())
        return QStringLiteral("Montant insuffisant");
    return QStringLiteral("Valider especes ") + QString::number(m_received, 'f', 2) + QStringLiteral(" EUR");
}

double CashReceivedAmount::keyboardInitialValue() const
{
    return m_received > 0 ? m_received : m_due;
}

void CashReceivedAmount::setReceived(double value)
{
    // Clamping would let NaN through, as its comparisons are false, and each later sum would then
    // be NaN; the previous amount stays instead.
    if (std::isnan(value))
        return;
    // Taking one euro from 0.40 gives -0.60, which is held at 0.
    m_received = round2(std::clamp(value, 0.0, maximum));
}

void CashReceivedAmount::applyTyped(double value)
{
    // Without this test, setReceived would turn a typed -5 into 0 and lose the amount entered so
    // far.
    if (value >= 0)
        setReceived(value);
}

} // namespace payment
