/*
 * Checks how the title bar follows the user's light or dark application setting, without touching
 * a real title bar attribute. The fixture writes the setting to the registry and swaps one entry
 * of the host's system call table for a recorder, so each test sets a value, triggers the theme
 * code and reads what was recorded. The record is a global shared by the tests, which is why it is
 * emptied before each use.
 */
#include "host/win32/system_calls.h"
#include "host/win32/title_bar_theme.h"
#include "host/win32/win32_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr wchar_t personalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

struct AttributeCall {
    HWND window;
    DWORD attribute;
    BOOL value;
};
std::vector<AttributeCall> attributeCalls;

// A value of any size other than BOOL is kept as -1, which equals neither TRUE nor FALSE, so the
// later comparison fails instead of reading the wrong number of bytes.
HRESULT WINAPI recordAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    attributeCalls.push_back({window, attribute, size == sizeof(BOOL) ? *static_cast<const BOOL *>(value) : -1});
    return S_OK;
}

// Writes "AppsUseLightTheme" into the registry of the wine prefix, and puts back what was there.
class TitleBarThemeTest : public testing::Test {
protected:
    void SetUp() override
    {
        DWORD value = 0;
        DWORD size = sizeof(value);
        // A missing value leaves m_saved empty, and TearDown then deletes the value rather than
        // writing one.
        if (RegGetValueW(HKEY_CURRENT_USER, personalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value,
                         &size)
            == ERROR_SUCCESS)
            m_saved = value;
        host::systemCalls().setWindowAttribute = &recordAttribute;
        attributeCalls.clear();
        m_window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(m_window);
        host::systemCalls() = host::defaultSystemCalls();
        setAppsUseLightTheme(m_saved);
    }

    static void setAppsUseLightTheme(std::optional<DWORD> value)
    {
        if (value)
            RegSetKeyValueW(HKEY_CURRENT_USER, personalizeKey, L"AppsUseLightTheme", REG_DWORD, &*value, sizeof(DWORD));
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, personalizeKey, L"AppsUseLightTheme");
    }

    std::optional<DWORD> m_saved;
    HWND m_window = nullptr;
};

struct ThemeCase {
    std::optional<DWORD> appsUseLightTheme;
    std::optional<BOOL> dark;
};

TEST_F(TitleBarThemeTest, DarkensTheTitleBarForADarkApplicationThemeOnly)
{
    // Any value but 0 counts as light, hence the 7. With no value there must be no call at all,
    // which the empty second member stands for.
    const ThemeCase cases[] = {{0, TRUE}, {1, FALSE}, {7, FALSE}, {std::nullopt, std::nullopt}};
    for (const auto &[setting, dark] : cases) {
        setAppsUseLightTheme(setting);
        attributeCalls.clear();
        host::ApplyTitleBarTheme(m_window);
        const std::string label = setting ? std::to_string(*setting) : "no value";
        if (!dark) {
            EXPECT_TRUE(attributeCalls.empty()) << label;
            continue;
        }
        ASSERT_EQ(attributeCalls.size(), 1u) << label;
        EXPECT_EQ(attributeCalls[0].window, m_window);
        EXPECT_EQ(attributeCalls[0].attribute, 20u);
        EXPECT_EQ(attributeCalls[0].value, *dark) << label;
    }
}

TEST_F(TitleBarThemeTest, FollowsTheSystemWhenItsColoursChange)
{
    setAppsUseLightTheme(0);
    host::Win32Window window;
    ASSERT_TRUE(window.Open(L"theme", {10, 10}, {200, 100}));
    ASSERT_EQ(attributeCalls.size(), 1u) << "applied when the window is made";
    EXPECT_EQ(attributeCalls.back().value, TRUE);

    setAppsUseLightTheme(1);
    // SendMessageW returns once the window has handled the message, so the second call is already
    // recorded without pumping messages.
    SendMessageW(window.Handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    ASSERT_EQ(attributeCalls.size(), 2u);
    EXPECT_EQ(attributeCalls.back().window, window.Handle());
    EXPECT_EQ(attributeCalls.back().value, FALSE);
}

} // namespace
