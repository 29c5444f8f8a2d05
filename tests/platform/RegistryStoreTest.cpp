/*
 * Exercises the file-backed registry store both through its static calls and through the hive
 * files on disk. Some tests write through the store and compare the bytes it saved, others put
 * hand-made hive text in place and read it back through the store, so parser and writer are
 * checked separately. Small helpers turn reads into plain values with a marker for failure. The
 * tests count on starting without hive files, and they share one registry folder path, taken from
 * the environment. Later tests cover the size limit, special files in a hive's place, leftover
 * temporaries and writers killed while saving.
 */
#include "platform/RegistryStore.h"

#include "runtime/strings/Str.h"
#include "tests/support/SinkRecorder.h"
#include "tests/platform/StoreFileTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr ERegistryHive kUser = ERegistryHive::CurrentUser;
constexpr ERegistryHive kMachine = ERegistryHive::LocalMachine;
constexpr ERegistryHive kClasses = ERegistryHive::ClassesRoot;
// The spelling matters: tests that compare a whole hive file expect exactly this case between the
// brackets.
constexpr char kKey[] = "SOFTWARE\\ZelmorantMolvix";

// EXPECT_TRUE is used because gtest's fatal assertions return without a value and so fit only
// functions that return void.
std::string HivePath(ERegistryHive hive)
{
    CStr path;
    EXPECT_TRUE(CRegistryStore::GetHivePath(hive, &path));
    return path.GetText();
}

// Goes around the store's own parser, so a test can compare the saved bytes.
std::string HiveText(ERegistryHive hive) { return ZmReadFile(HivePath(hive)); }

void WriteHiveText(ERegistryHive hive, const std::string& text)
{
    // The store makes its folder only on a write, so a test that starts with hand-made text has to
    // make it first.
    fs::create_directories(ZmRegistryFolder());
    // Binary mode and the explicit string keep CR and zero bytes as given. The stream is a
    // temporary, so the file is closed before the next statement reads it.
    std::ofstream(HivePath(hive), std::ios::binary) << text;
}

// A failed read comes back as 0xDEADBEEF. Tests that must tell failure from a stored number pass
// readOk, which is set on every call and so needs no reset between calls.
uint32_t Dword(ERegistryHive hive, const char* key, const char* name, bool* readOk = nullptr, bool* isOverride = nullptr)
{
    uint32_t value = 0xDEADBEEF;
    const bool ok = CRegistryStore::ReadDword(hive, key, name, &value, isOverride);
    if (readOk)
        *readOk = ok;
    // The marker is returned again on failure, so whatever the store may have left in value does
    // not reach the test.
    return ok ? value : 0xDEADBEEF;
}

std::string String(ERegistryHive hive, const char* key, const char* name)
{
    CStr text("<none>");
    CRegistryStore::ReadString(hive, key, name, &text);
    return text.GetText();
}

void MakeReadOnly(const std::string& path)
{
    // The replace option sets the mode to exactly 0444, which drops the write bit of the owner
    // too.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
}

TEST(RegistryStore, FolderComesFromTheEnvironmentElseTheHomeFolder)
{
    CStr folder;
    ASSERT_TRUE(CRegistryStore::GetFolder(&folder));
    EXPECT_EQ(std::string(folder.GetText()), ZmRegistryFolder());
    EXPECT_EQ(HivePath(kUser), ZmRegistryFolder() + "/CurrentUser.reg");
    EXPECT_EQ(HivePath(kMachine), ZmRegistryFolder() + "/LocalMachine.reg");
    EXPECT_EQ(HivePath(kClasses), ZmRegistryFolder() + "/ClassesRoot.reg");

    // The folder has to be worked out anew on each call: a path remembered from the first call
    // above would fail the comparison below. The same CStr is passed again, so the new path must
    // replace the old text.
    CTestEnvironmentVariable unset("ZELMORANTMOLVIX_REGISTRY_DIR", nullptr);
    ASSERT_TRUE(CRegistryStore::GetFolder(&folder));
    EXPECT_EQ(std::string(folder.GetText()), std::string(std::getenv("HOME")) + "/.config/ZelmorantMolvix/registry");
}

TEST(RegistryStore, ARelativeFolderStaysWhereItWasWhenTheProgramStarted)
{
    // The library switches the current folder during host calls; a relative registry
    // folder must not follow it.
    const fs::path start = fs::current_path();
    CTestEnvironmentVariable relative("ZELMORANTMOLVIX_REGISTRY_DIR", "relative/registry");
    CTestTempFolder elsewhere;
    // With a start folder of /a, the answer must be /a/relative/registry even though the current
    // folder is now the temporary one.
    fs::current_path(elsewhere.Path());
    CStr folder;
    const bool ok = CRegistryStore::GetFolder(&folder);
    // The current folder is restored before any assertion, because a failing ASSERT returns at
    // once and would leave later tests running in the temporary folder.
    fs::current_path(start);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(folder.GetText()), (start / "relative/registry").string());
}

TEST(RegistryStore, NothingReadsFromAMissingFolderAndTheFirstWriteMakesIt)
{
    // Starts as true, so the false checked below must come from the failed read.
    bool ok = true;
    Dword(kMachine, kKey, "DebugMode", &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(CRegistryStore::KeyExists(kMachine, kKey));
    EXPECT_EQ(String(kMachine, kKey, "Name"), "<none>");
    // Deleting a value that is not there counts as success, even when the whole folder is missing.
    EXPECT_TRUE(CRegistryStore::DeleteValue(kMachine, kKey, "DebugMode"));
    EXPECT_FALSE(fs::exists(ZmRegistryFolder())) << "reads and empty deletes leave no trace";

    ASSERT_TRUE(CRegistryStore::WriteDword(kMachine, kKey, "DebugMode", 4));
    EXPECT_TRUE(fs::is_directory(ZmRegistryFolder()));
    EXPECT_EQ(Dword(kMachine, kKey, "DebugMode"), 4u);
    EXPECT_FALSE(fs::exists(HivePath(kUser))) << "hives are separate files";
}

TEST(RegistryStore, KeysAndNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    // Extra backslashes do not make another key: the trailing one here, and the leading and
    // doubled ones in the reads below, all name the same key.
    ASSERT_TRUE(CRegistryStore::WriteDword(kMachine, "SOFTWARE\\ZelmorantMolvix\\", "DebugMode", 1));
    EXPECT_EQ(Dword(kMachine, "software\\zelmorantmolvix", "DEBUGMODE"), 1u);
    EXPECT_EQ(Dword(kMachine, "\\Software\\\\ZelmorantMolvix", "debugmode"), 1u);
    // A write under another spelling has to update the value in place. A second entry would show
    // up in the file comparison below.
    ASSERT_TRUE(CRegistryStore::WriteDword(kMachine, "software\\ZELMORANTMOLVIX", "debugMODE", 2));
    EXPECT_EQ(Dword(kMachine, kKey, "DebugMode"), 2u);
    // The saved key has neither the trailing backslash it was written with nor the capitals of the
    // second write.
    EXPECT_EQ(HiveText(kMachine), "ZelmorantMolvix registry 1\n"
                                  "[SOFTWARE\\ZelmorantMolvix]\n"
                                  "\"DebugMode\"=dword:00000002\n");
}

TEST(RegistryStore, KeyExistsForTheKeyAndEveryKeyAboveIt)
{
    // Only the full path gets a line in the hive, so the keys above it exist merely as leading
    // parts of that path.
    ASSERT_TRUE(CRegistryStore::WriteString(kClasses, "http\\shell\\open\\command", nullptr, "x"));
    EXPECT_TRUE(CRegistryStore::KeyExists(kClasses, "http\\shell\\open\\command"));
    EXPECT_TRUE(CRegistryStore::KeyExists(kClasses, "HTTP\\Shell"));
    EXPECT_TRUE(CRegistryStore::KeyExists(kClasses, "http"));
    // A match has to end at a backslash or at the end of the path: "htt" begins the text "http"
    // but is no key above it.
    EXPECT_FALSE(CRegistryStore::KeyExists(kClasses, "htt"));
    EXPECT_FALSE(CRegistryStore::KeyExists(kClasses, "https\\shell\\open\\command"));
    EXPECT_FALSE(CRegistryStore::KeyExists(kUser, "http"));
}

TEST(RegistryStore, DefaultValueIsTheNullOrEmptyName)
{
    // Written with a null name and read with an empty one, then the other way round, so both must
    // reach the same value.
    ASSERT_TRUE(CRegistryStore::WriteString(kClasses, "http\\shell\\open\\command", nullptr, "C:\\B\\B.EXE %1"));
    EXPECT_EQ(String(kClasses, "http\\shell\\open\\command", ""), "C:\\B\\B.EXE %1");
    ASSERT_TRUE(CRegistryStore::WriteString(kClasses, "http\\shell\\open\\command", "", "other"));
    EXPECT_EQ(String(kClasses, "http\\shell\\open\\command", nullptr), "other");
    // In the file the default value is spelled @ without quotes, which keeps it apart from a named
    // value.
    EXPECT_NE(HiveText(kClasses).find("@=\"other\""), std::string::npos);
}

TEST(RegistryStore, StringsKeepEveryByteThroughTheFile)
{
    // Holds the characters the file format uses itself, the line breaks that would split a value,
    // and bytes above 0x7F. A zero byte cannot occur, since the text is passed as a C string.
    const std::string text = "quote \" backslash \\ tab \t line \n return \r control \x01 del \x7F high \xE9\xFF";
    ASSERT_TRUE(CRegistryStore::WriteString(kUser, kKey, "Name \"with\" \\ quote", text.c_str()));
    EXPECT_EQ(String(kUser, kKey, "name \"WITH\" \\ quote"), text);
    // One value is one line of the file, whatever it holds.
    const std::string file = HiveText(kUser);
    // The three line ends belong to the header, the key and the value. A line feed saved
    // unescaped, from the text, would make four.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3);
}

TEST(RegistryStore, TypesAreKeptApartAndANumberReadsTheFirstFourBytes)
{
    // A string read as a number yields its bytes with the terminator, lowest byte first. "1" is 31
    // 00 and gives 0x31, "abc" is 61 62 63 00 and gives 0x00636261, and "" is a single zero byte
    // and gives 0. A longer string fails instead of being cut to four bytes.
    ASSERT_TRUE(CRegistryStore::WriteDword(kUser, kKey, "Number", 0xFFFFFFFF));
    ASSERT_TRUE(CRegistryStore::WriteString(kUser, kKey, "One", "1"));
    ASSERT_TRUE(CRegistryStore::WriteString(kUser, kKey, "Three", "abc"));
    ASSERT_TRUE(CRegistryStore::WriteString(kUser, kKey, "Four", "abcd"));
    ASSERT_TRUE(CRegistryStore::WriteString(kUser, kKey, "Empty", ""));
    EXPECT_EQ(Dword(kUser, kKey, "Number"), 0xFFFFFFFFu);
    // The other direction has no such conversion: a number does not read as a string.
    EXPECT_EQ(String(kUser, kKey, "Number"), "<none>");
    EXPECT_EQ(Dword(kUser, kKey, "One"), 0x31u);
    EXPECT_EQ(Dword(kUser, kKey, "Three"), 0x00636261u);
    EXPECT_EQ(Dword(kUser, kKey, "Empty"), 0u);
    bool ok = true;
    Dword(kUser, kKey, "Four", &ok);
    EXPECT_FALSE(ok) << "five bytes do not fit a 4-byte read";
}

TEST(RegistryStore, OverrideMarkIsStoredWithTheValue)
{
    ASSERT_TRUE(CRegistryStore::WriteDword(kUser, kKey, "AlwaysConnected", 1, true));
    bool isOverride = false;
    EXPECT_EQ(Dword(kUser, kKey, "AlwaysConnected", nullptr, &isOverride), 1u);
    EXPECT_TRUE(isOverride);
    // Leaving out the last argument writes the value without the mark, so an ordinary write also
    // clears a mark set earlier.
    ASSERT_TRUE(CRegistryStore::WriteDword(kUser, kKey, "AlwaysConnected", 0));
    // isOverride is still true from the first read, so the store must actively set it to false.
    Dword(kUser, kKey, "AlwaysConnected", nullptr, &isOverride);
    EXPECT_FALSE(isOverride);
}

TEST(RegistryStore, HandWrittenHivesReadAndKeepWhatTheReaderSkips)
{
    // Mixes lines the reader accepts in a loose form, such as short lower-case digits, CRLF ends
    // and trailing blanks, with lines it cannot read as a key or value.
    WriteHiveText(kMachine, "; written by hand\r\n"
                            "[SOFTWARE\\ZelmorantMolvix]\r\n"
                            "\"DebugMode\"=dword:2a\r\n"
                            "this line means nothing\r\n"
                            "\"Bad\"=\"\\q\"\r\n"
                            "\"Zero\"=\"\\x00\"\r\n"
                            "@=\"default\"   \r\n"
                            "\r\n"
                            "[Other]\r\n"
                            "\"A\"=dword:123456789\r\n");
    EXPECT_EQ(Dword(kMachine, kKey, "DebugMode"), 0x2Au);
    EXPECT_EQ(String(kMachine, kKey, nullptr), "default");
    bool ok = true;
    Dword(kMachine, kKey, "Bad", &ok);
    EXPECT_FALSE(ok) << "an unknown escape is no value";
    Dword(kMachine, kKey, "Zero", &ok);
    EXPECT_FALSE(ok) << "a zero byte is no value";
    Dword(kMachine, "Other", "A", &ok);
    EXPECT_FALSE(ok) << "nine digits are no number";

    // Any write rewrites the whole hive. Lines that were understood come out in the store's own
    // form, so dword:2a becomes dword:0000002A and CRLF becomes LF, and the missing header is
    // added. The new value goes after the last line of its key that is not blank.
    ASSERT_TRUE(CRegistryStore::WriteDword(kMachine, kKey, "New", 7));
    // Skipped lines keep every byte, their CR included.
    EXPECT_EQ(HiveText(kMachine), "ZelmorantMolvix registry 1\n"
                                  "; written by hand\r\n"
                                  "[SOFTWARE\\ZelmorantMolvix]\n"
                                  "\"DebugMode\"=dword:0000002A\n"
                                  "this line means nothing\r\n"
                                  "\"Bad\"=\"\\q\"\r\n"
                                  "\"Zero\"=\"\\x00\"\r\n"
                                  "@=\"default\"\n"
                                  "\"New\"=dword:00000007\n"
                                  "\r\n"
                                  "[Other]\n"
                                  "\"A\"=dword:123456789\r\n");
}

TEST(RegistryStore, DeleteRemovesEveryCopyOfTheValue)
{
    // [K] and [k] are one key and "V" and "v" one name, so the value has three copies: 1, 2 and 3.
    WriteHiveText(kUser, "[K]\n\"V\"=dword:1\n\"v\"=dword:2\n[k]\n\"V\"=dword:3\n\"W\"=dword:4\n");
    EXPECT_EQ(Dword(kUser, "K", "V"), 1u) << "the first copy is the value";
    // The write has to land where the read looks, in the first copy. Appending 9 at the end would
    // leave 1 as the value.
    ASSERT_TRUE(CRegistryStore::WriteDword(kUser, "K", "v", 9));
    EXPECT_EQ(Dword(kUser, "K", "V"), 9u);
    // Removing just the first copy would bring 2 or 3 back to light. The value "W" shares a
    // section with a deleted copy and must survive.
    ASSERT_TRUE(CRegistryStore::DeleteValue(kUser, "K", "V"));
    bool ok = true;
    Dword(kUser, "K", "V", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Dword(kUser, "K", "W"), 4u);
}

TEST(RegistryStore, AReadOnlyHiveRefusesWritesEvenForTheSuperUser)
{
    ASSERT_TRUE(CRegistryStore::WriteDword(kMachine, kKey, "DebugMode", 1));
    const std::string before = HiveText(kMachine);
    // The superuser can open a file for writing whatever its mode says, so the store has to look
    // at the mode bits itself and not wait for an open to fail.
    MakeReadOnly(HivePath(kMachine));
    EXPECT_FALSE(CRegistryStore::WriteDword(kMachine, kKey, "DebugMode", 2));
    EXPECT_FALSE(CRegistryStore::DeleteValue(kMachine, kKey, "DebugMode"));
    EXPECT_EQ(HiveText(kMachine), before);
    EXPECT_EQ(Dword(kMachine, kKey, "DebugMode"), 1u) << "it still reads";
    EXPECT_TRUE(CRegistryStore::WriteDword(kUser, kKey, "DebugMode", 2)) << "other hives are not affected";
}

TEST(RegistryStore, AHiveTooLargeToBeOursIsNeitherReadNorRewritten)
{
    std::string text = "[K]\n\"V\"=dword:1\n";
    // The value at the start is well formed; only the size stands in the way. The file is 16 bytes
    // over 4 MiB, and rewriting a hive that was not read would lose its contents.
    text += std::string(4u << 20, ';');
    WriteHiveText(kUser, text);
    bool ok = true;
    Dword(kUser, "K", "V", &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(CRegistryStore::WriteDword(kUser, "K", "V", 2));
    EXPECT_EQ(fs::file_size(HivePath(kUser)), text.size());
}

TEST(RegistryStore, WritesLeaveNoTemporaryFilesAndKeepTheHivesMode)
{
    ASSERT_TRUE(CRegistryStore::WriteDword(kUser, kKey, "A", 1));
    // Mode 0640 differs from what a newly created file would usually get, so a save that puts a
    // new file in the hive's place has to carry the old mode over.
    fs::permissions(HivePath(kUser), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(CRegistryStore::WriteDword(kUser, kKey, "A", i));
    // The lock file stays behind between writes by design, so it belongs to the expected names.
    EXPECT_EQ(SortedNames(ZmRegistryFolder()), (std::vector<std::string>{".lock", "CurrentUser.reg"}));
    EXPECT_EQ(fs::status(HivePath(kUser)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(RegistryStore, KeyPathsWithControlCharactersAreRefused)
{
    // Key paths stand unquoted between brackets, so a line feed in one would end the line and
    // start a key line of its own.
    EXPECT_FALSE(CRegistryStore::WriteDword(kUser, "K\n[Injected]", "V", 1));
    EXPECT_FALSE(CRegistryStore::WriteString(kUser, "K\x01", "V", "x"));
    // The refusal comes before anything is saved, so not even an empty hive appears.
    EXPECT_FALSE(fs::exists(HivePath(kUser)));
    // Names and texts are quoted, so their control characters are harmless.
    ASSERT_TRUE(CRegistryStore::WriteString(kUser, "K", "V\n[Injected]", "x\n[Injected]"));
    EXPECT_FALSE(CRegistryStore::KeyExists(kUser, "Injected"));
}

TEST(RegistryStore, OnlyHexDigitsAreDigits)
{
    // Each line is no value: it reads as nothing and is kept as it is.
    const char* const lines[] = {
        "\"V\"=dword:0000000G", "\"V\"=dword:G",           "\"V\"=dword:1:",        "\"V\"=dword:@",
        "\"V\"=\"\\xZZ\"",      "\"V\"=\"\\x4G\"",         "\"V\"=\"\\xG4\"",       "\"V\"=\"\\x:0\"",
        "\"\\x4m\"=dword:1",    "\"V\"=\"\\x4\"",
    };
    // The odd characters sit right beside the valid ranges in ASCII: ':' follows '9', '@' comes
    // before 'A' and 'G' follows 'F'. A range test that is off by one would accept them.
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        WriteHiveText(kUser, std::string("[K]\n") + line + "\n");
        bool ok = true;
        Dword(kUser, "K", "V", &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(String(kUser, "K", "V"), "<none>");
        // Writing an unrelated value forces a rewrite, which is when a line that was not
        // understood could be changed or dropped.
        ASSERT_TRUE(CRegistryStore::WriteDword(kUser, "K", "W", 1));
        // The line feeds on both sides make the search match the whole line and not a part of a
        // longer one.
        EXPECT_NE(HiveText(kUser).find(std::string("\n") + line + "\n"), std::string::npos);
    }
}

TEST(RegistryStore, ASkippedLineNeverShadowsAValueWrittenAfterIt)
{
    // Lines that are no value as read must stay no value once the hive is rewritten,
    // or the first copy of "V" would hide the one just written.
    const std::string lines[] = {
        std::string("\"V\"=dword:00000001\0 trailing bytes", 34),
        std::string("\"V\"=\"one\0\"", 11),
        std::string("\"V\0\"=dword:1", 12),
        "\"V\"=dword:00000001\r\r",
        "\"V\"=dword:00000001 \r\r",
    };
    // The explicit lengths above keep the zero bytes, at which a plain C string would end. In the
    // last two lines one CR belongs to the line end and the other is content: dropping one on a
    // rewrite would turn the line into a valid value 1.
    for (const std::string& line : lines) {
        SCOPED_TRACE(testing::PrintToString(line));
        const std::string text = "[K]\n" + line + "\n\"W\"=dword:2\n";
        WriteHiveText(kUser, text);
        bool ok = true;
        Dword(kUser, "K", "V", &ok);
        EXPECT_FALSE(ok);
        // If the rewritten line had become readable, it would come before the new value and the
        // next read would give 1 instead of 5.
        ASSERT_TRUE(CRegistryStore::WriteDword(kUser, "K", "V", 5));
        EXPECT_EQ(Dword(kUser, "K", "V"), 5u);
        EXPECT_EQ(Dword(kUser, "K", "W"), 2u);
        EXPECT_NE(HiveText(kUser).find("\n" + line + "\n"), std::string::npos) << "the line keeps every byte";
    }
}

TEST(RegistryStore, AKeyLineWithAZeroByteIsNoKey)
{
    // Code that stops at the zero byte would take this line for the key K. The value under it must
    // not count as belonging to K either, so the write below has to make its own key.
    WriteHiveText(kUser, std::string("[K\0x]\n\"V\"=dword:1\n", 19));
    EXPECT_FALSE(CRegistryStore::KeyExists(kUser, "K"));
    ASSERT_TRUE(CRegistryStore::WriteDword(kUser, "K", "V", 5));
    EXPECT_EQ(Dword(kUser, "K", "V"), 5u);
}

// The overhead of a hive that holds only [K] and the string value "V".
constexpr size_t kOneStringHiveOverhead = sizeof "ZelmorantMolvix registry 1\n[K]\n\"V\"=\"\"\n" - 1;
// Has to equal the limit the store applies: the next test expects a hive of exactly this size to
// work and one byte more to be refused.
constexpr size_t kMaxHiveBytes = 4u << 20;

TEST(RegistryStore, AStringFillingTheHiveToItsLimitReadsAndWrites)
{
    // The header, key line and quoting take 38 bytes, which leaves 4194304 - 38 = 4194266
    // characters. An 'x' needs no escape, so each takes one byte.
    const std::string longest(kMaxHiveBytes - kOneStringHiveOverhead, 'x');
    ASSERT_TRUE(CRegistryStore::WriteString(kUser, "K", "V", longest.c_str()));
    EXPECT_EQ(fs::file_size(HivePath(kUser)), kMaxHiveBytes);
    EXPECT_EQ(String(kUser, "K", "V"), longest);

    // A hive too large to be read again is not written.
    EXPECT_FALSE(CRegistryStore::WriteDword(kUser, "K", "W", 1));
    EXPECT_FALSE(CRegistryStore::WriteString(kUser, "K", "V", (longest + "y").c_str()));
    // Escapes count: one control byte takes four.
    std::string escaped = longest;
    // The text is no longer than before, but \x01 is saved as four characters, which puts the hive
    // three bytes over the limit.
    escaped[0] = '\x01';
    EXPECT_FALSE(CRegistryStore::WriteString(kUser, "K", "V", escaped.c_str()));
    // The refused writes must leave the old value whole.
    EXPECT_EQ(String(kUser, "K", "V"), longest);

    // A full hive can still be made smaller: the size that counts is that of the new contents.
    ASSERT_TRUE(CRegistryStore::WriteString(kUser, "K", "V", "short"));
    EXPECT_TRUE(CRegistryStore::WriteDword(kUser, "K", "W", 1));
    EXPECT_EQ(String(kUser, "K", "V"), "short");
}

TEST(RegistryStore, AHiveOfManyLinesAtItsLimitReadsAndWrites)
{
    std::string text = "[K]\n";
    int lines = 0;
    for (;; ++lines) {
        // As the store writes them, so that a rewrite keeps the size.
        const std::string line = "\"Value " + std::to_string(lines) + "\"=dword:0000000" + std::to_string(lines % 10) + "\n";
        // The 200 bytes left free hold the header line, which this text lacks, and the "New" value
        // added below.
        if (text.size() + line.size() > kMaxHiveBytes - 200)
            break;
        text += line;
    }
    // Makes sure the test covers a great many lines. At about 30 bytes each, roughly 140,000 fit.
    ASSERT_GT(lines, 100000);
    WriteHiveText(kUser, text);
    const std::string last = "Value " + std::to_string(lines - 1);
    EXPECT_EQ(Dword(kUser, "K", last.c_str()), uint32_t((lines - 1) % 10));
    // The new line is as long as the old one, so this write adds only the header to the size.
    ASSERT_TRUE(CRegistryStore::WriteDword(kUser, "K", "Value 0", 9));
    ASSERT_TRUE(CRegistryStore::WriteDword(kUser, "K", "New", 7));
    EXPECT_EQ(Dword(kUser, "K", "Value 0"), 9u);
    EXPECT_EQ(Dword(kUser, "K", "New"), 7u);
    EXPECT_EQ(Dword(kUser, "K", last.c_str()), uint32_t((lines - 1) % 10));
    ASSERT_TRUE(CRegistryStore::DeleteValue(kUser, "K", "Value 1"));
    bool ok = true;
    Dword(kUser, "K", "Value 1", &ok);
    EXPECT_FALSE(ok);
}

using RegistryStoreSpecialFile = SpecialFileTest;

TEST_P(RegistryStoreSpecialFile, InPlaceOfAHiveIsRefusedAtOnce)
{
    // Opening a FIFO can block until the other end is opened, and a device such as /dev/zero never
    // ends. The fixture's alarm ends the program if the store waits on either.
    MakeSpecialFile(GetParam(), HivePath(kUser));
    bool ok = true;
    Dword(kUser, "K", "V", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(String(kUser, "K", "V"), "<none>");
    EXPECT_FALSE(CRegistryStore::KeyExists(kUser, "K"));
    EXPECT_FALSE(CRegistryStore::WriteDword(kUser, "K", "V", 1));
    // Unlike a delete from a missing hive, which succeeds, this one fails, because the store
    // cannot tell what the hive holds.
    EXPECT_FALSE(CRegistryStore::DeleteValue(kUser, "K", "V"));
    EXPECT_TRUE(CRegistryStore::WriteDword(kMachine, "K", "V", 1)) << "other hives are not affected";
}

TEST_P(RegistryStoreSpecialFile, InPlaceOfTheLockFileRefusesWritesAtOnce)
{
    MakeSpecialFile(GetParam(), ZmRegistryFolder() + "/.lock");
    EXPECT_FALSE(CRegistryStore::WriteDword(kUser, "K", "V", 1));
    // Without the lock the write must stop before it creates the hive.
    EXPECT_FALSE(fs::exists(HivePath(kUser)));
}

// The alias gives the shared fixture a suite name of its own here, and SpecialFileName makes each
// kind readable in the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, RegistryStoreSpecialFile, testing::ValuesIn(kSpecialFiles), SpecialFileName);

TEST(RegistryStore, AWriteRemovesTemporariesThatNoLiveWriterHolds)
{
    ASSERT_TRUE(CRegistryStore::WriteDword(kUser, "K", "V", 1));
    const std::string folder = ZmRegistryFolder();
    // There is one leftover for each hive, although the write below goes to LocalMachine: the
    // cleanup covers the whole folder and not just the hive being written.
    for (const char* stale : {".CurrentUser.reg.zm0A1B2C3D", ".LocalMachine.reg.zmFFFFFFFF", ".ClassesRoot.reg.zm00000000"})
        std::ofstream(folder + "/" + stale) << "half a hive";
    // Names that only look alike stay (those of older temporaries too, which a user's
    // file could share), and so does a temporary whose writer is alive.
    std::ofstream(folder + "/CurrentUser.reg.backup") << "kept";
    std::ofstream(folder + "/CurrentUser.reg.a1B2c3.tmp") << "kept";
    std::ofstream(folder + "/.CurrentUser.reg.zm0a1b2c3d") << "kept";
    // The name fits the pattern of a temporary, but it is a folder, so it has to stay.
    fs::create_directory(folder + "/.CurrentUser.reg.zm0000F01D");
    // flock locks belong to the open file and not to the process, so the store finds this one
    // taken even though the same process holds it.
    const CHeldTemporary held(folder + "/.CurrentUser.reg.zm0000BEEF");
    ASSERT_TRUE(held.IsHeld());

    ASSERT_TRUE(CRegistryStore::WriteDword(kMachine, "K", "V", 2));
    // The names are in byte order, which puts upper-case digits before lower-case ones and the dot
    // files first.
    EXPECT_EQ(SortedNames(folder),
              (std::vector<std::string>{".CurrentUser.reg.zm0000BEEF", ".CurrentUser.reg.zm0000F01D",
                                        ".CurrentUser.reg.zm0a1b2c3d", ".lock", "CurrentUser.reg",
                                        "CurrentUser.reg.a1B2c3.tmp", "CurrentUser.reg.backup", "LocalMachine.reg"}));
    EXPECT_EQ(Dword(kUser, "K", "V"), 1u);
    EXPECT_EQ(Dword(kMachine, "K", "V"), 2u);
}

TEST(RegistryStore, AWriterKilledWhileSavingLeavesNothingBehindTheNextWrite)
{
    // Saves of a large hive take long enough for kills to land inside them.
    const std::string filler(1u << 20, 'f');
    ASSERT_TRUE(CRegistryStore::WriteString(kUser, "K", "Filler", filler.c_str()));
    for (int round = 0; round < 16; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never returns to gtest; only the kill below ends this loop.
            for (uint32_t i = 0;; ++i)
                CRegistryStore::WriteDword(kUser, "K", "Counter", i);
        }
        // The waits run from 3 ms to 63 ms, so the kills fall at different points of a save.
        usleep(useconds_t(3000 + round * 4000));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child makes sure that it is gone, and its file locks with it, before the
        // next round or the final write.
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(CRegistryStore::WriteDword(kUser, "K", "Counter", 99));
    EXPECT_EQ(SortedNames(ZmRegistryFolder()), (std::vector<std::string>{".lock", "CurrentUser.reg"}));
    EXPECT_EQ(Dword(kUser, "K", "Counter"), 99u);
    // The large value must come through whole, so no kill may have left a half-written hive in
    // place.
    EXPECT_EQ(String(kUser, "K", "Filler"), filler);
}

} // namespace
