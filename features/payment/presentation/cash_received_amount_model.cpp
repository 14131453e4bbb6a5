/*
 * Exposes the received cash amount to QML. Each action changes the amount object and then emits
 * one shared signal, on which the derived properties such as the change and the confirm text are
 * read again.
 */
#include "cash_received_amount_model.h"

#include "features/payment/domain/payment_method_rules.h"

namespace payment {

// Keeps what was already received and only replaces the amount due.
void CashReceivedAmountModel::setDue(double due)
{
    start(m_amount.received(), due);
}

// The list is constant for QML, so it needs no change signal; each entry is a plain map because
// the denomination struct is not a QML type.
QVariantList CashReceivedAmountModel::denominations() const
{
    QVariantList list;
    for (const auto &denomination : CashDenomination::all())
        list.append(QVariantMap{{QStringLiteral("value"), denomination.value},
                                {QStringLiteral("label"), denomination.label},
                                {QStringLiteral("isBill"), denomination.isBill}});
    return list;
}

void CashReceivedAmountModel::start(double initialReceived, double due)
{
    m_amount = CashReceivedAmount(initialReceived, due);
    emit changed();
}

void CashReceivedAmountModel::addDenomination(double value)
{
    m_amount.add(value);
    emit changed();
}

void CashReceivedAmountModel::exact()
{
    m_amount.exact();
    emit changed();
}

void CashReceivedAmountModel::minusOneEuro()
{
    m_amount.minusOneEuro();
    emit changed();
}

void CashReceivedAmountModel::clear()
{
    m_amount.clear();
    emit changed();
}

void CashReceivedAmountModel::applyTyped(const QString &text)
{
    // Text that does not parse emits nothing. A negative number does emit the signal, although the
    // amount stays as it was.
    if (const auto value = parsePaymentAmount(text)) {
        m_amount.applyTyped(*value);
        emit changed();
    }
}

} // namespace payment
