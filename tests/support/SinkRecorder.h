#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every test program records what would leave the process: message boxes, debugger
// output and breaks, and launched programs (nothing is really launched). A message
// box or debugger output that the running test did not expect fails it, and so does
// an expectation still unmet when the test ends. The recorder is reset and the
// registry folder (ZELMORANTMOLVIX_REGISTRY_DIR) replaced by a fresh, not yet created
// one before each test.
//
// A test's sessions name their shared install folder (the registry's ProgramFilesDir);
// the machine's own (/opt/ZelmorantMolvix) is never touched. The program-files folder
// for a session that names none (ZELMORANTMOLVIX_PROGRAM_FILES_DIR) is a fresh path of
// the test root that must stay absent: a test whose sessions, in its process or in
// the programs it runs, create it fails.
//
// In a death test's child an unexpected or different message box ends the child at
// once with kUnexpectedMessageExitCode, so the death test fails.

constexpr int kUnexpectedMessageExitCode = 86;

struct CRecordedMessageBox
{
    std::string m_Title;
    std::string m_Text;
};

// The next message box must have exactly this title and text; several expectations
// are met in the order given.
void ZmExpectMessageBox(const char* title, const char* text);
// The next debugger output must be exactly this text.
void ZmExpectDebugOutput(const char* text);
void ZmExpectDebugBreak();
// Debugger output of the running test is recorded without failing it.
void ZmAllowDebugOutput();
// Fails the running test for each unmet expectation, then forgets them all (the end
// of every test does this).
void ZmVerifyExpectations();

// What the running test caused.
const std::vector<CRecordedMessageBox>& ZmMessageBoxes();
const std::vector<std::string>& ZmDebugOutput();
int ZmDebugBreakCount();
const std::vector<std::vector<std::string>>& ZmLaunches();
// What the recording launcher answers (true, "started", until set otherwise).
void ZmSetLaunchResult(bool started);

// The registry folder of the running test.
std::string ZmRegistryFolder();
// The program-files folder that stands for the machine's in the running test.
std::string ZmUnnamedProgramFilesFolder();

// A regular expression for what the message-box sinks write to standard error:
// "[title]", a line break, the text, a line break.
std::string ZmMessageBoxPattern(const char* title, const char* text);

// A fatal report in a death test: the child must show exactly this box and end with
// exit code -1.
#define ZM_EXPECT_FATAL_REPORT(statement, title, text) EXPECT_EXIT({ ZmExpectMessageBox(title, text); statement; }, ::testing::ExitedWithCode(255), ZmMessageBoxPattern(title, text))

// While it lives, a message box throws in place of being recorded, as the fuzz targets
// end an input at a fatal report; what the statement built must be freed on the way.
struct CMessageBoxThrown
{
};
class CThrowingMessageBoxes
{
public:
    CThrowingMessageBoxes();
    ~CThrowingMessageBoxes();
    CThrowingMessageBoxes(const CThrowingMessageBoxes&) = delete;
    CThrowingMessageBoxes& operator=(const CThrowingMessageBoxes&) = delete;
};

// Installs the recorder as a test event listener; the test main calls it once.
void ZmInstallSinkRecorder();
