#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace host::testing_support {

// A fresh folder under the temporary folder, removed with its content.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path()
            / ("orvanel-host-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(m_path);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A file standing in for the application library: the stand-in engine only checks it is there.
inline void placeApplicationLibrary(const std::filesystem::path &dataFolder)
{
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder / "app.so") << "stand-in application\n";
}

// Dispatches this thread's messages until the condition holds or the time is up.
inline bool pumpUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return condition();
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

inline std::filesystem::path thisProgramFolder()
{
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
}

} // namespace host::testing_support
