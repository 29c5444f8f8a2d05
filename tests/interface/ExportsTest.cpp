/*
 * Checks the library's exported functions from outside. Most tests build a temporary install, put
 * registry values and files in place, run a probe program with a list of command words, and
 * compare its exit status, printed output, debug output and error output with exact text. The
 * command words are carried out in order within one process, so a list such as init, lasterror,
 * shutdown also tests the state that one call leaves for the next. The remaining tests list the
 * library's symbols with nm, follow the probe's system calls, or run the sample host program
 * instead of the probe. The tables hold one row per case and feed a shared test body, which builds
 * the expected text from the row's fields.
 */
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/support/SignedRelease.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Used for both the user's and the machine's registry values. Settings for one application sit in
// a subkey named after its id, as in the channel archive test with 1001.
constexpr char kProductKey[] = "SOFTWARE\\ZelmorantMolvix";
// The answer expected whenever no failure is remembered: before any initialisation, after a
// successful one, and after a menu session call, even one that failed itself. Like the other texts
// here it is compared character for character, so its wording has to change together with the
// library's.
constexpr char kNoErrorText[] = "Extended error information is not available for the last error.";
constexpr char kBadLibVersionText[] = "Your application is using an old version of the ZelmorantMolvix.lib file. "
                                      "Please contact Zelmorant to obtain the latest version of the SDK.";
constexpr char kForcedErrorText[] =
    "This was a forced ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL runtime error for test purposes.";
constexpr char kNotWritableText[] = "A test to see if we could write a file the the 'ZelmorantMolvix' folder "
                                    "failed. Maybe the application is being run from a CD or some other read only "
                                    "media.";

// A game that initialises cleanly: no debug build, the current library version.
const std::vector<std::string> kInit = {"init", "1001", "Bubble Harbour", "3", "9.95", "0", "6"};

// The message carries the public ZM_ name, not the zmdll_ name of the exported symbol that the
// trace lines show. MustCall("ZM_ShutDown") therefore yields the debug line for "ZM_ShutDown: Must
// call ZM_Initialize before calling this function."
std::string MustCall(const char* function)
{
    return UsageLine(std::string(function) + ": Must call ZM_Initialize before calling this function.");
}

// ---------------------------------------------------------------------------
// The symbol table

TEST(ExportedSymbols, TheLibraryShowsExactlyTheSixteenFunctions)
{
    CTestTempFolder folder;
    const std::string listing = folder.File("nm.txt");
    // The -D option reads the dynamic symbol table, which is what a program loading the library
    // can bind to, and --defined-only drops the symbols the library itself imports.
    std::vector<std::string> argv = {"nm", "-D", "--defined-only", ZM_LIBRARY_PATH};
    std::vector<char*> args;
    // The spawn call takes an array of non-const char pointers. These point into the strings of
    // argv, so argv must stay alive and unchanged until the process has been started.
    for (std::string& arg : argv)
        args.push_back(arg.data());
    // The argument array has no length of its own; a null pointer marks its end.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is standard output, so the child writes its listing straight into the file and
    // no pipe has to be drained while waiting.
    posix_spawn_file_actions_addopen(&actions, 1, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "nm", &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Stops here if nm failed, so that a tool problem is not reported as a list of missing
    // symbols.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::vector<std::string> names;
    std::istringstream lines(ZmReadFile(listing));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A line such as "0000000000001a20 T zmdll_ShutDown" splits into address, type and name. A
        // line with fewer than three fields is passed over.
        if (fields >> address >> type >> name) {
            // T marks a global symbol in the code section. An exported variable or a weak symbol
            // has another letter and fails here, and its name still goes into the comparison
            // below.
            EXPECT_EQ(type, "T") << name;
            names.push_back(name);
        }
    }
    // The expected list is in plain byte order, which need not be the order nm prints in. A new
    // export has to be inserted at its sorted place.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {
        "zmdll_DrawNextFrameIntoBuffer", "zmdll_EnterMenuSession",     "zmdll_GetDLLVersionAsInt",
        "zmdll_GetDLLVersionAsString",   "zmdll_GetLastErrorInformation", "zmdll_GetNumberOfRectsToUpdate",
        "zmdll_GetUpdateRect",           "zmdll_GetValueAsFloat",      "zmdll_GetValueAsInt",
        "zmdll_GetValueAsString",        "zmdll_HandleWindowsMessage", "zmdll_Initialize",
        "zmdll_IsASystemUpdateRequired", "zmdll_IsTheMenuSessionComplete", "zmdll_SetPalette",
        "zmdll_ShutDown"};
    EXPECT_EQ(names, expected);
}

// ---------------------------------------------------------------------------
// Calls that need no initialisation

TEST(Exports, VersionAndUpdateQueriesAnswerBeforeInitialisationWithoutAUsageError)
{
    CTestInstall install;
    // There is no init among the commands. The empty debug output shows that these three queries
    // are exempt from the rule that ZM_Initialize must come first.
    const CProcessRun run = install.RunProbe({"version", "versionint", "update"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, "version=Zelmorant Molvix DLL Version 1.0 Build 3\nversionint=3\nupdate=0\n");
    EXPECT_EQ(run.m_DebugOutput, "");
    EXPECT_EQ(run.m_Errors, "");
}

// ---------------------------------------------------------------------------
// Debug modes

struct CDebugModeCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters and digits.
    const char* m_Name;
    std::optional<uint32_t> m_Registry; // the "DebugMode" value, when there is one
    // Kept as text because it is passed on as a command word and also pasted into the expected
    // trace line.
    const char* m_BuiltWithDebug;
    // The printed result of the initialisation. The value "5" also makes the test expect the
    // forced error text instead of the text for no error.
    const char* m_InitCode;
    bool m_BuiltWithDebugError; // "Application was built with debug mode ON."
    // Matters only together with m_BuiltWithDebugError: a row with boxes but no usage error still
    // expects empty error output, since there is nothing to show.
    bool m_Boxes;               // usage errors shown in boxes
    bool m_Traced;
};

class DebugModes : public ::testing::TestWithParam<CDebugModeCase>
{
};

TEST_P(DebugModes, DecideBoxesTracesAndTheForcedFailure)
{
    const CDebugModeCase& c = GetParam();
    CTestInstall install;
    // A row without a value leaves the registry entry absent, which is a different case from an
    // entry holding 0.
    if (c.m_Registry)
        SetUserDword(kProductKey, "DebugMode", *c.m_Registry);
    // The two calls after init give mode 4 something to trace and show what the last error is
    // after each kind of start.
    const CProcessRun run = install.RunProbe({"init", "1001", "Bubble", "3", "9.95", c.m_BuiltWithDebug, "6",
                                              "lasterror", "shutdown"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    const bool forced = std::string(c.m_InitCode) == "5";
    EXPECT_EQ(run.m_Output, std::string("init=") + c.m_InitCode + "\nlasterror=" +
                                (forced ? kForcedErrorText : kNoErrorText) + "\nshutdown\n");

    std::string debug;
    std::string boxes;
    // In the table this error goes with a debug build and a registry value of 1 or 4. With the
    // value absent or 0, the debug build switches to mode 1 without a complaint.
    if (c.m_BuiltWithDebugError) {
        debug += UsageLine("Application was built with debug mode ON.");
        boxes += BoxText("Error In ZelmorantMolvix API Usage", "Application was built with debug mode ON.");
    }
    if (c.m_Traced) {
        // The usage error comes first because it is raised during initialisation, before the
        // finishing line. That first initialisation has no starting line, while the later calls
        // have both. The price 9.95 appears as 9.950000 because the trace prints six decimals.
        debug = debug + "DLL call: zmdll_Initialize - finished. Parameters were: 1001, Bubble, 3, 9.950000, " +
                c.m_BuiltWithDebug + ", 6\n" + "DLL call: zmdll_GetLastErrorInformation\n" +
                "DLL call: zmdll_GetLastErrorInformation - finished.\n" + "DLL call: zmdll_ShutDown\n" +
                "DLL call: zmdll_ShutDown - finished.\n";
    }
    EXPECT_EQ(run.m_DebugOutput, debug);
    // Boxes are looked for in the probe's error output. In a row where boxes are off, that output
    // must be empty even if the debug output holds a usage error.
    EXPECT_EQ(run.m_Errors, c.m_Boxes ? boxes : "");
}

// Modes are told apart by what a later call shows: a box for any mode but 0, trace
// lines for mode 4 and the forced failure for mode 2.
INSTANTIATE_TEST_SUITE_P(
    Table, DebugModes,
    ::testing::Values(CDebugModeCase{"AbsentAndReleaseBuildIsMode0", std::nullopt, "0", "0", false, false, false},
                      CDebugModeCase{"AbsentAndDebugBuildIsMode1", std::nullopt, "1", "0", false, true, false},
                      CDebugModeCase{"ZeroAndDebugBuildIsMode1", 0u, "1", "0", false, true, false},
                      CDebugModeCase{"ZeroAndReleaseBuildIsMode0", 0u, "0", "0", false, false, false},
                      CDebugModeCase{"TwoFailsInitialisation", 2u, "0", "5", false, true, false},
                      CDebugModeCase{"FourTracesEveryCall", 4u, "0", "0", false, true, true},
                      CDebugModeCase{"FourWithADebugBuildReportsIt", 4u, "1", "0", true, true, true},
                      CDebugModeCase{"OneWithADebugBuildReportsIt", 1u, "1", "0", true, true, false}),
    [](const ::testing::TestParamInfo<CDebugModeCase>& info) { return std::string(info.param.m_Name); });

// A plain TEST may share its name with the parameterised fixture, because the table's tests run
// under the suite name Table/DebugModes.
TEST(DebugModes, TheMachinesValueWinsOverTheUsers)
{
    CTestInstall install;
    // The two values have opposite effects: 0 traces nothing and 4 traces the calls, so trace
    // lines can only come from the machine's value.
    SetUserDword(kProductKey, "DebugMode", 0);
    SetMachineDword(kProductKey, "DebugMode", 4);
    const CProcessRun run = install.RunProbe(Concat({kInit, {"versionint"}}));
    EXPECT_EQ(run.m_DebugOutput,
              "DLL call: zmdll_Initialize - finished. Parameters were: 1001, Bubble Harbour, 3, 9.950000, 0, 6\n"
              "DLL call: zmdll_GetDLLVersionAsInt\n"
              "DLL call: zmdll_GetDLLVersionAsInt - finished.\n");
}

TEST(Tracing, EveryExportTracesItsArgumentsAndItsEnd)
{
    CTestInstall install;
    install.AddSampleData();
    SetUserDword(kProductKey, "DebugMode", 4);
    // The initialisation is run twice on purpose. The first leaves only its finishing line, and
    // the second, with mode 4 already in force, also shows the starting line with its arguments.
    const CProcessRun run = install.RunProbe(Concat(
        {kInit, kInit, {"enter", "0", "800", "600", "complete", "rects", "int", "Volume", "7", "float", "Speed", "2.5",
                        "string", "Title", "none", "update", "versionint", "version", "lasterror", "shutdown"}}));
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    const std::string initFinished =
        "DLL call: zmdll_Initialize - finished. Parameters were: 1001, Bubble Harbour, 3, 9.950000, 0, 6\n";
    // The order of the lines is part of the check. The usage error about ZM_DRAW_TYPE_MINIMAL lies
    // between the two shutdown lines because the session was entered and nothing was ever drawn in
    // it. The default 2.5 is traced as 2.500000.
    EXPECT_EQ(run.m_DebugOutput,
              initFinished + "DLL call: zmdll_Initialize : 1001, Bubble Harbour, 3, 9.950000, 0, 6\n" + initFinished +
                  "DLL call: zmdll_EnterMenuSession : 0, 800, 600\n"
                  "DLL call: zmdll_EnterMenuSession - finished.\n"
                  "DLL call: zmdll_IsTheMenuSessionComplete\n"
                  "DLL call: zmdll_IsTheMenuSessionComplete - finished.\n"
                  "DLL call: zmdll_GetNumberOfRectsToUpdate\n"
                  "DLL call: zmdll_GetNumberOfRectsToUpdate - finished.\n"
                  "DLL call: zmdll_GetValueAsInt : Volume, 7\n"
                  "DLL call: zmdll_GetValueAsInt - finished.\n"
                  "DLL call: zmdll_GetValueAsFloat : Speed, 2.500000\n"
                  "DLL call: zmdll_GetValueAsFloat - finished.\n"
                  "DLL call: zmdll_GetValueAsString : Title, none\n"
                  "DLL call: zmdll_GetValueAsString - finished.\n"
                  "DLL call: zmdll_IsASystemUpdateRequired\n"
                  "DLL call: zmdll_IsASystemUpdateRequired - finished.\n"
                  "DLL call: zmdll_GetDLLVersionAsInt\n"
                  "DLL call: zmdll_GetDLLVersionAsInt - finished.\n"
                  "DLL call: zmdll_GetDLLVersionAsString\n"
                  "DLL call: zmdll_GetDLLVersionAsString - finished.\n"
                  "DLL call: zmdll_GetLastErrorInformation\n"
                  "DLL call: zmdll_GetLastErrorInformation - finished.\n"
                  "DLL call: zmdll_ShutDown\n"
                  "Error In ZelmorantMolvix API Usage: ZM_ShutDown: We detected that ZM_DrawNextFrameIntoBuffer "
                  "was never called with 'DrawType' set to 'ZM_DRAW_TYPE_MINIMAL'. We recommended that the update "
                  "rect system is used to ensure fast GUI response.\n"
                  "DLL call: zmdll_ShutDown - finished.\n");
}

TEST(Tracing, AddressesAndMessageWordsAreHexadecimal)
{
    CTestInstall install;
    SetUserDword(kProductKey, "DebugMode", 4);
    // The second message word is given as 0x20003 and must come back padded to eight digits, as
    // 0x00020003, while the message number 512 stays decimal.
    const CProcessRun run =
        install.RunProbe(Concat({kInit, {"message", "512", "1", "0x20003", "palette", "draw-null", "2", "1",
                                         "rect", "0"}}));
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    const std::string& d = run.m_DebugOutput;
    // The first argument is an address that differs between runs, so a pattern of 8 to 16
    // hexadecimal digits stands in for it. Such a repeat count needs the full regular expressions
    // that the test library uses on POSIX systems.
    EXPECT_TRUE(::testing::internal::RE::PartialMatch(
        d, "DLL call: zmdll_HandleWindowsMessage : 0x[0-9a-f]{8,16}, 512, 0x00000001, 0x00020003\n"
           "DLL call: zmdll_HandleWindowsMessage - finished.\n"))
        << d;
    EXPECT_TRUE(::testing::internal::RE::PartialMatch(d, "DLL call: zmdll_SetPalette : 0x[0-9a-f]{8,16}\n")) << d;
    // A null buffer has a fixed form, eight zeros, so plain text search is enough. The call is
    // traced with its arguments although no menu session was entered.
    EXPECT_NE(d.find("DLL call: zmdll_DrawNextFrameIntoBuffer : 0x00000000, 256, 2, 1, 1, 0\n"), std::string::npos)
        << d;
    // A call that is refused for want of a session still leaves its starting line.
    EXPECT_NE(d.find("DLL call: zmdll_GetUpdateRect : 0\n"), std::string::npos) << d;
}

TEST(Tracing, NullTextsAreTracedAsNull)
{
    CTestInstall install;
    SetUserDword(kProductKey, "DebugMode", 4);
    // The word <null> makes the probe pass a null pointer instead of text. The application name,
    // the value's name and its default are all null here.
    const CProcessRun run = install.RunProbe({"init", "1001", "<null>", "3", "1", "0", "6", "string", "<null>",
                                              "<null>"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_NE(run.m_DebugOutput.find("Parameters were: 1001, (null), 3, 1.000000, 0, 6\n"), std::string::npos);
    EXPECT_NE(run.m_DebugOutput.find("DLL call: zmdll_GetValueAsString : (null), (null)\n"), std::string::npos);
    // Null texts do not stop the calls: the initialisation succeeds, and a null default is
    // answered with an empty string.
    EXPECT_EQ(run.m_Output, "init=0\nstring=[]\n");
}

// ---------------------------------------------------------------------------
// Initialisation results and the last error

TEST(Initialisation, AnOldLibVersionIsRefusedWithABoxAndLeavesTheLibraryUninitialised)
{
    CTestInstall install;
    // The last word of init is the library version; 5 is one below the lowest that passes.
    const CProcessRun run = install.RunProbe({"init", "1001", "Bubble", "3", "9.95", "0", "5", "lasterror",
                                              "shutdown"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    // The text of the failure can be read although the library is not initialised, and even though
    // that call is itself reported as a usage error below.
    EXPECT_EQ(run.m_Output, std::string("init=5\nlasterror=") + kBadLibVersionText + "\nshutdown\n");
    // The box shows in debug mode 0 as well.
    EXPECT_EQ(run.m_Errors, BoxText("Bad Lib Version", kBadLibVersionText));
    // These two messages are the proof that the refused start left the library uninitialised. The
    // version problem itself goes to the box and the last error, not to the debug output.
    EXPECT_EQ(run.m_DebugOutput, MustCall("ZM_GetLastErrorInformation") + MustCall("ZM_ShutDown"));
}

// The lower bound from the accepted side: 6 passes without a box or a debug line, where 5 is
// refused.
TEST(Initialisation, LibVersionSixPasses)
{
    CTestInstall install;
    const CProcessRun run = install.RunProbe({"init", "1001", "Bubble", "3", "9.95", "0", "6", "lasterror"});
    EXPECT_EQ(run.m_Output, std::string("init=0\nlasterror=") + kNoErrorText + "\n");
    EXPECT_EQ(run.m_Errors, "");
    EXPECT_EQ(run.m_DebugOutput, "");
}

TEST(Initialisation, AFolderThatCannotBeWrittenGivesCode6)
{
    CTestInstall install;
    // Even root cannot put a file where a folder of that name stands.
    fs::create_directory(install.Game("TestDestinationReadibility.txt"));
    // The blocked name is the one the write test gives its file. The later calls show that the
    // reason can be read after this failure and that shutting down still returns.
    const CProcessRun run = install.RunProbe(Concat({kInit, {"lasterror", "shutdown"}}));
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, std::string("init=6\nlasterror=") + kNotWritableText + "\nshutdown\n");
    // The write test ran in the library's folder, not in the game's own.
    EXPECT_TRUE(fs::is_empty(install.Host()));
}

TEST(Initialisation, AReadOnlyLibraryFolderGivesCode6)
{
    // Permission bits do not bind root, so the folder would stay writable and the initialisation
    // would succeed.
    if (geteuid() == 0)
        GTEST_SKIP() << "the owner's write bit does not stop root";
    CTestInstall install;
    fs::permissions(install.Game(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const CProcessRun run = install.RunProbe(Concat({kInit, {"lasterror"}}));
    // Given back right after the run and before any check, because a folder without this bit does
    // not let its owner delete what is inside.
    fs::permissions(install.Game(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(run.m_Output, std::string("init=6\nlasterror=") + kNotWritableText + "\n");
}

TEST(Initialisation, TheWriteTestLeavesNoFileBehind)
{
    CTestInstall install;
    const CProcessRun run = install.RunProbe(kInit);
    EXPECT_EQ(run.m_Output, "init=0\n");
    // Looks in the library's folder, where the write test takes place. The line after it makes
    // sure that nothing was left in the folder the probe ran from either.
    EXPECT_FALSE(fs::exists(install.Game("TestDestinationReadibility.txt")));
    EXPECT_TRUE(fs::is_empty(install.Host()));
}

// The write test still proves the folder writable (a file made, written, given its
// name and removed), but nothing of it is synced: a file removed at once need not
// survive a power loss, and each sync made every start wait for the disk.
TEST(Initialisation, TheWriteTestIsMadeAndRemovedWithoutASync)
{
    CTestInstall install;
    CTestTempFolder logs;
    // Lists the variants of each call, since the C library may use any of them for the same
    // operation: three for renaming, two for removing and two for syncing.
    const char* const calls = "openat,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat";
    // An empty result means that tracing was not possible, which skips the test rather than
    // failing it.
    const std::vector<std::string> lines = TraceProbe(install, kInit, logs.File("trace.txt"), calls);
    if (lines.empty())
        GTEST_SKIP() << "strace cannot trace the probe here";
    // The three flags follow the file through its life: created under a temporary name, renamed,
    // removed. Syncs are counted only between the first and the last step, so one made for another
    // file outside that window does not matter.
    bool made = false;
    bool named = false;
    bool removed = false;
    int syncs = 0;
    for (const std::string& line : lines) {
        if (removed)
            break;
        // Until the creating call is seen, lines are only searched for it. The file starts under a
        // hidden name that continues after .txt with .zm, which tells it from the final name.
        if (!made) {
            made = line.find("openat(") != std::string::npos && line.find("O_CREAT") != std::string::npos &&
                   line.find(".TestDestinationReadibility.txt.zm") != std::string::npos;
            continue;
        }
        // The closing quote in the search text matters. The temporary name goes on after .txt, so
        // only a rename that mentions the final name matches.
        named = named || (line.find("rename") != std::string::npos &&
                          line.find("TestDestinationReadibility.txt\"") != std::string::npos);
        // There is no closing quote here, so removing the temporary file would also end the
        // window. In that case named stays false and the check after the loop fails.
        removed = line.find("unlink") != std::string::npos &&
                  line.find("TestDestinationReadibility.txt") != std::string::npos;
        // The text "sync(" is found in both fsync( and fdatasync(, and the comparison adds 1 or 0.
        syncs += line.find("sync(") != std::string::npos;
    }
    // Without this check the sync count would be 0, and look like a success, in a trace where the
    // write test was never found.
    EXPECT_TRUE(made && named && removed) << "the write test's steps";
    EXPECT_EQ(syncs, 0) << "syncs between the write test's creation and its removal";
}

TEST(LastError, IsSetByAFailedInitialisationAndClearedByTheNextInitialiseOrSession)
{
    CTestInstall install;
    SetUserDword(kProductKey, "DebugMode", 2);
    // Nothing in these arguments is wrong; the start fails with 5 because of the registry value 2,
    // which stays in force for the whole run.
    const std::vector<std::string> forced = {"init", "1001", "Bubble", "3", "9.95", "0", "6"};
    const CProcessRun run =
        install.RunProbe(Concat({{"lasterror"}, forced, {"lasterror", "enter", "0", "640", "480", "lasterror"},
                                 forced, {"lasterror", "init", "1001", "Bubble", "3", "9.95", "0", "4", "lasterror"}}));
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    // Step by step: no error at first, the forced text after the failed start, no error again
    // after enter although enter returned 5, then the forced text once more. The last start uses
    // library version 4 and gives the version text instead, so the version is checked before the
    // forced failure applies.
    EXPECT_EQ(run.m_Output, std::string("lasterror=") + kNoErrorText + "\ninit=5\nlasterror=" + kForcedErrorText +
                                "\nenter=5\nlasterror=" + kNoErrorText + "\ninit=5\nlasterror=" + kForcedErrorText +
                                "\ninit=5\nlasterror=" + kBadLibVersionText + "\n");
}

TEST(LastError, ASuccessfulInitialisationClearsAnEarlierFailure)
{
    CTestInstall install;
    // The first failure comes from the library version argument and not from the registry, so the
    // second start in the same process can succeed.
    const CProcessRun run = install.RunProbe(
        Concat({{"init", "1001", "Bubble", "3", "9.95", "0", "5", "lasterror"}, kInit, {"lasterror"}}));
    EXPECT_EQ(run.m_Output, std::string("init=5\nlasterror=") + kBadLibVersionText + "\ninit=0\nlasterror=" +
                                kNoErrorText + "\n");
}

TEST(Initialisation, ASecondInitialiseInTheSameProcessGoesOn)
{
    CTestInstall install;
    // Covers two ways to start again: after a shutdown, and directly on top of a running
    // initialisation. Neither may cause a usage error or a box.
    const CProcessRun run = install.RunProbe(Concat({kInit, {"shutdown"}, kInit, kInit, {"shutdown"}}));
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, "init=0\nshutdown\ninit=0\ninit=0\nshutdown\n");
    EXPECT_EQ(run.m_DebugOutput, "");
    EXPECT_EQ(run.m_Errors, "");
}

TEST(Initialisation, ANullApplicationNameIsAUsageErrorAndTheCallGoesOn)
{
    CTestInstall install;
    const CProcessRun run = install.RunProbe({"init", "1001", "<null>", "3", "9.95", "0", "6"});
    // A null name is reported but does not count as a failure, so the result is still 0.
    EXPECT_EQ(run.m_Output, "init=0\n");
    EXPECT_EQ(run.m_DebugOutput,
              UsageLine("ZM_Initialize: 'ApplicationName' parameter must contain the application name."));
}

// ---------------------------------------------------------------------------
// The current folder

TEST(CurrentFolder, IsTheGamesAgainAfterEveryExport)
{
    CTestInstall install;
    install.AddSampleData();
    // The calls are made once before initialisation and again after it, with failing ones among
    // them: a null palette, a session of size 0 by 0, a null draw buffer and a rectangle index of
    // 5. The early return paths are thus covered as well as the normal ones.
    const CProcessRun run = install.RunProbe(Concat(
        {{"cwd", "version", "versionint", "update", "lasterror", "string", "A", "b", "int", "A", "1", "float", "A",
          "1", "palette", "message", "16", "0", "0", "rects", "rect", "0", "complete", "draw", "2", "1", "enter",
          "1", "640", "480", "shutdown"},
         kInit,
         {"string", "A", "b", "int", "A", "1", "float", "A", "1", "palette", "palette-null", "message", "512", "0",
          "0", "enter", "0", "640", "480", "enter", "1", "0", "0", "complete", "draw", "2", "1", "draw-null", "9",
          "9", "rects", "rect", "5", "lasterror", "shutdown", "cwd"}}));
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    // Searches the whole output for the probe's notice of a changed folder, so one notice after
    // any call fails the test.
    EXPECT_EQ(run.m_Output.find("folder changed"), std::string::npos) << run.m_Output;
    // The path is made canonical because the current folder is reported with symbolic links
    // resolved, and the temporary folder may be reached through one.
    const std::string cwdLine = "cwd=" + fs::canonical(install.Host()).string() + "\n";
    EXPECT_EQ(run.m_Output.substr(0, cwdLine.size()), cwdLine);
    EXPECT_EQ(run.m_Output.substr(run.m_Output.size() - cwdLine.size()), cwdLine);
}

// ---------------------------------------------------------------------------
// Usage errors

struct CUsageCase
{
    const char* m_Name;
    // Command names and their arguments form one flat list. An empty string counts as an argument,
    // and <null> stands for a null pointer.
    std::vector<std::string> m_Commands; // after a clean initialisation when m_Initialise
    bool m_Initialise;
    // What is printed after the line of the initialisation; the test puts "init=0" in front when
    // m_Initialise is set.
    const char* m_Output;
    // The bare messages in the order they are reported; the test wraps each with UsageLine. An
    // empty list demands that the calls stay silent.
    std::vector<std::string> m_UsageErrors;
};

class UsageErrors : public ::testing::TestWithParam<CUsageCase>
{
};

TEST_P(UsageErrors, AreReportedAndTheCallAnswersSafely)
{
    const CUsageCase& c = GetParam();
    CTestInstall install;
    const CProcessRun run = install.RunProbe(c.m_Initialise ? Concat({kInit, c.m_Commands}) : c.m_Commands);
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, std::string(c.m_Initialise ? "init=0\n" : "") + c.m_Output);
    std::string expected;
    for (const std::string& message : c.m_UsageErrors)
        expected += UsageLine(message);
    EXPECT_EQ(run.m_DebugOutput, expected);
    // These installs have no DebugMode value and no debug build, which is mode 0, so the errors
    // reach the debug output without a box.
    EXPECT_EQ(run.m_Errors, "");
}

const char kEnterBeforeInit[] = "ZM_EnterMenuSession: Must call ZM_Initialize before calling this function.";

// Several rows depend on order. EnterWithNoSize expects all three bad parameters to be reported,
// not just the first. In RectsWithoutASession the first rect gives two errors; after rects has
// answered 0, the same call gives only the index error. In ShutDownTwice only the second call
// complains, because the first ended the initialised state. TheLastStringMayBeTheNextDefault
// passes a returned string back in as the next default and expects its text to survive.
INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    ::testing::Values(
        CUsageCase{"ShutDownBeforeInitialise", {"shutdown"}, false, "shutdown\n",
                   {"ZM_ShutDown: Must call ZM_Initialize before calling this function."}},
        CUsageCase{"ShutDownTwice", {"shutdown", "shutdown"}, true, "shutdown\nshutdown\n",
                   {"ZM_ShutDown: Must call ZM_Initialize before calling this function."}},
        CUsageCase{"EnterBeforeInitialise", {"enter", "1", "800", "600", "complete"}, false, "enter=5\ncomplete=1\n",
                   {kEnterBeforeInit,
                    "ZM_IsTheMenuSessionComplete: Must call ZM_Initialize before calling this function."}},
        CUsageCase{"EnterWithNoSize",
                   {"enter", "3", "0", "-1"},
                   true,
                   "enter=5\n",
                   {"ZM_EnterMenuSession: Invalid 'MenuType' parameter.",
                    "ZM_EnterMenuSession: Invalid 'MenuWidthInPixels' parameter.",
                    "ZM_EnterMenuSession: Invalid 'MenuHeightInPixels' parameter."}},
        CUsageCase{"DrawWithoutASession",
                   {"draw-null", "5", "2"},
                   true,
                   "draw\n",
                   {"ZM_DrawNextFrameIntoBuffer: Invalid 'pDestinationBuffer' parameter.",
                    "ZM_DrawNextFrameIntoBuffer: Invalid 'BufferMode' parameter.",
                    "ZM_DrawNextFrameIntoBuffer: Invalid 'DrawType' parameter.",
                    "ZM_DrawNextFrameIntoBuffer: Must call ZM_EnterMenuSession before calling this function."}},
        CUsageCase{"RectsWithoutASession",
                   {"rect", "0", "rects", "rect", "0"},
                   true,
                   "rect=0,0,1,1\nrects=0\nrect=0,0,1,1\n",
                   {"ZM_GetUpdateRect: Invalid 'Index' parameter.",
                    "ZM_GetUpdateRect: Must call ZM_GetNumberOfRectsToUpdate before calling this function.",
                    "ZM_GetUpdateRect: Invalid 'Index' parameter."}},
        CUsageCase{"NullPalette", {"palette-null", "palette"}, true, "palette\npalette\n",
                   {"ZM_SetPalette: Invalid 'pPaletteData' parameter."}},
        CUsageCase{"PaletteBeforeInitialise",
                   {"palette-null"},
                   false,
                   "palette\n",
                   {"ZM_SetPalette: Invalid 'pPaletteData' parameter.",
                    "ZM_SetPalette: Must call ZM_Initialize before calling this function."}},
        CUsageCase{"MessagesWithoutASession", {"message", "16", "0", "0", "message", "513", "0", "0"}, true,
                   "message=0\nmessage=0\n", {}},
        CUsageCase{"MessageBeforeInitialise", {"message", "512", "0", "0"}, false, "message=0\n",
                   {"ZM_HandleWindowsMessage: Must call ZM_Initialize before calling this function."}},
        CUsageCase{"NullNamesGiveTheDefaults",
                   {"string", "<null>", "fallback", "int", "<null>", "4", "float", "<null>", "0.5"},
                   true,
                   "string=[fallback]\nint=4\nfloat=0.5\n",
                   {"ZM_GetValueAsString: Invalid 'Name' parameter.", "ZM_GetValueAsInt: Invalid 'Name' parameter.",
                    "ZM_GetValueAsFloat: Invalid 'Name' parameter."}},
        CUsageCase{"NullDefaultGivesAnEmptyText", {"string", "Absent", "<null>"}, true, "string=[]\n",
                   {"ZM_GetValueAsString: Invalid 'DefaultValue' parameter."}},
        CUsageCase{"ValuesBeforeInitialiseGiveTheDefaults",
                   {"string", "Volume", "d", "int", "Volume", "7", "float", "Volume", "1.25"},
                   false,
                   "string=[d]\nint=7\nfloat=1.25\n",
                   {"ZM_GetValueAsString: Must call ZM_Initialize before calling this function.",
                    "ZM_GetValueAsInt: Must call ZM_Initialize before calling this function.",
                    "ZM_GetValueAsFloat: Must call ZM_Initialize before calling this function."}},
        CUsageCase{"AnAbsentNameGivesTheDefaultQuietly", {"int", "Absent", "0", "string", "Absent", ""}, true,
                   "int=0\nstring=[]\n", {}},
        CUsageCase{"TheLastStringMayBeTheNextDefault", {"string-twice", "Absent", "Other", "kept"}, true,
                   "string-twice=[kept]\n", {}}),
    [](const ::testing::TestParamInfo<CUsageCase>& info) { return std::string(info.param.m_Name); });

// Mode 3 neither traces nor forces a failure, so this checks the box rule by itself. The message
// still goes to the debug output as well.
TEST(UsageErrors, AreShownInABoxInAnyDebugModeButZero)
{
    CTestInstall install;
    SetUserDword(kProductKey, "DebugMode", 3);
    const CProcessRun run = install.RunProbe(Concat({kInit, {"palette-null"}}));
    EXPECT_EQ(run.m_DebugOutput, UsageLine("ZM_SetPalette: Invalid 'pPaletteData' parameter."));
    EXPECT_EQ(run.m_Errors, BoxText("Error In ZelmorantMolvix API Usage", "ZM_SetPalette: Invalid 'pPaletteData' parameter."));
}

// ---------------------------------------------------------------------------
// The channel archive

struct CChannelCase
{
    const char* m_Name;
    // Stored as ChannelID under the application's own subkey. When it is absent, channel 3 is
    // expected, which is the channel number kInit passes.
    std::optional<uint32_t> m_RegistryChannel;
    bool m_LocalArchive;
    const char* m_Expected; // the entry of the game's Channel.dat afterwards; empty: none
};

class ChannelArchive : public ::testing::TestWithParam<CChannelCase>
{
};

TEST_P(ChannelArchive, IsCopiedFromTheSharedFolderOfTheChannelInUseWhenMissing)
{
    const CChannelCase& c = GetParam();
    CTestInstall install;
    const CTestSigningKey key;
    WriteUpdateKey(key, install.Game());
    for (const char* channel : {"3", "7"}) {
        // The version record inside the archive holds the same number, 1, that is given to SignSet
        // below.
        const std::string archive = install.WriteFile(std::string("ProgramFiles/ZelmorantMolvix/Channels/") + channel + "/Channel.dat",
                                                      MakeStoredZip({{std::string("channel") + channel + ".txt", channel},
                                                                     {"Resources/Channel.version.txt", VersionRecordText(1)}}));
        // Comes after the archive has been written, because the signed set covers the Channel.dat
        // in that folder.
        SignSet(key, fs::path(archive).parent_path(), "Channel", 1, {"Channel.dat"});
    }
    // The subkey 1001 is the application id in kInit; the two have to agree for the value to be
    // found.
    if (c.m_RegistryChannel)
        SetMachineDword("SOFTWARE\\ZelmorantMolvix\\1001", "ChannelID", *c.m_RegistryChannel);
    // This archive has neither a version record nor a signature, so it can be told from a shared
    // one by its bytes.
    const std::string local = MakeStoredZip({{"local.txt", "local"}});
    if (c.m_LocalArchive)
        install.WriteFile("game/Channel.dat", local);
    const CProcessRun run = install.RunProbe(kInit);
    ASSERT_EQ(run.m_Output, "init=0\n") << run.m_Errors;
    const std::string copied = ZmReadFile(install.Game("Channel.dat"));
    // An empty expectation means no file at all, and local.txt means the local file must be
    // unchanged byte for byte. For a copied archive it is enough to find the entry's name in the
    // raw bytes, since zip files hold names uncompressed.
    if (!*c.m_Expected)
        EXPECT_FALSE(fs::exists(install.Game("Channel.dat")));
    else if (std::string(c.m_Expected) == "local.txt")
        EXPECT_EQ(copied, local);
    else
        EXPECT_NE(copied.find(c.m_Expected), std::string::npos);
}

// The row with channel 9 has no shared folder: the initialisation still returns 0, and channel 3
// is not used in its place. In the last row the shared copy for channel 7 exists, yet the local
// file is kept.
INSTANTIATE_TEST_SUITE_P(Table, ChannelArchive,
                         ::testing::Values(CChannelCase{"TheDefaultChannel", std::nullopt, false, "channel3.txt"},
                                           CChannelCase{"TheRegistrysChannel", 7u, false, "channel7.txt"},
                                           CChannelCase{"AChannelWithoutASharedCopy", 9u, false, ""},
                                           CChannelCase{"ALocalArchiveStays", 7u, true, "local.txt"}),
                         [](const ::testing::TestParamInfo<CChannelCase>& info) { return std::string(info.param.m_Name); });

// ---------------------------------------------------------------------------
// The sample host

TEST(SampleHost, InitialisesPrintsAndShutsDown)
{
    CTestInstall install;
    // No sample data is added, so each value printed is the default given after the equals sign.
    // The names contain spaces and are passed as single arguments.
    const CProcessRun run = install.Run({ZM_HOST_PATH, "--install", install.Game(), "--id", "1001", "--name",
                                         "Bubble Harbour", "--channel", "7", "--string", "Game Title=(none)", "--int",
                                         "Volume=2", "--float", "Purchase Price=1.5"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, "Library: " + install.Library() +
                                "\nVersion: Zelmorant Molvix DLL Version 1.0 Build 3 (build 3)\n"
                                "Initialize: 0\n"
                                "String Game Title: \"(none)\"\n"
                                "Int Volume: 2\n"
                                "Float Purchase Price: 1.5\n"
                                "System update required: no\n"
                                "Shut down.\n");
}

TEST(SampleHost, ReadsTheConfigurationOfTheSampleInstall)
{
    CTestInstall install;
    const fs::path sample = ZM_SAMPLE_INSTALL;
    // These archives go into the game's folder. The channel archive is deliberately not among
    // them.
    for (const char* archive : {"Molvix.dat", "Application.dat"})
        fs::copy_file(sample / "game" / archive, install.Game(archive));
    fs::copy(sample / "game" / "Molvix", install.Game("Molvix"), fs::copy_options::recursive);
    fs::copy_file(sample / "game" / "ZelmorantMolvix.pubkey", install.Game("ZelmorantMolvix.pubkey"));
    fs::create_directories(install.ProgramFiles() + "/ZelmorantMolvix/Channels/7");
    // Channel.dat is placed in the shared folder only, together with its manifest and signature,
    // so the channel's name can be read only if the library fetches the archive first.
    for (const char* name : {"Channel.dat", "Channel.manifest", "Channel.manifest.sig"})
        fs::copy_file(sample / "ProgramFiles/ZelmorantMolvix/Channels/7" / name,
                      install.ProgramFiles() + "/ZelmorantMolvix/Channels/7/" + name);
    // The defaults differ from the sample's values, for example 0 against a volume of 3, so a
    // default cannot pass for a value that was read. Absent has no value and must come back as its
    // default, -1.
    const CProcessRun run = install.Run({ZM_HOST_PATH, "--install", install.Game(), "--id", "1001", "--name",
                                         "Bubble Harbour", "--channel", "7", "--string", "Game Title=(none)",
                                         "--string", "Channel Name=(none)", "--int", "Volume=0", "--int",
                                         "Trial Minutes=0", "--float", "Purchase Price=0", "--int", "Absent=-1"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    // The lines are searched for as one block, which fixes their order but leaves the lines before
    // and after it open.
    EXPECT_NE(run.m_Output.find("Initialize: 0\n"
                                "String Game Title: \"Bubble Harbour\"\n"
                                "String Channel Name: \"Sample Channel\"\n"
                                "Int Volume: 3\n"
                                "Int Trial Minutes: 45\n"
                                "Float Purchase Price: 17.95\n"
                                "Int Absent: -1\n"),
              std::string::npos)
        << run.m_Output;
    EXPECT_TRUE(fs::exists(install.Game("Channel.dat"))) << "copied from the shared channel folder";
}

struct CInitialiseCase
{
    const char* m_Name;
    std::vector<std::string> m_Options;
    // The host's exit status, which is 2 after a failed initialisation and 0 otherwise in this
    // table.
    int m_Status;
    std::string m_Lines; // what follows the version line
};

class SampleHostInitialise : public ::testing::TestWithParam<CInitialiseCase>
{
};

// The last error's text only after a failure: after a success it would read as one.
TEST_P(SampleHostInitialise, PrintsTheLastErrorOnlyAfterAFailure)
{
    CTestInstall install;
    std::vector<std::string> argv = {ZM_HOST_PATH, "--install", install.Game(), "--id", "1001", "--name", "Bubble Harbour"};
    // The row's options follow the fixed ones, so a row needs to name only what it changes.
    argv.insert(argv.end(), GetParam().m_Options.begin(), GetParam().m_Options.end());
    const CProcessRun run = install.Run(argv);
    EXPECT_EQ(run.m_Status, GetParam().m_Status) << run.m_Errors;
    const size_t version = run.m_Output.find("Version: ");
    // Must stop the test here: with no version line, the search for the line's end would also find
    // nothing, and adding 1 to that result wraps to 0, so the whole output would be compared.
    ASSERT_NE(version, std::string::npos) << run.m_Output;
    // Cuts off the lines up to the end of the version line, including the library's path, which
    // depends on the temporary folder.
    EXPECT_EQ(run.m_Output.substr(run.m_Output.find('\n', version) + 1), GetParam().m_Lines);
}

// After a failed start the host still asks about the system update and shuts down, so the two rows
// differ only in the result, the error line and the exit status.
INSTANTIATE_TEST_SUITE_P(
    Table, SampleHostInitialise,
    ::testing::Values(CInitialiseCase{"Succeeds", {}, 0, "Initialize: 0\nSystem update required: no\nShut down.\n"},
                      CInitialiseCase{"FailsForAnOldLibVersion",
                                      {"--lib-version", "5"},
                                      2,
                                      "Initialize: 5\nLast error: " + std::string(kBadLibVersionText) +
                                          "\nSystem update required: no\nShut down.\n"}),
    [](const ::testing::TestParamInfo<CInitialiseCase>& info) { return std::string(info.param.m_Name); });

} // namespace
