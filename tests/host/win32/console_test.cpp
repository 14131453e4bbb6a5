// Runs on its own: opening a console moves this program's output away from the test runner.
#include "host/win32/console.h"
#include "host/win32/stand_in/stand_in_engine.h"
#include "host/win32/system_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The replaced system calls are plain function pointers without a context argument, so their log
// and answers are globals. SetUp clears only the log; a test has to set both answers itself.
std::vector<std::string> calls;
BOOL attachAnswer = FALSE;
BOOL debuggerAnswer = FALSE;

// Another process id is logged under another name, which makes the exact comparison of calls fail.
BOOL WINAPI recordAttach(DWORD process)
{
    calls.push_back(process == ATTACH_PARENT_PROCESS ? "attach parent" : "attach other");
    return attachAnswer;
}

BOOL WINAPI recordDebugger()
{
    calls.push_back("debugger?");
    return debuggerAnswer;
}

bool resynchronised()
{
    const auto &journal = host::standInEngine().journal();
    return std::find(journal.begin(), journal.end(), "resynchronise output") != journal.end();
}

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        host::standInEngine().reset({});
        host::systemCalls().attachConsole = &recordAttach;
        host::systemCalls().isDebuggerPresent = &recordDebugger;
    }
    // The table of system calls is shared by the whole process, so the recorders must not stay in
    // it after a test.
    void TearDown() override { host::systemCalls() = host::defaultSystemCalls(); }
};

// The debugger answer is TRUE on purpose: it would lead to a new console if it were asked for, so
// the single logged call shows that a successful attach ends the matter.
TEST_F(ConsoleTest, AParentConsoleIsKeptAndNothingMoreIsAsked)
{
    attachAnswer = TRUE;
    debuggerAnswer = TRUE;
    host::SetUpConsole();
    EXPECT_EQ(calls, (std::vector<std::string>{"attach parent"}));
    EXPECT_FALSE(resynchronised());
}

TEST_F(ConsoleTest, WithoutParentOrDebuggerThereIsNoConsole)
{
    attachAnswer = FALSE;
    debuggerAnswer = FALSE;
    host::SetUpConsole();
    EXPECT_EQ(calls, (std::vector<std::string>{"attach parent", "debugger?"}));
    EXPECT_FALSE(resynchronised());
}

// Last: from here on this program writes to a console of its own.
TEST_F(ConsoleTest, ADebuggerWithoutParentConsoleGetsAConsoleOfItsOwn)
{
    // A process can be attached to only one console, so an inherited one has to go before a new
    // one can be opened.
    FreeConsole();
    attachAnswer = FALSE;
    debuggerAnswer = TRUE;
    host::SetUpConsole();
    const bool hasConsole = GetConsoleWindow() != nullptr || GetStdHandle(STD_OUTPUT_HANDLE) != nullptr;
    EXPECT_EQ(calls, (std::vector<std::string>{"attach parent", "debugger?"}));
    EXPECT_TRUE(hasConsole);
    EXPECT_TRUE(resynchronised()) << "the engine follows the new console";
}

} // namespace
