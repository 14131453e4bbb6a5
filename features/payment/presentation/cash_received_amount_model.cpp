#include "cash_received_amount_model.h"

#include "features/payment/domain/payment_method_rules.h"

#include <QColor>

#include <cmath>

namespace payment {

void CashReceivedAmountModel::setDue(double due)
{
    start(m_amount.received(), due);
}

QVariantList CashReceivedAmountModel::denominations() const
{
    QVariantList list;
    for (const auto &denomination : CashDenomination::all())
        list.append(QVariantMap{{QStringLiteral("value"), denomination.value},
                                {QStringLiteral("label"), denomination.label},
                                {QStringLiteral("isBill"), denomination.isBill},
                                {QStringLiteral("color"), denomination.color},
                                {QStringLiteral("labelColor"), isDarkColor(denomination.color) ? QStringLiteral("white")
                                                                                                : QStringLiteral("#111827")}});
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
    if (const auto value = parsePaymentAmount(text)) {
        m_amount.applyTyped(*value);
        emit changed();
    }
}

bool CashReceivedAmountModel::isDarkColor(const QString &color)
{
    const QColor c(color);
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double luminance =
        0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    return luminance < 0.4;
}

} // namespace payment
