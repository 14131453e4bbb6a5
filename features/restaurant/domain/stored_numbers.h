#pragma once

#include "platform/docdb/value.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace restaurant::detail {

// Truncates toward zero, saturating at the int range so that odd stored doubles cannot overflow.
inline int truncateToInt(double number)
{
    if (std::isnan(number))
        return 0;
    const double clamped = std::clamp(std::trunc(number), double(std::numeric_limits<int>::min()),
                                      double(std::numeric_limits<int>::max()));
    return int(clamped);
}

// A whole number that must be stored as a number: absent or null gives the fallback,
// any other type is a format error of the document.
inline int readWholeNumber(const docdb::Value &value, const QString &key, int fallback)
{
    if (value.isNull())
        return fallback;
    if (!value.isNumber())
        throw std::invalid_argument(
            QStringLiteral("Profil restaurant illisible : %1 doit etre un nombre.").arg(key).toStdString());
    return truncateToInt(value.toDouble());
}

} // namespace restaurant::detail
