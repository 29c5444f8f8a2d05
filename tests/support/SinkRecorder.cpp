/*
 * Replaces the platform's message box, debugger and launch sinks with functions that record each
 * call and compare it with what the test announced. The ZmExpect functions queue expectations, the
 * sinks take them off in order, and Complain reports a mismatch. A listener resets everything when
 * a test starts and turns leftover expectations into failures when it ends. All of this shares one
 * CRecorder, whose mutex the sinks hold while they match but release before they report.
 */
#include "tests/support/SinkRecorder.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct CRecorder
{
    std::mutex m_Mutex;
    std::deque<CRecordedMessageBox> m_ExpectedBoxes;
    std::deque<std::string> m_ExpectedOutput;
    int m_ExpectedBreaks = 0;
    // Consulted only when no output is queued in m_ExpectedOutput.
    bool m_AllowOutput = false;
    bool m_LaunchResult = true;
    std::vector<CRecordedMessageBox> m_Boxes;
    std::vector<std::string> m_Output;
    int m_Breaks = 0;
    std::vector<std::vector<std::string>> m_Launches;
    std::string m_RegistryFolder;
    std::string m_UnnamedProgramFiles;
    unsigned m_TestNumber = 0;
};

// Built on first use, so it is ready for callers that run during static initialisation.
CRecorder& Recorder()
{
    static CRecorder recorder;
    return recorder;
}

void Complain(const std::string& what)
{
    // A failure recorded in a death test's child would not reach the parent's results, so the
    // child ends with an exit code that the parent can tell from the expected one. _Exit skips
    // destructors and exit handlers.
    if (::testing::internal::InDeathTestChild()) {
        std::fprintf(stderr, "%s\n", what.c_str());
        std::fflush(stderr);
        std::_Exit(kUnexpectedMessageExitCode);
    }
    // With no current test there is nothing to fail, so the message only goes to standard error.
    if (::testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << what;
    else
        std::fprintf(stderr, "outside any test: %s\n", what.c_str());
}

void RecordMessageBox(const char* title, const char* text, void*)
{
    const std::string t = title ? title : "";
    const std::string x = text ? text : "";
    // What the default sink writes, so death tests can match it.
    std::fprintf(stderr, "[%s]\n%s\n", t.c_str(), x.c_str());
    std::fflush(stderr);
    std::string complaint;
    {
        std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
        CRecorder& r = Recorder();
        r.m_Boxes.push_back({t, x});
        if (r.m_ExpectedBoxes.empty()) {
            complaint = "Unexpected message box [" + t + "] " + x;
        } else {
            // Copied because pop_front destroys the element. A mismatch uses up its expectation
            // too: with A and B queued, showing only B fails against A, and B is then reported as
            // unmet at the end.
            const CRecordedMessageBox expected = r.m_ExpectedBoxes.front();
            r.m_ExpectedBoxes.pop_front();
            if (expected.m_Title != t || expected.m_Text != x)
                complaint = "Message box [" + t + "] " + x + "\n  where [" + expected.m_Title + "] " +
                            expected.m_Text + " was expected";
        }
    }
    if (!complaint.empty())
        Complain(complaint);
}

void RecordDebugOutput(const char* text, void*)
{
    const std::string x = text ? text : "";
    std::string complaint;
    {
        std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
        CRecorder& r = Recorder();
        r.m_Output.push_back(x);
        // A queued expectation comes before the allowance: even after ZmAllowDebugOutput, a
        // different text fails while one is waiting.
        if (!r.m_ExpectedOutput.empty()) {
            const std::string expected = r.m_ExpectedOutput.front();
            r.m_ExpectedOutput.pop_front();
            if (expected != x)
                complaint = "Debugger output \"" + x + "\" where \"" + expected + "\" was expected";
        } else if (!r.m_AllowOutput) {
            complaint = "Unexpected debugger output \"" + x + "\"";
        }
    }
    if (!complaint.empty())
        Complain(complaint);
}

void RecordDebugBreak(void*)
{
    bool expected;
    {
        std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
        CRecorder& r = Recorder();
        // Counts expected and unexpected breaks alike.
        ++r.m_Breaks;
        expected = r.m_ExpectedBreaks > 0;
        if (expected)
            --r.m_ExpectedBreaks;
    }
    if (!expected)
        Complain("Unexpected debugger break");
}

bool RecordLaunch(const char* const* argv, void*)
{
    std::vector<std::string> arguments;
    // argv must end with a null pointer. The strings are copied, so the record outlives the
    // caller's array.
    for (const char* const* p = argv; *p; ++p)
        arguments.emplace_back(*p);
    std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
    Recorder().m_Launches.push_back(arguments);
    return Recorder().m_LaunchResult;
}

// Runs before each test and once at installation. Whatever a test can change here, from queues to
// sinks and the clock, has to be put back, or it would leak into the next test.
void ResetForTest()
{
    {
        std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
        CRecorder& r = Recorder();
        r.m_ExpectedBoxes.clear();
        r.m_ExpectedOutput.clear();
        r.m_ExpectedBreaks = 0;
        r.m_AllowOutput = false;
        r.m_LaunchResult = true;
        r.m_Boxes.clear();
        r.m_Output.clear();
        r.m_Breaks = 0;
        r.m_Launches.clear();
        r.m_RegistryFolder = ZmNewTestPath("registry");
        r.m_UnnamedProgramFiles = ZmNewTestPath("unnamed-program-files");
    }
    // The last argument overwrites the previous test's value; programs started with this
    // environment see the same folders.
    setenv("ZELMORANTMOLVIX_REGISTRY_DIR", Recorder().m_RegistryFolder.c_str(), 1);
    setenv("ZELMORANTMOLVIX_PROGRAM_FILES_DIR", Recorder().m_UnnamedProgramFiles.c_str(), 1);
    // Set again each time, so a sink that a test replaced does not stay in place for the next one.
    SetMessageBoxSink(RecordMessageBox, nullptr);
    SetDebugOutputSink(RecordDebugOutput, nullptr);
    SetDebugBreakSink(RecordDebugBreak, nullptr);
    SetLaunchSink(RecordLaunch, nullptr);
    UnpinPlatformClock();
}

class CSinkListener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { ResetForTest(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // End events reach listeners in reverse order, so this appended listener adds its failures
        // before the default printer reports the test's result.
        ZmVerifyExpectations();
        const std::string& unnamed = Recorder().m_UnnamedProgramFiles;
        std::error_code error;
        // The error_code overload returns false on an error in place of throwing out of the
        // listener.
        if (std::filesystem::exists(unnamed, error)) {
            ADD_FAILURE() << "a session of the test named no shared install folder and wrote the machine's: "
                          << unnamed << " (set the registry's ProgramFilesDir)";
            std::filesystem::remove_all(unnamed, error);
        }
    }
};

} // namespace

void ZmExpectMessageBox(const char* title, const char* text)
{
    // Null becomes empty text here as in RecordMessageBox, so a null and an empty argument match
    // each other.
    std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
    Recorder().m_ExpectedBoxes.push_back({title ? title : "", text ? text : ""});
}

void ZmExpectDebugOutput(const char* text)
{
    std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
    Recorder().m_ExpectedOutput.emplace_back(text ? text : "");
}

void ZmExpectDebugBreak()
{
    std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
    // Breaks carry no text, so they are counted: two expected breaks need two calls.
    ++Recorder().m_ExpectedBreaks;
}

void ZmAllowDebugOutput()
{
    std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
    Recorder().m_AllowOutput = true;
}

// Gathers the messages under the lock and reports them after it. The queues are emptied, so a test
// may call this midway and the call at its end does not repeat the failures.
void ZmVerifyExpectations()
{
    std::vector<std::string> unmet;
    {
        std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
        CRecorder& r = Recorder();
        for (const CRecordedMessageBox& box : r.m_ExpectedBoxes)
            unmet.push_back("Expected message box [" + box.m_Title + "] " + box.m_Text + " was not shown");
        for (const std::string& text : r.m_ExpectedOutput)
            unmet.push_back("Expected debugger output \"" + text + "\" was not written");
        // Gives one message however many breaks are outstanding.
        if (r.m_ExpectedBreaks > 0)
            unmet.push_back("Expected debugger break did not happen");
        r.m_ExpectedBoxes.clear();
        r.m_ExpectedOutput.clear();
        r.m_ExpectedBreaks = 0;
    }
    for (const std::string& what : unmet)
        ADD_FAILURE() << what;
}

// This getter and those for output and launches return references to the live vectors, which grow
// with later calls and are cleared by the next reset; copy them to keep a snapshot.
const std::vector<CRecordedMessageBox>& ZmMessageBoxes() { return Recorder().m_Boxes; }

const std::vector<std::string>& ZmDebugOutput() { return Recorder().m_Output; }

int ZmDebugBreakCount() { return Recorder().m_Breaks; }

const std::vector<std::vector<std::string>>& ZmLaunches() { return Recorder().m_Launches; }

void ZmSetLaunchResult(bool started)
{
    std::lock_guard<std::mutex> hold(Recorder().m_Mutex);
    // Holds until the next ResetForTest sets it back to true.
    Recorder().m_LaunchResult = started;
}

std::string ZmRegistryFolder() { return Recorder().m_RegistryFolder; }

std::string ZmUnnamedProgramFilesFolder() { return Recorder().m_UnnamedProgramFiles; }

std::string ZmMessageBoxPattern(const char* title, const char* text)
{
    // POSIX extended expressions; every other byte stands for itself.
    const std::string special = "\\^$.|?*+()[]{}";
    std::string pattern;
    // The brackets around the title pass through the same escaping as the arguments. Title "A.b"
    // with text "c?" gives \[A\.b\], a line break, c\? and a line break.
    for (const char* p : {"[", title ? title : "", "]\n", text ? text : "", "\n"}) {
        for (; *p; ++p) {
            if (special.find(*p) != std::string::npos)
                pattern += '\\';
            pattern += *p;
        }
    }
    return pattern;
}

void ZmInstallSinkRecorder()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new CSinkListener);
    // Effects outside any test (static objects, environments) are recorded too.
    ResetForTest();
}

namespace {

// The exception leaves through the code that showed the box, so nothing is recorded and no
// expectation is used up.
void ThrowMessageBox(const char*, const char*, void*) { throw CMessageBoxThrown(); }

} // namespace

CThrowingMessageBoxes::CThrowingMessageBoxes() { SetMessageBoxSink(ThrowMessageBox, nullptr); }

// Puts back the recording sink by name, not whichever sink was set before.
CThrowingMessageBoxes::~CThrowingMessageBoxes() { SetMessageBoxSink(RecordMessageBox, nullptr); }
