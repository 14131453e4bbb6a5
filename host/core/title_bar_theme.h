#pragma once

#include <cstdint>
#include <optional>

namespace host {

enum class TitleBarTheme { Unchanged, Dark, Light };

// The title bar follows the application theme: "AppsUseLightTheme" 0 is dark, any other
// value light; without a readable value the system's default stays.
TitleBarTheme titleBarThemeFor(std::optional<std::uint32_t> appsUseLightTheme);

} // namespace host
