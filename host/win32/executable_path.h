#pragma once

#include <filesystem>

namespace host {

// The full path of this program's executable, empty when the system cannot tell it.
std::filesystem::path ExecutablePath();

// DLLs are looked up in the program's folder and the system's only, never in the working folder.
bool LimitDllSearch();

} // namespace host
