/*
 * Checks that a Windows command line is split into UTF-8 arguments for the engine as expected,
 * with the system's own strict conversion as a second reference for each single text.
 */
#include "host/win32/engine_arguments.h"

#include <gmock/gmock.h>

#include <windows.h>

namespace {

using testing::ElementsAre;

// What WideCharToMultiByte makes of a text when it refuses invalid UTF-16, as the system would.
std::string systemConversion(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // With a length of -1 the size includes the terminating zero: 1 means an empty text and 0 a
    // refused one, and both give an empty string.
    if (size <= 1)
        return {};
    // One less than the size, since the converted terminator falls on the string's own closing
    // zero.
    std::string converted(size_t(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, converted.data(), size, nullptr, nullptr);
    return converted;
}

TEST(EngineArguments, AreTheArgumentsAfterTheProgramNameWithQuotesResolved)
{
    EXPECT_THAT(host::EngineArgumentsOf(L"x.exe a \"b c\""), ElementsAre("a", "b c"));
    EXPECT_THAT(host::EngineArgumentsOf(L"\"C:\\Program Files\\Zelto\\x.exe\""), ElementsAre());
}

struct ArgumentCase {
    const char *name;
    std::wstring argument;
    std::string expected;
};

TEST(EngineArguments, AnArgumentThatIsNotUtf16BecomesEmptyAndTheOthersKeepTheirPlace)
{
    // The lone high case is split into two literals because the hex escape would otherwise take
    // the b as one more digit. A surrogate pair is valid only with the high half first, so D83C
    // DF7D converts and DF7D D83C does not.
    const ArgumentCase cases[] = {
        {"plain", L"--table=12", "--table=12"},
        {"accent", L"caf\u00e9", "caf\xc3\xa9"},
        {"euro", L"12\u20ac", "12\xe2\x82\xac"},
        {"pair", L"\xD83C\xDF7D", "\xf0\x9f\x8d\xbd"},
        {"lone high", L"a\xD83C" L"b", ""},
        {"lone low", L"a\xDF7D", ""},
        {"pair reversed", L"\xDF7D\xD83C", ""},
    };
    for (const auto &[name, argument, expected] : cases) {
        EXPECT_EQ(host::WideToUtf8(argument.c_str()), systemConversion(argument.c_str())) << name;
        // Between two plain arguments, one that became empty must still hold its place: three
        // entries are expected, not two.
        const std::wstring commandLine = L"x.exe first " + argument + L" last";
        EXPECT_THAT(host::EngineArgumentsOf(commandLine.c_str()), ElementsAre("first", expected, "last")) << name;
    }
    EXPECT_EQ(host::WideToUtf8(static_cast<const wchar_t *>(nullptr)), "");
}

} // namespace
