#pragma once

#include <QString>

namespace customers {

// An amount of the customer screens and texts: two decimals, a point, then " EUR".
inline QString euroText(double amount)
{
    return QString::number(amount, 'f', 2) + QStringLiteral(" EUR");
}

} // namespace customers
