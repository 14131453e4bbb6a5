#pragma once

#include <windows.h>

namespace host {

// The window attribute of Windows 10 (20H1) and later that darkens the title bar.
inline constexpr DWORD immersiveDarkModeAttribute = 20;

// Reads "AppsUseLightTheme" and darkens or lightens the title bar to match; a missing
// value leaves the system's default.
void ApplyTitleBarTheme(HWND window);

} // namespace host
