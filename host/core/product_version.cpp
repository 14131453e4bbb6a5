/*
 * Cuts a version text into name and build and reads the build as a number on demand.
 */
#include "host/core/product_version.h"

#include <charconv>

namespace host {

int ProductVersion::buildNumber() const
{
    int number = 0;
    const char *end = build.data() + build.size();
    const auto [stop, error] = std::from_chars(build.data(), end, number);
    // The whole text must be digits that fit an int: "43" gives 43, while "43a" stops early and
    // "99999999999" overflows, so both give 12.
    if (build.empty() || error != std::errc() || stop != end || number < 0)
        return fallbackBuildNumber;
    return number;
}

ProductVersion splitProductVersion(std::string_view text)
{
    if (text.empty())
        return {fallbackVersionName, {}};
    const auto plus = text.find('+');
    if (plus == std::string_view::npos)
        return {std::string(text), {}};
    // "1.0.6+43+7": a second "+" and what follows it are not part of the build.
    const std::string_view build = text.substr(plus + 1);
    return {std::string(text.substr(0, plus)), std::string(build.substr(0, build.find('+')))};
}

} // namespace host
