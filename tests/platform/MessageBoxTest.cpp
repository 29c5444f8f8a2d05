/*
 * Checks the platform's message box, debugger output and debugger break at two levels. The first
 * tests install a null sink to get the built-in behaviour, or a sink of their own to see what is
 * passed on. The SinkRecorder tests leave the recorder in place: expectations are registered
 * first, the platform call is made next, and a mismatch becomes a test failure or, in a death
 * test's child, an exit code. Some tests provoke such failures on purpose and catch them.
 */
#include "platform/MessageBox.h"

#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(MessageBoxSinks, DefaultBoxWritesTitleAndTextToStandardErrorAndReturns)
{
    // A null sink selects the built-in box, so the recorder does not see these calls and needs no
    // expectations.
    SetMessageBoxSink(nullptr, nullptr);
    ::testing::internal::CaptureStderr();
    PlatformShowMessageBox("Fatal Error", "line one\nline two");
    PlatformShowMessageBox(nullptr, nullptr);
    // Each box prints as "[title]\ntext\n". Null counts as empty text, which makes the second box
    // "[]\n\n".
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Fatal Error]\nline one\nline two\n[]\n\n");
}

TEST(MessageBoxSinks, DefaultDebuggerOutputFollowsTheEnvironment)
{
    SetDebugOutputSink(nullptr, nullptr);
    {
        // The variable changes three times within this one process, so the output has to follow
        // its current value; a value remembered from the first call would fail the later parts.
        CTestEnvironmentVariable off("ZELMORANTMOLVIX_DEBUG_OUTPUT", nullptr);
        ::testing::internal::CaptureStderr();
        PlatformDebugOutput("discarded\n");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    {
        CTestEnvironmentVariable toStderr("ZELMORANTMOLVIX_DEBUG_OUTPUT", "stderr");
        ::testing::internal::CaptureStderr();
        PlatformDebugOutput("to stderr\n");
        PlatformDebugOutput(nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr\n");
    }
    CTestTempFolder folder;
    const std::string log = folder.File("debug.log");
    CTestEnvironmentVariable toFile("ZELMORANTMOLVIX_DEBUG_OUTPUT", log.c_str());
    PlatformDebugOutput("one\n");
    // The second call must append. Reopening the file with truncation would leave only "two\n".
    PlatformDebugOutput("two\n");
    EXPECT_EQ(ZmReadFile(log), "one\ntwo\n");
}

TEST(MessageBoxSinks, DefaultBreakWithoutADebuggerDoesNothing)
{
    // Under a debugger the break would really stop the run, so there is nothing to check.
    if (PlatformIsDebuggerAttached())
        GTEST_SKIP() << "a debugger would stop here";
    SetDebugBreakSink(nullptr, nullptr);
    PlatformDebugBreak();
    SUCCEED() << "SIGTRAP without a debugger would have ended the process";
}

TEST(MessageBoxSinks, ReplacedSinksReceiveEverything)
{
    struct CSeen
    {
        std::string boxes, output;
        int breaks = 0;
    } seen;
    // The sinks are plain function pointers, so the lambdas cannot capture; the recording object
    // travels through the user pointer instead.
    SetMessageBoxSink([](const char* t, const char* x, void* u) { static_cast<CSeen*>(u)->boxes += std::string(t) + "|" + x; }, &seen);
    SetDebugOutputSink([](const char* x, void* u) { static_cast<CSeen*>(u)->output += x; }, &seen);
    SetDebugBreakSink([](void* u) { ++static_cast<CSeen*>(u)->breaks; }, &seen);
    PlatformShowMessageBox("T", "X");
    PlatformDebugOutput("out");
    PlatformDebugBreak();
    EXPECT_EQ(seen.boxes, "T|X");
    EXPECT_EQ(seen.output, "out");
    EXPECT_EQ(seen.breaks, 1);
}

// The recorder every test program runs with.

TEST(SinkRecorder, ExpectedMessagesPassInOrder)
{
    // Boxes are matched in the order they were expected, so swapping the two calls below would
    // fail.
    ZmExpectMessageBox("A", "first");
    ZmExpectMessageBox("B", "second");
    ZmExpectDebugOutput("out\n");
    ZmExpectDebugBreak();
    ::testing::internal::CaptureStderr();
    PlatformShowMessageBox("A", "first");
    PlatformShowMessageBox("B", "second");
    // The recorder still prints expected boxes to standard error. The capture ends before the
    // debugger calls, so it covers the boxes only.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[A]\nfirst\n[B]\nsecond\n");
    PlatformDebugOutput("out\n");
    PlatformDebugBreak();
    ASSERT_EQ(ZmMessageBoxes().size(), 2u);
    EXPECT_EQ(ZmMessageBoxes()[1].m_Title, "B");
    EXPECT_EQ(ZmDebugOutput(), std::vector<std::string>{"out\n"});
    EXPECT_EQ(ZmDebugBreakCount(), 1);
}

TEST(SinkRecorder, UnexpectedOrDifferentMessagesFailTheTest)
{
    ::testing::internal::CaptureStderr();
    // EXPECT_NONFATAL_FAILURE catches the failure raised inside it and passes only if there is
    // exactly one and it contains the given text.
    EXPECT_NONFATAL_FAILURE(PlatformShowMessageBox("T", "X"), "Unexpected message box [T] X");
    EXPECT_NONFATAL_FAILURE(
        {
            ZmExpectMessageBox("T", "X");
            PlatformShowMessageBox("T", "Y");
        },
        "where [T] X was expected");
    ::testing::internal::GetCapturedStderr();
    EXPECT_NONFATAL_FAILURE(PlatformDebugOutput("stray"), "Unexpected debugger output \"stray\"");
    EXPECT_NONFATAL_FAILURE(PlatformDebugBreak(), "Unexpected debugger break");
}

// Verification is called inside each block so that its failure is caught there. It must also
// forget what it has reported: a box left over from the first block would add a second failure to
// the next one.
TEST(SinkRecorder, UnmetExpectationsFailTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ZmExpectMessageBox("T", "X");
            ZmVerifyExpectations();
        },
        "Expected message box [T] X was not shown");
    EXPECT_NONFATAL_FAILURE(
        {
            ZmExpectDebugOutput("line");
            ZmVerifyExpectations();
        },
        "Expected debugger output \"line\" was not written");
    EXPECT_NONFATAL_FAILURE(
        {
            ZmExpectDebugBreak();
            ZmVerifyExpectations();
        },
        "Expected debugger break did not happen");
}

// Neither line was announced with ZmExpectDebugOutput; the permission lets them pass, but they are
// still kept for inspection.
TEST(SinkRecorder, AllowedDebuggerOutputIsOnlyRecorded)
{
    ZmAllowDebugOutput();
    PlatformDebugOutput("DLL call: one\n");
    PlatformDebugOutput("DLL call: two\n");
    EXPECT_EQ(ZmDebugOutput().size(), 2u);
}

TEST(SinkRecorder, EachTestStartsWithNothingRecordedAndAFreshRegistryFolder)
{
    // Static so that it survives into the next run when the tests are repeated in one process,
    // where the folder has to differ again.
    static std::string previousFolder;
    EXPECT_TRUE(ZmMessageBoxes().empty());
    EXPECT_TRUE(ZmDebugOutput().empty());
    EXPECT_EQ(ZmDebugBreakCount(), 0);
    EXPECT_TRUE(ZmLaunches().empty());
    EXPECT_EQ(std::string(std::getenv("ZELMORANTMOLVIX_REGISTRY_DIR")), ZmRegistryFolder());
    // rfind with position 0 looks only at the start, so 0 means the folder's path begins with the
    // test root.
    EXPECT_EQ(ZmRegistryFolder().rfind(ZmTestRoot(), 0), 0u);
    EXPECT_NE(ZmRegistryFolder(), previousFolder);
    previousFolder = ZmRegistryFolder();
    // Leaves both a recorded line and the permission behind for the next test to find gone.
    ZmAllowDebugOutput();
    PlatformDebugOutput("left behind");
}

// Relies on running right after the test above: neither its output nor its permission may carry
// over. Run alone, it has no leftovers to check.
TEST(SinkRecorder, EachTestStartsWithNothingRecordedAndAFreshRegistryFolderAgain)
{
    EXPECT_TRUE(ZmDebugOutput().empty());
    EXPECT_NONFATAL_FAILURE(PlatformDebugOutput("not allowed any more"), "Unexpected debugger output");
}

TEST(SinkRecorder, HomeAndTemporaryFolderLieInsideTheTestRoot)
{
    EXPECT_EQ(std::string(std::getenv("HOME")).rfind(ZmTestRoot(), 0), 0u);
    EXPECT_EQ(std::string(std::getenv("TMPDIR")).rfind(ZmTestRoot(), 0), 0u);
}

// The child should end inside PlatformShowMessageBox. If it got past the box, std::exit(255) would
// end it instead of the recorder's own code. The brackets are escaped because the last argument is
// a regular expression matched against the child's standard error.
TEST(SinkRecorderDeathTest, AChildShowingADifferentBoxEndsWithItsOwnCode)
{
    EXPECT_EXIT(
        {
            ZmExpectMessageBox("Fatal Error", "expected");
            PlatformShowMessageBox("Fatal Error", "something else");
            std::exit(255);
        },
        ::testing::ExitedWithCode(kUnexpectedMessageExitCode), "where \\[Fatal Error\\] expected was expected");
    EXPECT_EXIT(
        {
            PlatformShowMessageBox("Fatal Error", "nobody expects it");
            std::exit(255);
        },
        ::testing::ExitedWithCode(kUnexpectedMessageExitCode), "Unexpected message box");
}

TEST(SinkRecorder, MessageBoxPatternMatchesExactlyTheWrittenText)
{
    const std::string title = "FATAL ERROR!";
    // Full of characters that mean something in a regular expression; any left unescaped would
    // keep the pattern from matching this text literally.
    const std::string text = "Class \"C(x)\" [1] {a} a+b*c? ^$ | \\ end.";
    const ::testing::internal::RE pattern(ZmMessageBoxPattern(title.c_str(), text.c_str()));
    EXPECT_TRUE(::testing::internal::RE::PartialMatch("[" + title + "]\n" + text + "\n", pattern));
    // One more character before the line end must not match, so the pattern has to cover the text
    // up to its newline. The next check does the same for a title that lacks its '!'.
    EXPECT_FALSE(::testing::internal::RE::PartialMatch("[" + title + "]\n" + text + "x\n", pattern));
    EXPECT_FALSE(::testing::internal::RE::PartialMatch("[FATAL ERROR]\n" + text + "\n", pattern));
}

} // namespace
