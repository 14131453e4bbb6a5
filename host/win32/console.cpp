#include "host/win32/console.h"

#include "host/core/console_choice.h"
#include "host/win32/linked_engine.h"
#include "host/win32/system_calls.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <ios>

namespace host {

void SetUpConsole()
{
    const bool attached = systemCalls().attachConsole(ATTACH_PARENT_PROCESS) != 0;
    const bool debugged = !attached && systemCalls().isDebuggerPresent() != 0;
    if (chooseConsole(attached, debugged) == ConsoleChoice::OpenOwnConsole)
        OpenOwnConsole();
}

void OpenOwnConsole()
{
    if (!AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    linkedEngineLibrary().resynchroniseOutput();
}

} // namespace host
