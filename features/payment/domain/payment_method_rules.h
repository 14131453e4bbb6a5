#pragma once

#include "features/payment/domain/cash_payment_method.h"

#include <QList>
#include <QString>

#include <optional>

namespace payment {

// The fixed method that puts a part of a ticket on a customer's account; no
// settings hold it.
const CashPaymentMethod &customerAccountPaymentMethod();

// The methods a picker offers: the given ones without any "account" method, then
// the customer-account method last when asked for.
QList<CashPaymentMethod> offeredPaymentMethods(const QList<CashPaymentMethod> &methods, bool includeCustomerAccount);

bool isCashPaymentMethod(const QString &key);
bool isCustomerAccountMethod(const QString &key);

// The icon name of a method's tile.
QString paymentMethodIcon(const QString &key);

// Trimmed, "," read as "."; none when the text is not a number.
std::optional<double> parsePaymentAmount(const QString &text);
// The prompt's first text: two decimals when above 0, else empty.
QString paymentAmountFieldText(std::optional<double> initialValue);

} // namespace payment
