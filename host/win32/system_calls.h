#pragma once

#include <windows.h>

namespace host {

// The system calls whose answers tests watch or that wine answers otherwise than Windows.
// The program uses the defaults; a test swaps an entry and puts it back.
struct SystemCalls {
    HRESULT(WINAPI *setWindowAttribute)(HWND window, DWORD attribute, LPCVOID value, DWORD size);
    // The DPI source: the engine library's own reading of the monitor.
    UINT (*monitorDpi)(HMONITOR monitor);
    BOOL(WINAPI *attachConsole)(DWORD processId);
    BOOL(WINAPI *isDebuggerPresent)();
};

SystemCalls defaultSystemCalls();
SystemCalls &systemCalls();

} // namespace host
