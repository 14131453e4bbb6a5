#pragma once

namespace host {

// Started from a console, the program writes there; started under a debugger without one,
// it gets a console of its own; otherwise it has none.
void SetUpConsole();

// A console of the process's own, with the standard output and error streams on it.
void OpenOwnConsole();

} // namespace host
