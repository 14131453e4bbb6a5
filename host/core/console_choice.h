#pragma once

namespace host {

enum class ConsoleChoice {
    // Started from a console: the program writes there.
    KeepParentConsole,
    // No console to attach to, but a debugger watches: it gets a console of its own.
    OpenOwnConsole,
    NoConsole,
};

ConsoleChoice chooseConsole(bool attachedToParentConsole, bool debuggerPresent);

} // namespace host
