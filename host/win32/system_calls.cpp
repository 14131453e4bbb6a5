#include "host/win32/system_calls.h"

#include "host/win32/linked_engine.h"

#include <dwmapi.h>

namespace host {
namespace {

UINT engineMonitorDpi(HMONITOR monitor)
{
    return linkedEngineLibrary().monitorDpi(monitor);
}

} // namespace

SystemCalls defaultSystemCalls()
{
    return {&DwmSetWindowAttribute, &engineMonitorDpi, &AttachConsole, &IsDebuggerPresent};
}

SystemCalls &systemCalls()
{
    static SystemCalls calls = defaultSystemCalls();
    return calls;
}

} // namespace host
