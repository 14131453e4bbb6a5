#include "host/core/product_version.h"

#include <charconv>

namespace host {

int ProductVersion::buildNumber() const
{
    int number = 0;
    const char *end = build.data() + build.size();
    const auto [stop, error] = std::from_chars(build.data(), end, number);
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
    return {std::string(text.substr(0, plus)), std::string(text.substr(plus + 1))};
}

} // namespace host
