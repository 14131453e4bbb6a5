#include "host/win32/engine_arguments.h"

#include "host/core/wide_to_utf8.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace host {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

std::string WideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    const std::u16string units(text, text + std::wcslen(text));
    return WideToUtf8(units.c_str());
}

std::vector<std::string> EngineArgumentsOf(const wchar_t *commandLine)
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments)
        return {};
    std::vector<std::string> converted;
    for (int i = 1; i < count; ++i)
        converted.push_back(WideToUtf8(arguments[i]));
    LocalFree(arguments);
    return converted;
}

std::vector<std::string> ReadEngineArguments()
{
    return EngineArgumentsOf(GetCommandLineW());
}

} // namespace host
