#pragma once

#include <string>
#include <vector>

namespace host {

// The arguments after the program name, in UTF-8; one that is not valid UTF-16 is kept
// as an empty entry, so every argument keeps its place.
std::vector<std::string> EngineArgumentsOf(const wchar_t *commandLine);
// The same, of this process's command line.
std::vector<std::string> ReadEngineArguments();

// A wide text of this system to UTF-8, by the portable strict rule.
std::string WideToUtf8(const wchar_t *text);

} // namespace host
