/*
 * Tests the message box and the fatal reports that show one and then end the process. Box tests
 * run in place and look at the cursor and the foreground window during and after the call. Reports
 * do not return, so they run in a child process, where the exit code and the text on stderr are
 * compared. An expected box is announced before the call that shows it.
 */
#include "runtime/os/FatalError.h"

#include "platform/MessageBox.h"
#include "platform/WindowState.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

TEST(MessageBox, ShowsOneBoxOverTheDesktopWithTheArrowAndThenNoCursor)
{
    PlatformSetCursor(kNoCursor);
    PlatformSetForegroundWindow(42);
    ZmExpectMessageBox("Bad Lib Version", "The game's library is too old.");
    ShowMessageBox("Bad Lib Version", "The game's library is too old.");
    EXPECT_EQ(ZmMessageBoxes().size(), 1u);
    EXPECT_EQ(PlatformGetCursor(), kNoCursor) << "the pointer stays hidden";
    EXPECT_EQ(PlatformGetForegroundWindow(), kDesktopWindow);
}

TEST(MessageBox, ArrowShowsWhileTheBoxIsOpen)
{
    struct CSeen
    {
        CursorHandle cursor = kNoCursor;
        WindowHandle front = kNoWindow;
    } seen;
    // The sink runs while the box is open, so it can record state that is already undone when
    // ShowMessageBox returns. The address of seen comes back to it as the user pointer.
    SetMessageBoxSink(
        [](const char*, const char*, void* user) {
            static_cast<CSeen*>(user)->cursor = PlatformGetCursor();
            static_cast<CSeen*>(user)->front = PlatformGetForegroundWindow();
        },
        &seen);
    PlatformSetCursor(kNoCursor);
    ShowMessageBox("Error In ZelmorantMolvix API Usage", "ZM_GetUpdateRect: Invalid 'Index' parameter.");
    EXPECT_EQ(seen.cursor, kArrowCursor);
    EXPECT_EQ(seen.front, kDesktopWindow);
    EXPECT_EQ(PlatformGetCursor(), kNoCursor);
}

using FatalErrorDeathTest = ::testing::Test;

TEST(FatalErrorDeathTest, ReportShowsTheBoxAndEndsWithMinusOne)
{
    ZM_EXPECT_FATAL_REPORT(ReportFatalError("Fatal Not Found Error",
                                            "Could not find \"Blue\" in the list \"Skin Themes\".\n"
                                            "While reading \"Program.EXE\"."),
                           "Fatal Not Found Error",
                           "Could not find \"Blue\" in the list \"Skin Themes\".\nWhile reading \"Program.EXE\".");
    ZM_EXPECT_FATAL_REPORT(ReportFatalError("FATAL ERROR IN ZIP", ""), "FATAL ERROR IN ZIP", "");
}

TEST(FatalErrorDeathTest, ReportWithACodeEndsWithThatCode)
{
    EXPECT_EXIT(
        {
            ZmExpectMessageBox("FATAL ERROR", "Could not open the font file.");
            ReportFatalErrorWithCode("FATAL ERROR", "Could not open the font file.", 1);
        },
        ::testing::ExitedWithCode(1), ZmMessageBoxPattern("FATAL ERROR", "Could not open the font file."));
}

// Writes to stderr because EXPECT_EXIT matches its pattern against that stream alone.
void SayExitHandlersRan() { std::fputs("exit handlers ran\n", stderr); }

TEST(FatalErrorDeathTest, TheNormalExitRunsExitHandlers)
{
    EXPECT_EXIT(
        {
            std::atexit(SayExitHandlersRan);
            ZmExpectMessageBox("Fatal Error", "x");
            ReportFatalError("Fatal Error", "x");
        },
        ::testing::ExitedWithCode(255), "\\[Fatal Error\\]\nx\nexit handlers ran");
}

// Runs as an exit handler, where calling exit again is undefined in C++. The nested report must
// still show its box and end the process with 255.
void ReportWhileExiting() { ReportFatalError("Fatal Error", "second report"); }

TEST(FatalErrorDeathTest, AReportDuringTheExitEndsAtOnce)
{
    EXPECT_EXIT(
        {
            std::atexit(ReportWhileExiting);
            ZmExpectMessageBox("Fatal Error", "first report");
            ZmExpectMessageBox("Fatal Error", "second report");
            ReportFatalError("Fatal Error", "first report");
        },
        ::testing::ExitedWithCode(255), "first report\n\\[Fatal Error\\]\nsecond report\n");
}

} // namespace
