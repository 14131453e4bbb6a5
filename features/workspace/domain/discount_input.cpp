/*
 * Turns typed discount text into a number through the amount filter's parser, and builds the hint
 * and chip texts.
 */
#include "discount_input.h"

#include "tickets_filters.h"

#include <cmath>

namespace workspace {

std::optional<double> parseDiscountInput(const QString &text)
{
    const ParsedAmount parsed = parseAmountFilter(text);
    if (!parsed.valid)
        return std::nullopt;
    return parsed.amount;
}

QString discountPercentHint(double maxPercent)
{
    // Rounded to a whole number: a limit of 12.5 reads 13.
    return QStringLiteral("Ex: 10 (max ") + QString::number(std::round(maxPercent), 'f', 0) + QStringLiteral("%)");
}

QString discountChipLabel(double percent)
{
    return QString::number(percent, 'f', 1) + QStringLiteral("%");
}

} // namespace workspace
