#pragma once

namespace orders {

// Every money comparison of the order model uses this tolerance.
inline constexpr double kMoneyTolerance = 0.0001;

// Negative (also -0) or not-a-number amounts count as 0.
inline double sanitizedAmount(double value)
{
    return value > 0.0 ? value : 0.0;
}

} // namespace orders
