#pragma once

#include <QString>

namespace workspace {

// Two decimals, half away from zero on the amount as written (0.125 and 1.005 round up),
// a point as separator: "12.50". Never "-0.00"; a non-finite amount reads "0.00".
QString formatAmount(double amount);
// formatAmount followed by " EUR".
QString formatEuros(double amount);

} // namespace workspace
