/*
 * Checks the runtime's system services by setting up state through the platform layer, calling the
 * runtime function and then looking at what the platform side holds. Registry values, the clock,
 * the foreground window and files are prepared directly, and started programs are read back from
 * ZmLaunches() as argument vectors. Much of this state is shared by the whole process, so the
 * module-folder fixture restores what it changes and the registry tests give write permission back
 * before they end. Several tests also count on a fresh start, with no earlier launches and no
 * registry values left behind.
 */
#include "runtime/os/DesktopShell.h"
#include "runtime/os/EngineWindow.h"
#include "runtime/os/ModuleFolder.h"
#include "runtime/os/MulDiv.h"
#include "runtime/os/PointerProbe.h"
#include "runtime/os/RegistryNumbers.h"
#include "runtime/os/RunInitializer.h"
#include "runtime/os/SettingsFiles.h"
#include "runtime/os/Timers.h"

#include "platform/Clock.h"
#include "platform/ProcessPaths.h"
#include "platform/RegistryStore.h"
#include "platform/WindowState.h"
#include "runtime/strings/Str.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::string>;

// Uses EXPECT rather than ASSERT because a failed ASSERT returns without a value, which a function
// returning a string cannot do.
std::string CurrentFolder()
{
    CStr folder;
    EXPECT_TRUE(PlatformGetCurrentFolder(&folder));
    return folder.GetText();
}

std::string ExecutablePath()
{
    CStr path;
    EXPECT_TRUE(PlatformGetExecutablePath(&path));
    return path.GetText();
}

// The module path and the current folder are process-wide; each test gets them back.
class ModuleFolder : public ::testing::Test
{
protected:
    // The body runs before the members are destroyed, so the process leaves the temporary folder
    // while m_Folder still exists. Clearing the stored path makes the program itself the module
    // again.
    ~ModuleFolder() override
    {
        SetModulePath(nullptr);
        PlatformSetCurrentFolder(m_Original.c_str());
    }

    // Read during construction, before a test body can change the current folder; the destructor
    // depends on this value.
    std::string m_Original = CurrentFolder();
    CTestTempFolder m_Folder;
};

TEST_F(ModuleFolder, WithoutAStoredPathTheProgramIsTheModule)
{
    CStr path;
    // Both forms, the growing string and the fixed buffer, have to give the same answer.
    ASSERT_TRUE(GetModulePath(&path));
    EXPECT_EQ(std::string(path.GetText()), ExecutablePath());
    char buffer[4096];
    ASSERT_TRUE(GetModulePath(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), ExecutablePath());
}

TEST_F(ModuleFolder, StoredPathIsCopiedWithinTheBuffer)
{
    SetModulePath("/games/demo/libZelmorantMolvix.so");
    // Larger than the size passed below, so a write past that size lands in a '#' that can be
    // checked. With size 8, seven characters of "/games/" and the terminator fill indexes 0 to 7.
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_TRUE(GetModulePath(buffer, 8));
    EXPECT_STREQ(buffer, "/games/");
    EXPECT_EQ(buffer[8], '#') << "nothing past the given size";
    // Size 0 leaves no room even for the terminator, so the call fails instead of reporting an
    // empty path.
    EXPECT_FALSE(GetModulePath(buffer, 0));
    EXPECT_FALSE(GetModulePath(nullptr, 8));
    CStr whole;
    ASSERT_TRUE(GetModulePath(&whole));
    EXPECT_STREQ(whole.GetText(), "/games/demo/libZelmorantMolvix.so");
}

TEST_F(ModuleFolder, CurrentFolderBecomesTheModulesFolder)
{
    SetModulePath((m_Folder.Path() + "/libZelmorantMolvix.so").c_str());
    SetCurrentFolderToModuleFolder();
    // equivalent() compares the folders themselves, so a symbolic link or another spelling in one
    // of the paths does not matter.
    EXPECT_TRUE(fs::equivalent(CurrentFolder(), m_Folder.Path()));

    // With the stored path cleared, the same call has to fall back to the executable's folder.
    SetModulePath(nullptr);
    SetCurrentFolderToModuleFolder();
    EXPECT_TRUE(fs::equivalent(CurrentFolder(), fs::path(ExecutablePath()).parent_path()));
}

TEST_F(ModuleFolder, AFolderDeeperThanTheOldPathLimitIsStillFound)
{
    // Grows the path by 29 characters at a time until it has at least 400. The length comes from
    // many short names because file systems also limit each single name.
    std::string deep = m_Folder.Path();
    while (deep.size() < 400)
        deep += "/a-long-folder-name-for-depth";
    fs::create_directories(deep);
    SetModulePath((deep + "/libZelmorantMolvix.so").c_str());
    SetCurrentFolderToModuleFolder();
    EXPECT_TRUE(fs::equivalent(CurrentFolder(), deep));
}

TEST_F(ModuleFolder, BackslashIsLookedForFirstAndAPathWithoutSeparatorChangesNothing)
{
    // A folder whose name ends in '\' exists on this disk, so the cut can be seen.
    fs::create_directories(m_Folder.Path() + "/x\\");
    // The last '/' stands before the library name and would give the folder "sub", which is not
    // created. Cutting at the backslash gives the folder "x\", which exists, so the result tells
    // the two searches apart.
    SetModulePath((m_Folder.Path() + "/x\\/sub/libZelmorantMolvix.so").c_str());
    SetCurrentFolderToModuleFolder();
    EXPECT_TRUE(fs::equivalent(CurrentFolder(), m_Folder.Path() + "/x\\"));

    // Starts from a known folder, so that an unchanged current folder can be recognised after the
    // call.
    PlatformSetCurrentFolder(m_Folder.Path().c_str());
    SetModulePath("libZelmorantMolvix.so");
    SetCurrentFolderToModuleFolder();
    EXPECT_TRUE(fs::equivalent(CurrentFolder(), m_Folder.Path()));
}

// ---------------------------------------------------------------------------
// Registry

constexpr char kKey[] = "SOFTWARE\\ZelmorantMolvix\\";

// The hive is a file on disk; its path lets the tests change the permissions of that file.
std::string HivePath(ERegistryHive hive)
{
    CStr path;
    CRegistryStore::GetHivePath(hive, &path);
    return path.GetText();
}

// Makes later writes to the hive fail while reads still work. The hive's file must exist, since
// fs::permissions throws for a missing path, so the tests write a value to the hive first.
void MakeReadOnly(ERegistryHive hive)
{
    fs::permissions(HivePath(hive), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
}

// Adds the owner's write bit and keeps the read bits that MakeReadOnly left. A test that made a
// hive read-only has to call this before it ends, or later writes to that hive would fail too.
void MakeWritable(ERegistryHive hive) { fs::permissions(HivePath(hive), fs::perms::owner_write, fs::perm_options::add); }

TEST(Registry, MachineWinsOverUserAndFoundTellsWhetherAnyHiveHeldIt)
{
    struct Case
    {
        int user, machine; // -1: absent
        uint32_t result;
        bool found;
    };
    // The last row has 0 in the user's hive and 5 in the machine's: 0 is a real value there, which
    // is why -1 marks an absent one. With neither present the result is 0 and found is false, so
    // only found separates a stored 0 from nothing.
    const Case cases[] = {
        {1, 2, 2, true},
        {1, -1, 1, true},
        {-1, 2, 2, true},
        {-1, -1, 0, false},
        {0, 5, 5, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each row keeps values written by earlier rows out of the later ones.
        const std::string name = "Value" + std::to_string(n++);
        if (c.user >= 0) {
            ASSERT_TRUE(CRegistryStore::WriteDword(ERegistryHive::CurrentUser, kKey, name.c_str(), uint32_t(c.user)));
        }
        if (c.machine >= 0) {
            ASSERT_TRUE(CRegistryStore::WriteDword(ERegistryHive::LocalMachine, kKey, name.c_str(), uint32_t(c.machine)));
        }
        // Starts as the opposite of the expected answer, so the check fails if the function leaves
        // found untouched.
        bool found = !c.found;
        EXPECT_EQ(ReadRegistryDword(kKey, name.c_str(), &found), c.result) << name;
        EXPECT_EQ(found, c.found) << name;
        EXPECT_EQ(ReadRegistryDword(kKey, name.c_str()), c.result) << name;
    }
}

TEST(Registry, WriteGoesToTheMachineHive)
{
    ASSERT_TRUE(WriteRegistryDword(kKey, "AlwaysConnected", 1));
    uint32_t value = 0;
    EXPECT_TRUE(CRegistryStore::ReadDword(ERegistryHive::LocalMachine, kKey, "AlwaysConnected", &value));
    EXPECT_EQ(value, 1u);
    // The user's hive must stay without the value; a copy there would mean that the write went to
    // both.
    EXPECT_FALSE(CRegistryStore::ReadDword(ERegistryHive::CurrentUser, kKey, "AlwaysConnected", &value));
    bool found = false;
    // The lower-case spelling shows that value names are matched without regard to case.
    EXPECT_EQ(ReadRegistryDword(kKey, "alwaysconnected", &found), 1u);
    EXPECT_TRUE(found);
}

TEST(Registry, AWriteThatFallsBackToTheUserHiveIsWhatReadsReturn)
{
    ASSERT_TRUE(WriteRegistryDword(kKey, "AlwaysConnected", 2));
    MakeReadOnly(ERegistryHive::LocalMachine);

    ASSERT_TRUE(WriteRegistryDword(kKey, "AlwaysConnected", 7));
    bool found = false;
    EXPECT_EQ(ReadRegistryDword(kKey, "AlwaysConnected", &found), 7u) << "not the machine's older 2";
    EXPECT_TRUE(found);
    uint32_t machine = 0;
    ASSERT_TRUE(CRegistryStore::ReadDword(ERegistryHive::LocalMachine, kKey, "AlwaysConnected", &machine));
    EXPECT_EQ(machine, 2u);

    // Once the machine's hive takes writes again, its value is the one.
    MakeWritable(ERegistryHive::LocalMachine);
    ASSERT_TRUE(WriteRegistryDword(kKey, "AlwaysConnected", 9));
    EXPECT_EQ(ReadRegistryDword(kKey, "AlwaysConnected"), 9u);
    uint32_t user = 0;
    EXPECT_FALSE(CRegistryStore::ReadDword(ERegistryHive::CurrentUser, kKey, "AlwaysConnected", &user))
        << "the stand-in is gone";
}

TEST(Registry, AUserValueOfItsOwnStillLosesToTheMachine)
{
    ASSERT_TRUE(CRegistryStore::WriteDword(ERegistryHive::CurrentUser, kKey, "DebugMode", 3));
    ASSERT_TRUE(WriteRegistryDword(kKey, "DebugMode", 1));
    EXPECT_EQ(ReadRegistryDword(kKey, "DebugMode"), 1u);
    uint32_t user = 0;
    ASSERT_TRUE(CRegistryStore::ReadDword(ERegistryHive::CurrentUser, kKey, "DebugMode", &user));
    EXPECT_EQ(user, 3u) << "a value the user's hive holds of its own is left alone";
}

TEST(Registry, NoHiveTakingTheWriteIsAFailure)
{
    ASSERT_TRUE(WriteRegistryDword(kKey, "DebugMode", 1));
    // Gives the user's hive a file, which MakeReadOnly needs. The value's name is unrelated to the
    // one under test, so it cannot affect the read below.
    ASSERT_TRUE(CRegistryStore::WriteDword(ERegistryHive::CurrentUser, kKey, "Other", 0));
    MakeReadOnly(ERegistryHive::LocalMachine);
    MakeReadOnly(ERegistryHive::CurrentUser);
    EXPECT_FALSE(WriteRegistryDword(kKey, "DebugMode", 2));
    // A failed write leaves the earlier value readable.
    EXPECT_EQ(ReadRegistryDword(kKey, "DebugMode"), 1u);
    MakeWritable(ERegistryHive::LocalMachine);
    MakeWritable(ERegistryHive::CurrentUser);
}

TEST(Registry, AStandInThatCannotBeClearedFailsTheWrite)
{
    ASSERT_TRUE(WriteRegistryDword(kKey, "DebugMode", 1));
    MakeReadOnly(ERegistryHive::LocalMachine);
    ASSERT_TRUE(WriteRegistryDword(kKey, "DebugMode", 2));
    MakeWritable(ERegistryHive::LocalMachine);
    MakeReadOnly(ERegistryHive::CurrentUser);
    EXPECT_FALSE(WriteRegistryDword(kKey, "DebugMode", 3)) << "reads would still return 2";
    EXPECT_EQ(ReadRegistryDword(kKey, "DebugMode"), 2u);
    MakeWritable(ERegistryHive::CurrentUser);
}

// ---------------------------------------------------------------------------
// Browser and shell

constexpr char kAddress[] = "http://www.example.com/store?game=7&x=%41";

// Registers the command that opens addresses of a scheme. A failed ASSERT here ends only this
// helper, not the calling test.
void RegisterBrowser(const char* scheme, const std::string& command)
{
    const std::string key = std::string(scheme) + "\\shell\\open\\command";
    // A null value name stands for the key's default string, which is where the command is looked
    // up.
    ASSERT_TRUE(CRegistryStore::WriteString(ERegistryHive::ClassesRoot, key.c_str(), nullptr, command.c_str()));
}

TEST(Browser, RegisteredCommandBecomesAnArgumentVector)
{
    struct Case
    {
        const char* command;
        bool started;
        Arguments arguments;
    };
    const std::string a = kAddress;
    // The program's name runs up to ".exe" in any case, so "C:\My Browser\B.EXE" stays whole
    // without quotes. A command without ".exe", or one that stops right after it, starts nothing.
    // The first "%1" becomes the address, later ones and other percent signs stay as written, and
    // a command without "%1" gets the address as its last argument. Runs of spaces separate once,
    // while "" gives an empty argument.
    const Case cases[] = {
        {"\"C:\\Program Files\\Browser\\browser.exe\" -url \"%1\"", true,
         {"C:\\Program Files\\Browser\\browser.exe", "-url", a}},
        {"C:\\B\\B.EXE", false, {}},
        {"C:\\B\\B.EXE -new", true, {"C:\\B\\B.EXE", "-new", a}},
        {"C:\\B\\B.EXE ", true, {"C:\\B\\B.EXE", a}},
        {"C:\\B\\b.Exe -a %1 -b", true, {"C:\\B\\b.Exe", "-a", a, "-b"}},
        {"C:\\B\\B.EXE --url=%1", true, {"C:\\B\\B.EXE", "--url=" + a}},
        {"C:\\B\\B.EXE -p 100%d %1 %1 %s", true, {"C:\\B\\B.EXE", "-p", "100%d", a, "%1", "%s"}},
        {"C:\\B\\B.EXE  \"two words\"  \"\" %1", true, {"C:\\B\\B.EXE", "two words", "", a}},
        {"C:\\My Browser\\B.EXE %1", true, {"C:\\My Browser\\B.EXE", a}},
        {"/usr/bin/firefox %1", false, {}},
    };
    for (const Case& c : cases) {
        RegisterBrowser("http", c.command);
        // The list grows from row to row, so each row is judged by the change in its size; a
        // refused command must add nothing.
        const size_t before = ZmLaunches().size();
        EXPECT_EQ(OpenUrlInBrowser(kAddress), c.started) << c.command;
        if (c.started) {
            ASSERT_EQ(ZmLaunches().size(), before + 1) << c.command;
            EXPECT_EQ(ZmLaunches().back(), c.arguments) << c.command;
        } else {
            EXPECT_EQ(ZmLaunches().size(), before) << c.command;
        }
    }
}

TEST(Browser, AddressStaysOneArgumentWhateverItHolds)
{
    RegisterBrowser("http", "C:\\B\\B.EXE -url \"%1\"");
    // The address holds spaces, quotes, "%1" and "%s". It must arrive unchanged as the third
    // argument, which fails if the command is split after the address is put in or if the address
    // is expanded again.
    const char* address = "https://x.example/a b\" --evil \"c%1%s";
    ASSERT_TRUE(OpenUrlInBrowser(address));
    EXPECT_EQ(ZmLaunches().back(), (Arguments{"C:\\B\\B.EXE", "-url", address}));
}

TEST(Browser, HttpsCommandServesWhenHttpHasNone)
{
    RegisterBrowser("https", "C:\\S\\S.EXE %1");
    ASSERT_TRUE(OpenUrlInBrowser(kAddress));
    EXPECT_EQ(ZmLaunches().back(), (Arguments{"C:\\S\\S.EXE", kAddress}));
    // Both schemes now have a command, and the http one is taken. The https command serves only
    // while http has none.
    RegisterBrowser("http", "C:\\H\\H.EXE %1");
    ASSERT_TRUE(OpenUrlInBrowser(kAddress));
    EXPECT_EQ(ZmLaunches().back(), (Arguments{"C:\\H\\H.EXE", kAddress}));
}

TEST(Browser, WithoutARegisteredCommandTheDesktopOpensTheAddress)
{
    // Clears the foreground window first, so the desktop found there afterwards must have been put
    // there by the call.
    PlatformSetForegroundWindow(kNoWindow);
    ASSERT_TRUE(OpenUrlInBrowser(kAddress));
    EXPECT_EQ(ZmLaunches().back(), (Arguments{"xdg-open", kAddress}));
    EXPECT_EQ(PlatformGetForegroundWindow(), kDesktopWindow);
}

TEST(Browser, AKeyWithoutAUsableCommandFails)
{
    // The key exists but holds no default string.
    ASSERT_TRUE(CRegistryStore::WriteDword(ERegistryHive::ClassesRoot, "http\\shell\\open\\command", "Other", 1));
    // A key that exists does not count as unregistered, so there is no fallback to xdg-open: the
    // call fails and nothing starts.
    EXPECT_FALSE(OpenUrlInBrowser(kAddress));
    EXPECT_TRUE(ZmLaunches().empty());
}

TEST(Browser, CommandLengthsFollowThe260ByteBuffer)
{
    // The program part has 11 characters and "%1" has two, so 246 fill characters make 259.
    const std::string program = "C:\\B\\B.EXE ";
    // 259 characters fit with their terminator; 260 do not.
    RegisterBrowser("http", program + std::string(259 - program.size() - 2, 'x') + "%1");
    EXPECT_TRUE(OpenUrlInBrowser(kAddress));
    RegisterBrowser("http", program + std::string(260 - program.size() - 2, 'x') + "%1");
    EXPECT_FALSE(OpenUrlInBrowser(kAddress));
    // Without "%1", " %s" is appended only while the command still fits.
    RegisterBrowser("http", program + std::string(256 - program.size(), 'x'));
    EXPECT_TRUE(OpenUrlInBrowser(kAddress));
    RegisterBrowser("http", program + std::string(257 - program.size(), 'x'));
    EXPECT_FALSE(OpenUrlInBrowser(kAddress));
    // Just the two commands that fit were started.
    EXPECT_EQ(ZmLaunches().size(), 2u);
}

TEST(Browser, AFailedLaunchIsReported)
{
    RegisterBrowser("http", "C:\\B\\B.EXE %1");
    // Makes launches report failure from here on; both ways of opening have to pass that on to
    // their caller.
    ZmSetLaunchResult(false);
    EXPECT_FALSE(OpenUrlInBrowser(kAddress));
    EXPECT_FALSE(ShellOpen(kAddress));
}

TEST(Browser, OnlyWebAddressesWithoutControlCharactersLeave)
{
    struct Case
    {
        const char* address;
        bool allowed;
    };
    // The scheme must stand at the very first character, in any case, and something must follow
    // "://". Spaces and bytes above 0x7F are accepted. Control characters are refused wherever
    // they stand, including tab, escape and 0x7F.
    const Case cases[] = {
        {"http://example.com", true},
        {"https://example.com/a b", true},
        {"HTTP://EXAMPLE.COM", true},
        {"HtTpS://x", true},
        {"http://x/\xC3\xA9", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"mailto:a@example.com", false},
        {"http:/example.com", false},
        {"http://", false},
        {"https://", false},
        {" http://example.com", false},
        {"-http://example.com", false},
        {"/usr/bin/xterm", false},
        {"http://example.com\n--new-window", false},
        {"http://example.com\r", false},
        {"http://example.com\t", false},
        {"http://example.com\x7F", false},
        {"http://exa\x1Bmple.com", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, and the last row has one.
        const std::string shown = c.address ? c.address : "(null)";
        EXPECT_EQ(IsWebAddress(c.address), c.allowed) << shown;
        EXPECT_EQ(OpenUrlInBrowser(c.address), c.allowed) << shown;
        EXPECT_EQ(ShellOpen(c.address), c.allowed) << shown;
    }
    // No browser is registered in this test, so accepted addresses go to xdg-open with exactly one
    // argument.
    for (const auto& launch : ZmLaunches())
        EXPECT_EQ(launch, (Arguments{"xdg-open", launch[1]}));
    // Five rows are accepted, and each is opened once by OpenUrlInBrowser and once by ShellOpen.
    EXPECT_EQ(ZmLaunches().size(), 10u);
}

// Gives each test the process's own temporary folder and a second folder outside it, since
// ShellOpen accepts files from the first only.
class ShellOpenFiles : public ::testing::Test
{
protected:
    ShellOpenFiles()
    {
        CStr folder;
        EXPECT_TRUE(PlatformGetOwnTempFolder(&folder));
        m_Own = folder.GetText();
    }
    // Removes the folder with everything in it, so files and links made by one test are gone
    // before the next.
    ~ShellOpenFiles() override { fs::remove_all(m_Own); }

    std::string Make(const std::string& name)
    {
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(m_Own + "/" + name) << "order form";
        return m_Own + "/" + name;
    }

    std::string m_Own;
    CTestTempFolder m_Elsewhere;
};

TEST_F(ShellOpenFiles, AFileOfTheOwnTemporaryFolderOpensOnTheDesktop)
{
    PlatformSetForegroundWindow(kNoWindow);
    const std::string file = Make("Demo1234.txt");
    ASSERT_TRUE(ShellOpen(file.c_str()));
    ASSERT_EQ(ZmLaunches().size(), 1u);
    EXPECT_EQ(ZmLaunches()[0][0], "xdg-open");
    // Compares the files and not the text, as the path handed on may be spelled differently from
    // the one passed in.
    EXPECT_TRUE(fs::equivalent(ZmLaunches()[0][1], file));
    EXPECT_EQ(PlatformGetForegroundWindow(), kDesktopWindow);
}

TEST_F(ShellOpenFiles, AnythingElseIsRefusedAndNothingMoves)
{
    const std::string foreign = m_Elsewhere.WriteFile("payload.txt", "x");
    // The link lies in the own folder but leads to a file outside, so looking at the folder part
    // of the path alone is not enough to refuse it.
    fs::create_symlink(foreign, m_Own + "/link.txt");
    fs::create_directory(m_Own + "/folder");
    // Any value other than the desktop's will do; it shows below that refused calls did not touch
    // the foreground window.
    PlatformSetForegroundWindow(42);
    for (const std::string& target :
         {foreign, m_Own + "/link.txt", m_Own + "/folder", m_Own + "/missing.txt", m_Own + "/../payload.txt",
          std::string("/bin/sh"), std::string("xterm"), std::string("-e")}) {
        EXPECT_FALSE(ShellOpen(target.c_str())) << target;
    }
    EXPECT_FALSE(ShellOpen(nullptr));
    EXPECT_TRUE(ZmLaunches().empty());
    EXPECT_EQ(PlatformGetForegroundWindow(), 42u) << "a refused open leaves the game in front";
}

TEST(Desktop, BringDesktopToFrontMakesItTheForegroundWindow)
{
    PlatformSetForegroundWindow(42);
    BringDesktopToFront();
    EXPECT_EQ(PlatformGetForegroundWindow(), kDesktopWindow);
}

// ---------------------------------------------------------------------------
// Timers, numbers and probes

TEST(Timers, TickCountKeepsItsLow24Bits)
{
    struct Case
    {
        int64_t milliseconds;
        uint32_t ticks;
    };
    // The count is the millisecond value modulo 0x1000000: 0xFFFFFF is the largest result and
    // 0x1000000 starts again at 0. Code that compares ticks has to allow for this wrap.
    const Case cases[] = {
        {0x01000005, 5}, {0xFFFFFF, 0xFFFFFF}, {0x1000000, 0}, {0xFFFFFFFF, 0xFFFFFF}, {0x100000003LL, 3},
    };
    for (const Case& c : cases) {
        // The added 999999 nanoseconds are the last ones of the same millisecond, so a result that
        // was rounded instead of cut would be one too high.
        PinPlatformClock(c.milliseconds * 1000000 + 999999);
        EXPECT_EQ(GetTickCount24(), c.ticks) << std::hex << c.milliseconds;
    }
}

TEST(Timers, PerformanceCounterCountsNanoseconds)
{
    PinPlatformClock(123456789012LL);
    EXPECT_EQ(GetPerformanceCounter(), 123456789012LL);
    EXPECT_EQ(GetPerformanceFrequency(), 1000000000);
    // Back to the running clock, both for the last check and for tests that follow.
    UnpinPlatformClock();
    const int64_t a = GetPerformanceCounter();
    // Two readings may be equal, so the test asks only that the counter does not go backwards.
    EXPECT_GE(GetPerformanceCounter(), a);
}

TEST(Numbers, MulDivPow2RoundsHalfAwayFromZero)
{
    struct Case
    {
        int32_t number, denominator, shift, result;
    };
    // The result is number * 2^shift / denominator: 2 * 65536 / 3 = 43690.67 gives 43691, and 7 /
    // -2 = -3.5 gives -4. The product may exceed 32 bits as long as the quotient fits. A zero
    // denominator or a quotient out of range gives -1, which is also a proper result for -1 / 2,
    // so callers cannot tell failure from the value alone.
    const Case cases[] = {
        {1, 3, 0, 0},
        {2, 3, 0, 1},
        {1, 2, 0, 1},
        {-1, 2, 0, -1},
        {3, 2, 0, 2},
        {-3, 2, 0, -2},
        {7, -2, 0, -4},
        {-7, -2, 0, 4},
        {1, 3, 16, 21845},
        {2, 3, 16, 43691},
        {-2, 3, 16, -43691},
        {5, 7, 16, 46811},
        {3, 1, 33, 6},   // the shift counts modulo 32
        {5, 0, 4, -1},   // no denominator
        {1, 1, 31, -1},  // 2^31 does not fit
        {-1, 1, 31, INT32_MIN},
        {INT32_MIN, -1, 0, -1},
        {INT32_MAX, INT32_MAX, 31, -1},
        {INT32_MAX, 65536, 16, INT32_MAX},
        {0, 5, 31, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDivPow2(c.number, c.denominator, c.shift), c.result)
            << c.number << " " << c.denominator << " " << c.shift;
}

TEST(Probes, IsBadPointerTellsReadableWritableBytesFromTheRest)
{
    char local = 'q';
    std::vector<char> heap(16, 'h');
    static const char constant[] = "read only";
    EXPECT_FALSE(IsBadPointer(&local));
    EXPECT_EQ(local, 'q') << "the probe leaves the byte as it was";
    // The last byte of the allocation: the probe has to keep to the one byte it is given.
    EXPECT_FALSE(IsBadPointer(heap.data() + 15));
    EXPECT_TRUE(IsBadPointer(nullptr));
    EXPECT_TRUE(IsBadPointer(reinterpret_cast<const void*>(16)));
    EXPECT_TRUE(IsBadPointer(constant)) << "readable but not writable";
    // An address at the very top of the range, where the program has no memory; the probe must
    // answer and not crash.
    EXPECT_TRUE(IsBadPointer(reinterpret_cast<const void*>(uintptr_t(0xFFFFFFFFFFFF0000ull))));
    EXPECT_STREQ(constant, "read only");
}

// The probes of a process share what they go through: a byte that could be read but not
// written leaves nothing behind for the next probe to write into its byte, and a forked
// child probes as its parent does.
TEST(Probes, AProbeLeavesNothingForTheNext)
{
    static const char constant[] = "R";
    char local = 'q';
    // Alternates a byte that cannot be written with one that can. If the first probe left its 'R'
    // behind, the second could store it in local, and the value check would notice.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsBadPointer(constant));
        EXPECT_FALSE(IsBadPointer(&local));
        EXPECT_EQ(local, 'q') << "round " << i;
    }
    // The child starts with a copy of whatever the probes use, and both processes probe
    // afterwards.
    const pid_t child = fork();
    if (child == 0) {
        char mine = 'c';
        const bool good = !IsBadPointer(&mine) && mine == 'c' && IsBadPointer(constant) && !IsBadPointer(&mine) &&
                          mine == 'c';
        // Reports through the exit status, as a failed expectation in the child would not reach
        // the parent's results. _exit also keeps the child from running the rest of the tests or
        // the parent's exit handlers.
        _exit(good ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(IsBadPointer(&local));
    EXPECT_EQ(local, 'q') << "after the child";
}

TEST(SettingsFiles, ReadIniIntGivesTheDefaultForWhatIsMissing)
{
    CTestTempFolder folder;
    const std::string path = folder.File("settings.ini");
    EXPECT_EQ(ReadIniInt(path.c_str(), "Window", "Width", 640), 640) << "no file";
    // Holds a normal value, one with nothing after '=' and one of spaces only; the last two count
    // as missing and give the default.
    folder.WriteFile("settings.ini", "[Window]\nHeight=480\nEmpty=\nBlank=   \n");
    EXPECT_EQ(ReadIniInt(path.c_str(), "Other", "Width", 640), 640) << "no section";
    EXPECT_EQ(ReadIniInt(path.c_str(), "Window", "Width", 640), 640) << "no key";
    EXPECT_EQ(ReadIniInt(path.c_str(), "Window", "Empty", 7), 7) << "no value";
    EXPECT_EQ(ReadIniInt(path.c_str(), "Window", "Blank", 7), 7) << "no value";
    EXPECT_EQ(ReadIniInt(nullptr, "Window", "Height", 7), 7);
    // Section and key are matched without regard to case.
    EXPECT_EQ(ReadIniInt(path.c_str(), "window", "HEIGHT", 7), 480);
}

TEST(SettingsFiles, ValuesAreDecimalIntegers)
{
    CTestTempFolder folder;
    const std::string path = folder.File("settings.ini");
    const int32_t values[] = {0, 1, -1, 640, -32768, INT32_MAX, INT32_MIN};
    for (const int32_t value : values) {
        ASSERT_TRUE(WriteIniInt(path.c_str(), "Window", "Position X", value));
        EXPECT_EQ(ReadIniInt(path.c_str(), "Window", "Position X", 12345), value);
        // The whole file is compared: each write replaces the line of the one before, so a single
        // entry remains after every round.
        EXPECT_EQ(ZmReadFile(path), "[Window]\nPosition X=" + std::to_string(value) + "\n");
    }
    // Reading stops at the first character that is no digit, so "12 px" is 12 and "0x10" is 0.
    // Text without a number gives 0, not the default 99, because a value is present. 4294967295 is
    // 2^32 - 1 and wraps to -1.
    const struct
    {
        const char* m_Text;
        int32_t m_Value;
    } texts[] = {{"+12", 12}, {"12 px", 12}, {"0x10", 0}, {"words", 0}, {"4294967295", -1}};
    for (const auto& text : texts) {
        folder.WriteFile("settings.ini", std::string("[W]\nK=") + text.m_Text + "\n");
        EXPECT_EQ(ReadIniInt(path.c_str(), "W", "K", 99), text.m_Value) << text.m_Text;
    }
}

TEST(SettingsFiles, TheFileIsFoundInAnyCaseAndMadeWritable)
{
    CTestTempFolder folder;
    const std::string path = folder.WriteFile("Game/Settings.INI", "[Window]\nWidth=1\n");
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::replace);
    // Differs from the real path in case and uses a backslash, yet has to reach the same file for
    // both writing and reading.
    const std::string spelled = folder.File("GAME\\settings.ini");
    ASSERT_TRUE(WriteIniInt(spelled.c_str(), "Window", "Width", 2));
    EXPECT_EQ(ReadIniInt(spelled.c_str(), "Window", "Width", 0), 2);
    EXPECT_EQ(ZmReadFile(path), "[Window]\nWidth=2\n");
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
    // Still one entry in the folder: the write changed the existing file and made no second one
    // under the other spelling.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.File("Game")), fs::directory_iterator()), 1);
}

TEST(EngineWindow, NothingSetsTheHandle) { EXPECT_EQ(g_EngineWindowHandle, kNoWindow); }

struct CRegistration
{
    void Register() { ++m_Calls; }
    int m_Calls = 0;
};

void RegisterTwice(CRegistration* registration) { registration->m_Calls += 2; }

TEST(Initializers, RunInitializerCallsTheFunctionOnTheObjectAndReturnsIt)
{
    CRegistration registration;
    EXPECT_EQ(RunInitializer(&registration, &CRegistration::Register), &registration);
    EXPECT_EQ(RunInitializer(&registration, RegisterTwice), &registration);
    // The member function adds 1 and the free function 2, so 3 means that each ran once on this
    // object.
    EXPECT_EQ(registration.m_Calls, 3);
}

} // namespace
