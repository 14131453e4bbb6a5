/*
 * Keeps a missing value apart from 0, so an absent setting does not mean dark.
 */
#include "host/core/title_bar_theme.h"

namespace host {

TitleBarTheme titleBarThemeFor(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return TitleBarTheme::Unchanged;
    return *appsUseLightTheme == 0 ? TitleBarTheme::Dark : TitleBarTheme::Light;
}

} // namespace host
