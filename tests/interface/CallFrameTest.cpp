/*
 * Checks the code around interface calls: usage error reports, the advice given at shutdown, the
 * switch to the module's folder and back, and call tracing. All of it depends on one process-wide
 * state object, so the fixture sets known flags before each test and puts the working folder back
 * afterwards. Expected debugger output, message boxes and breaks are registered first, and the
 * call that should produce them follows.
 */
#include "interface/ApiCallFrame.h"

#include "interface/ApiState.h"
#include "interface/Initialization.h"
#include "platform/ProcessPaths.h"
#include "runtime/os/ModuleFolder.h"
#include "runtime/strings/Str.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string CurrentFolder()
{
    CStr folder;
    EXPECT_TRUE(PlatformGetCurrentFolder(&folder));
    return folder.GetText();
}

// The interface state is the process's; each test starts from an initialised library
// in debug mode 0 and leaves it uninitialised.
class InterfaceState : public ::testing::Test
{
protected:
    InterfaceState()
    {
        CApiState& state = CApiState::GetInstance();
        state.m_Initialised = true;
        state.m_DebugMode = 0;
        state.m_SessionEverEntered = false;
        state.m_RectsEverAsked = false;
        state.m_MinimalDrawSeen = false;
        state.m_SystemUpdateRequired = false;
    }
    // Doing the cleanup here covers a test that stops early at an ASSERT, so a changed module path
    // or folder does not carry over into the next test.
    ~InterfaceState() override
    {
        CApiState& state = CApiState::GetInstance();
        state.m_Initialised = false;
        state.m_DebugMode = 0;
        SetModulePath(nullptr);
        PlatformSetCurrentFolder(m_Original.c_str());
    }

    // Initialised before the constructor body runs, so it holds the folder from before the test
    // changed anything.
    std::string m_Original = CurrentFolder();
};

const char kRectsNeverAsked[] = "ZM_ShutDown: We detected that ZM_GetNumberOfRectsToUpdate was never called. We "
                                "recommended that the update rect system is used to ensure fast GUI response.";
const char kNoMinimalDraw[] = "ZM_ShutDown: We detected that ZM_DrawNextFrameIntoBuffer was never called with "
                              "'DrawType' set to 'ZM_DRAW_TYPE_MINIMAL'. We recommended that the update rect system "
                              "is used to ensure fast GUI response.";

struct CShutDownCase
{
    const char* m_Name;
    bool m_SessionEverEntered;
    bool m_RectsEverAsked;
    bool m_MinimalDrawSeen;
    bool m_SystemUpdateRequired;
    std::vector<const char*> m_Messages;
};

class ShutDownChecks : public InterfaceState, public ::testing::WithParamInterface<CShutDownCase>
{
};

// The row's flags are set after the fixture's reset, which would otherwise leave them false. Each
// message is expected with the usage error prefix and a closing newline.
TEST_P(ShutDownChecks, ReportTheUpdateRectangleCallsASessionNeverMade)
{
    const CShutDownCase& c = GetParam();
    CApiState& state = CApiState::GetInstance();
    state.m_SessionEverEntered = c.m_SessionEverEntered;
    state.m_RectsEverAsked = c.m_RectsEverAsked;
    state.m_MinimalDrawSeen = c.m_MinimalDrawSeen;
    state.m_SystemUpdateRequired = c.m_SystemUpdateRequired;
    for (const char* message : c.m_Messages)
        ZmExpectDebugOutput((std::string("Error In ZelmorantMolvix API Usage: ") + message + "\n").c_str());
    ZM_ShutDown();
    EXPECT_FALSE(state.m_Initialised);
    EXPECT_FALSE(state.m_InSession);
    EXPECT_FALSE(state.m_RectsAskedSinceDraw);
}

// Advice needs a session that was entered, so the first row expects nothing. The rectangle query
// and the minimal draw are judged separately, and a required system update removes only the draw
// type message: true, false, false, true leaves just kRectsNeverAsked.
INSTANTIATE_TEST_SUITE_P(
    Table, ShutDownChecks,
    ::testing::Values(CShutDownCase{"NoSessionNoReport", false, false, false, false, {}},
                      CShutDownCase{"FullDrawsOnlyReportBoth", true, false, false, false, {kRectsNeverAsked, kNoMinimalDraw}},
                      CShutDownCase{"AStagedUpdateExcusesTheDrawType", true, false, false, true, {kRectsNeverAsked}},
                      CShutDownCase{"RectsAskedLeavesTheDrawType", true, true, false, false, {kNoMinimalDraw}},
                      CShutDownCase{"ACleanSession", true, true, true, false, {}}),
    [](const ::testing::TestParamInfo<CShutDownCase>& info) { return std::string(info.param.m_Name); });

// The first argument is the condition that should hold: false gives output, box and break, while
// true reports nothing.
TEST_F(InterfaceState, AUsageErrorInDebugModeOneShowsABoxAndBreaks)
{
    CApiState::GetInstance().m_DebugMode = 1;
    ZmExpectDebugOutput("Error In ZelmorantMolvix API Usage: Something went wrong.\n");
    ZmExpectMessageBox("Error In ZelmorantMolvix API Usage", "Something went wrong.");
    ZmExpectDebugBreak();
    ReportApiUsageError(false, "Something went wrong.");
    ReportApiUsageError(true, "Nothing to report.");
}

TEST_F(InterfaceState, AUsageErrorInDebugModeZeroGoesToTheDebuggerOutputOnly)
{
    ZmExpectDebugOutput("Error In ZelmorantMolvix API Usage: Quiet.\n");
    ReportApiUsageError(false, "Quiet.");
    EXPECT_EQ(ZmDebugBreakCount(), 0);
}

// The second entry finds a folder already stored and reports it instead of replacing it with the
// library's folder. The first exit therefore returns to the host folder, and the second has
// nothing to restore and leaves it alone.
TEST_F(InterfaceState, ANestedFolderSwitchIsReportedAndTheOuterFolderComesBack)
{
    CTestTempFolder host;
    CTestTempFolder library;
    SetModulePath((library.Path() + "/libZelmorantMolvix.so").c_str());
    ASSERT_TRUE(PlatformSetCurrentFolder(host.Path().c_str()));
    // Read back from the system instead of taken from host.Path(), so the plain string comparisons
    // below hold even when the temporary path goes through a link.
    const std::string hostFolder = CurrentFolder();

    DoPreAPICallCode();
    EXPECT_EQ(fs::canonical(CurrentFolder()), fs::canonical(library.Path()));
    ZmExpectDebugOutput(
        "Error In ZelmorantMolvix API Usage: DoPreAPICallCode: Tried to overwrite stored working folder string.\n");
    DoPreAPICallCode();
    DoPostAPICallCode();
    EXPECT_EQ(CurrentFolder(), hostFolder);
    DoPostAPICallCode();
    EXPECT_EQ(CurrentFolder(), hostFolder);
}

TEST_F(InterfaceState, TraceLinesGoToTheDebuggerOutputInModeFour)
{
    EXPECT_FALSE(IsApiTraceEnabled());
    CApiState::GetInstance().m_DebugMode = 4;
    EXPECT_TRUE(IsApiTraceEnabled());
    ZmExpectDebugOutput("DLL call: zmdll_ShutDown\n");
    TraceApiCall("zmdll_ShutDown");
}

} // namespace
