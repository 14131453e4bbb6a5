#include "host/win32/title_bar_theme.h"

#include "host/core/title_bar_theme.h"
#include "host/win32/system_calls.h"

#include <optional>

namespace host {

void ApplyTitleBarTheme(HWND window)
{
    std::optional<std::uint32_t> appsUseLightTheme;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size)
        == ERROR_SUCCESS)
        appsUseLightTheme = value;
    const TitleBarTheme theme = titleBarThemeFor(appsUseLightTheme);
    if (theme == TitleBarTheme::Unchanged)
        return;
    const BOOL dark = theme == TitleBarTheme::Dark ? TRUE : FALSE;
    systemCalls().setWindowAttribute(window, immersiveDarkModeAttribute, &dark, sizeof(dark));
}

} // namespace host
