/*
 * Decides which payment methods a picker offers, recognises special ones by key, and converts
 * between typed amounts and numbers. Key tests normalise first, so case, spaces and punctuation
 * around a key do not matter.
 */
#include "payment_method_rules.h"

#include <cmath>

namespace payment {

const CashPaymentMethod &customerAccountPaymentMethod()
{
    static const CashPaymentMethod method{QStringLiteral("account"), QStringLiteral("Sur le compte"), true, true};
    return method;
}

bool isCustomerAccountMethod(const QString &key)
{
    return CashPaymentMethod::normalizeKey(key) == QLatin1String("account");
}

// Removing any "account" entry from the given list first keeps the customer-account method from
// appearing twice, or from appearing when it was not asked for.
QList<CashPaymentMethod> offeredPaymentMethods(const QList<CashPaymentMethod> &methods, bool includeCustomerAccount)
{
    QList<CashPaymentMethod> offered;
    for (const auto &method : methods) {
        if (!isCustomerAccountMethod(method.key))
            offered.append(method);
    }
    if (includeCustomerAccount)
        offered.append(customerAccountPaymentMethod());
    return offered;
}

bool isCashPaymentMethod(const QString &key)
{
    const QString normalized = CashPaymentMethod::normalizeKey(key);
    return normalized == QLatin1String("cash") || normalized == QLatin1String("especes");
}

// Both the built-in keys and the French keys that labels produce are accepted: "Carte bancaire"
// normalises to "carte_bancaire" and gets the card icon. Unknown keys, and "other", fall through
// to "more".
QString paymentMethodIcon(const QString &key)
{
    const QString k = CashPaymentMethod::normalizeKey(key);
    if (k == QLatin1String("cash") || k == QLatin1String("especes"))
        return QStringLiteral("banknotes");
    if (k == QLatin1String("card") || k == QLatin1String("carte") || k == QLatin1String("carte_bancaire"))
        return QStringLiteral("credit_card");
    if (k == QLatin1String("check") || k == QLatin1String("cheque"))
        return QStringLiteral("receipt");
    if (k == QLatin1String("meal_voucher") || k == QLatin1String("ticket_restaurant"))
        return QStringLiteral("voucher");
    if (k == QLatin1String("bank_transfer") || k == QLatin1String("virement"))
        return QStringLiteral("bank");
    if (k == QLatin1String("account"))
        return QStringLiteral("wallet");
    if (k == QLatin1String("mixed") || k == QLatin1String("mixte"))
        return QStringLiteral("merge");
    return QStringLiteral("more");
}

std::optional<double> parsePaymentAmount(const QString &text)
{
    bool ok = false;
    // "12,50" is read as 12.5. A thousands separator is not supported: "1,234.5" turns into
    // "1.234.5" and fails.
    const double value = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // The conversion accepts words such as "inf" and "nan", hence the finite test. Negative
    // numbers pass; the caller must deal with them.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString paymentAmountFieldText(std::optional<double> initialValue)
{
    // Written as a negation so that NaN also gives an empty field.
    if (!initialValue || !(*initialValue > 0))
        return {};
    return QString::number(*initialValue, 'f', 2);
}

} // namespace payment
