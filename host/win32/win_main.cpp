/*
 * Starts the Windows process, opens its one main window and runs the message loop until that
 * window closes. The project is built from the executable's path and the engine arguments before
 * the window, which takes it at construction.
 */
#include "host/core/engine_project.h"
#include "host/core/host_life_cycle.h"
#include "host/core/main_window.h"
#include "host/win32/console.h"
#include "host/win32/engine_arguments.h"
#include "host/win32/executable_path.h"
#include "host/win32/host_window.h"

#include <windows.h>

#include <objbase.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    host::LimitDllSearch();
    host::SetUpConsole();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const std::filesystem::path executable = host::ExecutablePath();
    if (executable.empty())
        return host::exitCodeWhenOpenFails;
    host::EngineProject project = host::engineProjectBeside(executable);
    project.entryPointArguments = host::ReadEngineArguments();

    host::HostWindow window(project);
    // The range stops one element early, so the array's closing null does not become part of the
    // title.
    const std::wstring title(std::begin(host::mainWindowTitle), std::end(host::mainWindowTitle) - 1);
    if (!window.Open(title, host::mainWindowFrame.origin, host::mainWindowFrame.size))
        return host::exitCodeWhenOpenFails;
    // GetMessageW returns 0 only for WM_QUIT, so closing the window has to end the loop.
    window.SetEndOnClose(true);

    MSG message;
    // -1 is an error, not a message: it must end the loop too.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return host::exitCodeAfterClose;
}
