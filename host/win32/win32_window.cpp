#include "host/win32/win32_window.h"

#include "host/win32/system_calls.h"
#include "host/win32/title_bar_theme.h"

namespace host {
namespace {

constexpr wchar_t windowClassName[] = L"OrvanelPosMainWindow";
constexpr int applicationIconId = 101;

// Shared by every window object of the process, on its one UI thread.
int liveWindowObjects = 0;
bool classRegistered = false;

void registerWindowClassOnce()
{
    if (classRegistered)
        return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &Win32Window::StaticProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(applicationIconId));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = windowClassName;
    // A class that failed to register is tried again by the next window rather than
    // counted as registered and never unregistered.
    classRegistered = RegisterClassW(&windowClass) != 0;
}

void unregisterWindowClassIfUnused()
{
    // UnregisterClassW refuses while a window of the class still exists: it is tried
    // again once that window is gone.
    if (liveWindowObjects == 0 && classRegistered && UnregisterClassW(windowClassName, GetModuleHandleW(nullptr)))
        classRegistered = false;
}

void enableNonClientDpiScaling(HWND window)
{
    // Only from Windows 10 on: looked up rather than imported.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableScaling = BOOL(WINAPI *)(HWND);
    if (auto enable = reinterpret_cast<EnableScaling>(
            reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window()
{
    ++liveWindowObjects;
}

Win32Window::~Win32Window()
{
    --liveWindowObjects;
    // Virtual calls reach this class's own OnClosing here: a derived class releases its
    // part in its own destructor.
    Close();
}

const wchar_t *Win32Window::ClassName()
{
    return windowClassName;
}

bool Win32Window::Open(const std::wstring &title, PixelPoint origin, PixelSize size)
{
    Close();
    registerWindowClassOnce();
    const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    const WindowFrame frame = scaleForDpi(WindowFrame{origin, size}, systemCalls().monitorDpi(monitor));
    const HWND window = CreateWindowExW(0, windowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, frame.origin.x,
                                        frame.origin.y, frame.size.width, frame.size.height, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    ApplyTitleBarTheme(window);
    return OnOpened();
}

void Win32Window::Close()
{
    OnClosing();
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    unregisterWindowClassIfUnused();
}

bool Win32Window::ShowNormal()
{
    return ShowWindow(m_window, SW_SHOWNORMAL) != 0;
}

void Win32Window::SetEndOnClose(bool endOnClose)
{
    m_endOnClose = endOnClose;
}

void Win32Window::EmbedContent(HWND content)
{
    m_content = content;
    SetParent(content, m_window);
    const RECT area = ClientArea();
    MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    SetFocus(content);
}

RECT Win32Window::ClientArea() const
{
    RECT area{};
    GetClientRect(m_window, &area);
    return area;
}

LRESULT CALLBACK Win32Window::StaticProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto *object = static_cast<Win32Window *>(reinterpret_cast<CREATESTRUCTW *>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        enableNonClientDpiScaling(window);
        object->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto *object = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return object->OnMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        m_window = nullptr;
        OnClosing();
        unregisterWindowClassIfUnused();
        if (m_endOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (m_content) {
            const RECT area = ClientArea();
            MoveWindow(m_content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_content)
            SetFocus(m_content);
        return 0;
    case WM_DPICHANGED: {
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyTitleBarTheme(window);
        return 0;
    default:
        // The window's own handle: the object's is already cleared for the messages after WM_DESTROY.
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool Win32Window::OnOpened()
{
    return true;
}

void Win32Window::OnClosing() {}

} // namespace host
