/*
 * Runs a copy of orvanel_pos_fake.exe as a real process and judges it by its exit code and by the
 * trace file named in its environment. The fixture creates a program folder and a separate working
 * folder, both without an application library; each test places one where its case needs it and
 * then calls runProgram(). The order of the trace lines matters as well as their content, since
 * the first and last lines show what was found and how the run was torn down.
 */
#include "win32_test_support.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace {

using host::testing_support::TemporaryFolder;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

struct ProgramRun {
    // Keeps this value when the process could not be created, which matches neither 0 nor 1.
    DWORD exitCode = 0xFFFFFFFF;
    std::vector<std::string> trace;
};

// orvanel_pos_fake.exe copied into a folder of its own, started from another folder.
class FakeProgram : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(programFolder());
        std::filesystem::create_directories(workingFolder());
        std::filesystem::copy_file(host::testing_support::thisProgramFolder() / "orvanel_pos_fake.exe", program());
    }

    std::filesystem::path programFolder() const { return m_folder.path() / "program"; }
    std::filesystem::path workingFolder() const { return m_folder.path() / "elsewhere"; }
    std::filesystem::path program() const { return programFolder() / "orvanel_pos_fake.exe"; }

    ProgramRun runProgram(const std::wstring &arguments, const std::wstring &standIn)
    {
        const std::filesystem::path trace = m_folder.path() / "trace.txt";
        // A run that writes no trace must yield an empty one, not the lines of the run before it
        // in the same test.
        std::filesystem::remove(trace);
        // Set in this process because CreateProcessW gets a null environment below and the child
        // then inherits ours.
        SetEnvironmentVariableW(L"ORVANEL_STAND_IN", standIn.c_str());
        SetEnvironmentVariableW(L"ORVANEL_STAND_IN_TRACE", trace.c_str());
        // The child splits its arguments from this line, so the program path has to come first, in
        // quotes because it may hold spaces. CreateProcessW may write into the buffer, hence a
        // string of its own passed through data().
        std::wstring commandLine = L"\"" + program().wstring() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        ProgramRun result;
        if (!CreateProcessW(program().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            workingFolder().c_str(), &startup, &process)) {
            ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
            return result;
        }
        // The failure is recorded before the program is ended by force, so the test fails whatever
        // exit code is read afterwards.
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the program did not end";
            TerminateProcess(process.hProcess, 99);
        }
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        std::ifstream lines(trace);
        for (std::string line; std::getline(lines, line);)
            result.trace.push_back(line);
        return result;
    }

    TemporaryFolder m_folder;
};

// The first trace line must name the library beside the program, and the last must be the release
// of the engine while its view still exists. The arguments check that quotes are resolved on the
// way: a "b c" becomes [a] [b c].
TEST_F(FakeProgram, FindsItsDataBesideItselfShowsTheFirstFrameAndExitsZeroOnceClosed)
{
    host::testing_support::placeApplicationLibrary(programFolder() / "data");
    const ProgramRun result = runProgram(L"a \"b c\"", L"close-after-first-frame");
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_FALSE(result.trace.empty());
    const std::string beside = (programFolder() / "data" / "app.so").string();
    EXPECT_THAT(result.trace.front(), HasSubstr(beside));
    EXPECT_THAT(result.trace, Contains("arguments [a] [b c]"));
    EXPECT_THAT(result.trace, Contains("register orvanel_url_launcher"));
    EXPECT_THAT(result.trace, Contains("window visible yes"));
    EXPECT_EQ(result.trace.back(), "release, view alive");
}

TEST_F(FakeProgram, NeverTakesTheDataOfTheWorkingFolder)
{
    // Only the working folder holds a library, so a search relative to it would succeed and show a
    // frame; exit code 1 without one shows that it was not used.
    host::testing_support::placeApplicationLibrary(workingFolder() / "data");
    const ProgramRun result = runProgram(L"", L"close-after-first-frame");
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_THAT(result.trace, Not(Contains("frame")));
    EXPECT_THAT(result.trace, Not(Contains("window visible yes")));
}

TEST_F(FakeProgram, ExitsOneWithoutShowingAWindowWhenTheEngineCannotMakeItsView)
{
    host::testing_support::placeApplicationLibrary(programFolder() / "data");
    // The closing mode stays on beside each failure, so a program that wrongly showed a frame
    // would close itself instead of running into the time limit.
    for (const wchar_t *failure : {L"close-after-first-frame,no-view", L"close-after-first-frame,no-engine"}) {
        const ProgramRun result = runProgram(L"", failure);
        EXPECT_EQ(result.exitCode, 1u);
        EXPECT_THAT(result.trace, Not(Contains("redraw")));
        EXPECT_THAT(result.trace, Not(Contains("frame")));
    }
}

} // namespace
