#pragma once

#include <cmath>

namespace payment {

// Cents, halves away from zero.
inline double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

} // namespace payment
