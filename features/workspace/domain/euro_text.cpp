/*
 * Rounds an amount to two decimals on its written digits, held as text, then puts the sign and
 * point back.
 */
#include "euro_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace workspace {

QString formatAmount(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("0.00");
    // The shortest text that reads back as the amount is the decimal the user meant:
    // rounding it, not the binary value, keeps 1.005 at 1.01.
    char buffer[400];
    // The buffer holds even the longest fixed form of a double, so the error code is not read.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(amount), std::chars_format::fixed);
    std::string text(buffer, written.ptr);
    const auto point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const bool roundUp = fraction.size() > 2 && fraction[2] >= '5';
    fraction.resize(2, '0');
    std::string digits = whole + fraction;
    // 1.005 gives digits "100" and rounds to "101"; 9.995 gives "999", which becomes "000" and
    // needs a leading 1 to read 10.00.
    if (roundUp) {
        int index = int(digits.size()) - 1;
        while (index >= 0 && digits[index] == '9')
            digits[index--] = '0';
        if (index < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[index];
    }
    // Tested after rounding: -0.004 loses its sign, while -0.005 gives "-0.01".
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    const std::string integerPart = digits.substr(0, digits.size() - 2);
    const std::string result = (amount < 0 && !isZero ? "-" : "") + integerPart + "." + digits.substr(digits.size() - 2);
    return QString::fromStdString(result);
}

QString formatEuros(double amount)
{
    return formatAmount(amount) + QStringLiteral(" EUR");
}

} // namespace workspace
