/*
 * Picks the console by priority: a parent console wins even when a debugger is present.
 */
#include "host/core/console_choice.h"

namespace host {

ConsoleChoice chooseConsole(bool attachedToParentConsole, bool debuggerPresent)
{
    if (attachedToParentConsole)
        return ConsoleChoice::KeepParentConsole;
    return debuggerPresent ? ConsoleChoice::OpenOwnConsole : ConsoleChoice::NoConsole;
}

} // namespace host
