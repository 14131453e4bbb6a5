#pragma once

#include <string>
#include <string_view>

namespace host {

inline constexpr char fallbackVersionName[] = "1.0.6";
inline constexpr int fallbackBuildNumber = 12;

// A product version "name+build" as the version block carries it ("1.0.6+43").
struct ProductVersion {
    std::string name;
    // The text after the first "+" up to a second one, empty when there is none.
    std::string build;

    // The build as a number; an empty or unreadable build reads as the fallback.
    int buildNumber() const;
};

// Splits at the first "+", a second "+" ending the build ("1.0.6+43+7" is build 43); an
// empty text gives the fallback version.
ProductVersion splitProductVersion(std::string_view text);

} // namespace host
