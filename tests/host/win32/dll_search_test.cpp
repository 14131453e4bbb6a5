/*
 * Plants a probe library in a temporary working folder and loads it by its bare name before and
 * after LimitDllSearch(), so that the first load proves the plant can be found and the second that
 * the limit hides it.
 */
#include "host/win32/executable_path.h"
#include "win32_test_support.h"

#include <gtest/gtest.h>

namespace {

// Last in this program: the limit holds for the rest of the process.
TEST(DllSearch, SkipsTheWorkingFolderOnceLimited)
{
    const wchar_t probeName[] = L"orvanel_dll_search_probe.dll";
    host::testing_support::TemporaryFolder planted;
    std::filesystem::copy_file(host::testing_support::thisProgramFolder() / "probe" / probeName,
                               planted.path() / probeName);
    wchar_t previous[MAX_PATH * 4];
    GetCurrentDirectoryW(DWORD(std::size(previous)), previous);
    ASSERT_TRUE(SetCurrentDirectoryW(planted.path().c_str()));

    HMODULE before = LoadLibraryW(probeName);
    ASSERT_NE(before, nullptr) << "the system's default search takes the working folder";
    // Must be unloaded first: LoadLibraryW returns a module that is already loaded under this name
    // without searching, which would hide the effect of the limit.
    FreeLibrary(before);

    EXPECT_TRUE(host::LimitDllSearch());
    HMODULE after = LoadLibraryW(probeName);
    EXPECT_EQ(after, nullptr) << "a library planted in the working folder was loaded";
    if (after)
        FreeLibrary(after);
    // Windows does not delete a folder that is a process's current one, so this steps out before
    // planted goes away.
    SetCurrentDirectoryW(previous);
}

} // namespace
