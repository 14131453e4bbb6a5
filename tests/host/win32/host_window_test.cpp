#include "host/core/main_window.h"
#include "host/win32/host_window.h"
#include "host/win32/stand_in/stand_in_engine.h"
#include "host/win32/system_calls.h"
#include "win32_test_support.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using host::testing_support::pumpUntil;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// The shared title is an array that ends in a zero; the - 1 keeps that zero out of the string.
const std::wstring title(std::begin(host::mainWindowTitle), std::end(host::mainWindowTitle) - 1);

bool classRegistered()
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), host::Win32Window::ClassName(), &info) != 0;
}

// Every WM_SHOWWINDOW that would show a window of this thread.
int showRequests = 0;
// Sees messages sent to this thread's windows before their own procedure does. A wParam of zero
// announces hiding and is not counted.
LRESULT CALLBACK watchShowing(int code, WPARAM wparam, LPARAM lparam)
{
    const auto *call = reinterpret_cast<const CWPSTRUCT *>(lparam);
    if (code == HC_ACTION && call->message == WM_SHOWWINDOW && call->wParam)
        ++showRequests;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

class HostWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        host::testing_support::placeApplicationLibrary(m_folder.path() / "data");
        host::standInEngine().reset({});
        ASSERT_FALSE(classRegistered()) << "left registered by an earlier test";
    }
    void TearDown() override { host::systemCalls() = host::defaultSystemCalls(); }

    host::EngineProject project() const { return host::EngineProject(m_folder.path() / "data"); }

    bool openMainWindow(host::HostWindow &window)
    {
        return window.Open(title, host::mainWindowFrame.origin, host::mainWindowFrame.size);
    }

    // Compares whole lines, so looking for "frame" does not find a longer line that merely
    // contains the word.
    static bool journalHas(const std::string &line)
    {
        const auto &journal = host::standInEngine().journal();
        return std::find(journal.begin(), journal.end(), line) != journal.end();
    }

    static HWND view() { return host::standInEngine().lastView(); }

    host::testing_support::TemporaryFolder m_folder;
};


struct DpiCase {
    unsigned dpi;
    RECT expected;
};

TEST_F(HostWindowTest, IsCreatedAtTheOriginAndSizeScaledByTheMonitorsDpi)
{
    // The scale is the DPI divided by 96. At 120 it is 1.25: 1280 x 720 becomes 1600 x 900, and
    // the origin 10 becomes 12.5, cut down to 12. At 144 it is 1.5, which gives 15 and 1920 x
    // 1080.
    const DpiCase cases[] = {
        {96, {10, 10, 10 + 1280, 10 + 720}},
        {120, {12, 12, 12 + 1600, 12 + 900}},
        {144, {15, 15, 15 + 1920, 15 + 1080}},
    };
    for (const auto &[dpi, expected] : cases) {
        host::StandInSettings settings;
        settings.dpi = dpi;
        // Replaces the default settings from SetUp, and has to come before the window is opened,
        // since the size on creation depends on the DPI.
        host::standInEngine().reset(settings);
        host::HostWindow window(project());
        ASSERT_TRUE(openMainWindow(window)) << dpi;
        RECT frame{};
        GetWindowRect(window.Handle(), &frame);
        EXPECT_EQ(frame.left, expected.left) << dpi << " DPI";
        EXPECT_EQ(frame.top, expected.top) << dpi << " DPI";
        EXPECT_EQ(frame.right - frame.left, expected.right - expected.left) << dpi << " DPI";
        EXPECT_EQ(frame.bottom - frame.top, expected.bottom - expected.top) << dpi << " DPI";
        wchar_t text[64]{};
        GetWindowTextW(window.Handle(), text, 64);
        EXPECT_EQ(std::wstring(text), L"Zelto Restaurants");
    }
}

TEST_F(HostWindowTest, StaysInvisibleUntilTheEngineHasDrawnItsFirstFrame)
{
    host::HostWindow window(project());
    ASSERT_TRUE(openMainWindow(window));
    // No message has been pumped since Open(), so the engine was asked to draw but the frame is
    // still waiting in the queue.
    EXPECT_FALSE(IsWindowVisible(window.Handle()));
    EXPECT_EQ(window.State(), host::HostWindowState::CreatedHidden);
    EXPECT_TRUE(journalHas("redraw"));
    EXPECT_FALSE(journalHas("frame")) << "the frame is a posted message, not drawn yet";

    ASSERT_TRUE(pumpUntil([&] { return journalHas("frame"); }));
    EXPECT_TRUE(IsWindowVisible(window.Handle()));
    EXPECT_TRUE(journalHas("window visible yes")) << "shown from the frame's own callback";
    EXPECT_EQ(window.State(), host::HostWindowState::Shown);
    EXPECT_EQ(GetParent(view()), window.Handle());
}

TEST_F(HostWindowTest, RegistersTheFivePluginsInOrderBeforeTheFirstFrame)
{
    host::HostWindow window(project());
    ASSERT_TRUE(openMainWindow(window));
    std::vector<std::string> registered;
    // Read without pumping, so the registrations found here were made during Open() itself.
    for (const auto &line : host::standInEngine().journal()) {
        if (line.rfind("register ", 0) == 0)
            registered.push_back(line);
    }
    EXPECT_THAT(registered, ElementsAre("register orvanel_document_database", "register orvanel_authentication",
                                        "register orvanel_core", "register orvanel_share",
                                        "register orvanel_url_launcher"));
}

// SendMessageW to a window of the same thread calls its procedure directly, so each effect can be
// checked on the next line without pumping.
TEST_F(HostWindowTest, KeepsTheEngineViewFittedFocusedAndAtTheSuggestedDpiRectangle)
{
    host::HostWindow window(project());
    ASSERT_TRUE(openMainWindow(window));
    ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(window.Handle()) != 0; }));
    const HWND hwnd = window.Handle();

    // Moves the view out of place first, so the checks pass only if WM_SIZE fits it to the client
    // area again.
    MoveWindow(view(), 5, 5, 10, 10, FALSE);
    const RECT area = window.ClientArea();
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(area.right, area.bottom));
    RECT child{};
    GetWindowRect(view(), &child);
    // GetWindowRect answers in screen coordinates; mapping both corners brings them into the
    // client coordinates that ClientArea() uses.
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT *>(&child), 2);
    EXPECT_EQ(child.left, area.left);
    EXPECT_EQ(child.top, area.top);
    EXPECT_EQ(child.right, area.right);
    EXPECT_EQ(child.bottom, area.bottom);

    // Takes the focus away so that the activation has to give it back to the view.
    SetFocus(nullptr);
    SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), view());

    // The rectangle sent with the message must be taken as it is. 1500 x 850 differs from the 1600
    // x 900 that scaling to 120 DPI would give, so a window that worked out its own size would
    // fail here.
    RECT suggested{40, 30, 40 + 1500, 30 + 850};
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    EXPECT_EQ(frame.left, 40);
    EXPECT_EQ(frame.top, 30);
    EXPECT_EQ(frame.right - frame.left, 1500);
    EXPECT_EQ(frame.bottom - frame.top, 850);

    SendMessageW(hwnd, WM_FONTCHANGE, 0, 0);
    const auto &journal = host::standInEngine().journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "reload fonts"), 1);
}

// WM_FONTCHANGE is a good probe because it normally leaves "reload fonts" in the journal; with the
// hook's 42 returned and that line absent, the window's own handling was skipped.
TEST_F(HostWindowTest, AResultOfTheEnginesHookIsReturnedAndNothingElseHappens)
{
    host::StandInSettings settings;
    settings.hookedMessage = WM_FONTCHANGE;
    settings.hookResult = 42;
    host::standInEngine().reset(settings);
    host::HostWindow window(project());
    ASSERT_TRUE(openMainWindow(window));
    EXPECT_EQ(SendMessageW(window.Handle(), WM_FONTCHANGE, 0, 0), 42);
    EXPECT_TRUE(journalHas("hook answered " + std::to_string(WM_FONTCHANGE)));
    EXPECT_FALSE(journalHas("reload fonts"));
}

TEST_F(HostWindowTest, ClosingPostsQuitWithZeroAndTheClassLivesUntilTheLastObjectIsGone)
{
    // This object opens no window, yet it alone must keep the class registered after the other one
    // is gone.
    auto other = std::make_unique<host::Win32Window>();
    {
        host::HostWindow window(project());
        ASSERT_TRUE(openMainWindow(window));
        window.SetEndOnClose(true);
        ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(window.Handle()) != 0; }));
        EXPECT_TRUE(classRegistered());

        // The call returns only when WM_CLOSE has been handled, so the handle is already null on
        // the next line, although the object still lives.
        SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(window.Handle(), nullptr);
        EXPECT_EQ(window.State(), host::HostWindowState::Destroyed);
        EXPECT_TRUE(journalHas("release, view alive")) << "the engine goes before its view's parent";
        MSG quit{};
        // Takes the message out of the queue; left there, it would reach the message loop of a
        // later test on this thread.
        ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(quit.wParam, 0u);
        EXPECT_TRUE(classRegistered()) << "the window object is still alive";
    }
    EXPECT_TRUE(classRegistered()) << "another window object is alive";
    other.reset();
    EXPECT_FALSE(classRegistered());
}

// No WM_CLOSE is sent here, so the destructor alone has to release the engine before the window
// that is the parent of its view.
TEST_F(HostWindowTest, DestroyingTheObjectReleasesTheEngineWhileItsViewStillExists)
{
    {
        host::HostWindow window(project());
        ASSERT_TRUE(openMainWindow(window));
        ASSERT_TRUE(pumpUntil([&] { return journalHas("frame"); }));
    }
    EXPECT_THAT(host::standInEngine().journal(), Contains("release, view alive"));
    EXPECT_THAT(host::standInEngine().journal(), Not(Contains("release, view gone")));
    EXPECT_FALSE(classRegistered());
}

struct FailureCase {
    const char *name;
    bool engineFails;
    bool viewFails;
    bool withLibrary;
};

TEST_F(HostWindowTest, FailsToOpenAndNeverShowsWithoutAnEngineOrAView)
{
    const FailureCase cases[] = {
        {"no engine", true, false, true},
        {"no view", false, true, true},
        {"no application library", false, false, false},
    };
    // Set before the first window is created. It also catches a window that was shown and hidden
    // again at once, which a later IsWindowVisible() would miss.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &watchShowing, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    for (const auto &[name, engineFails, viewFails, withLibrary] : cases) {
        // The library is not put back, so the case without it has to stay last.
        if (!withLibrary)
            std::filesystem::remove(m_folder.path() / "data" / "app.so");
        host::StandInSettings settings;
        settings.engineFails = engineFails;
        settings.viewFails = viewFails;
        host::standInEngine().reset(settings);
        showRequests = 0;
        {
            host::HostWindow window(project());
            EXPECT_FALSE(openMainWindow(window)) << name;
            EXPECT_FALSE(IsWindowVisible(window.Handle())) << name;
            // The condition never holds, so this runs the queue for the full 200 ms and gives a
            // frame posted by mistake the time to arrive.
            pumpUntil([] { return false; }, std::chrono::milliseconds(200));
            EXPECT_FALSE(journalHas("frame")) << name;
        }
        EXPECT_EQ(showRequests, 0) << name;
        // A failed Open() must not leave the class registered once the object is gone.
        EXPECT_FALSE(classRegistered()) << name;
    }
    UnhookWindowsHookEx(hook);
}

TEST_F(HostWindowTest, TheWindowClassUsesTheProgramsIcon)
{
    // A null module name means the running executable, so the icon must be linked into this test
    // program too. Checking it first separates a missing resource from a class that does not use
    // it.
    EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101)), nullptr);
    host::HostWindow window(project());
    ASSERT_TRUE(openMainWindow(window));
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), host::Win32Window::ClassName(), &info));
    EXPECT_NE(info.hIcon, nullptr);
    EXPECT_EQ(info.style, UINT(CS_HREDRAW | CS_VREDRAW));
}

} // namespace
