/*
 * Reads and writes values in a settings.ini inside a temporary folder, then compares the results
 * with the exact bytes expected on disk. The first fixture fixes the path, so a test names only
 * section, key and value; prepared content goes in through SetText and comes back raw through
 * Text. Later tests look at the folder as well as the file, because a write can leave or remove
 * temporaries beside it. The last fixture puts a special file at the path and calls CIniFile
 * directly.
 */
#include "platform/IniFile.h"

#include "runtime/strings/Str.h"
#include "tests/platform/StoreFileTestSupport.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every byte of the literal, zero bytes included.
template <size_t N>
std::string Bytes(const char (&text)[N])
{
    // N counts the literal's closing zero, hence N - 1. Without an explicit length the string
    // would end at the first zero byte, so "junk \0 with" would shrink to "junk ".
    return std::string(text, N - 1);
}

class IniFile : public testing::Test
{
protected:
    std::string Read(const char* section, const char* key) const
    {
        CStr value("<none>");
        CIniFile::ReadValue(m_Path.c_str(), section, key, &value);
        return value.GetText();
    }
    bool Write(const char* section, const char* key, const char* value) const
    {
        return CIniFile::WriteValue(m_Path.c_str(), section, key, value);
    }
    std::string Text() const { return ZmReadFile(m_Path); }
    void SetText(const std::string& text) const { m_Folder.WriteFile("settings.ini", text); }

    CTestTempFolder m_Folder;
    // Uses m_Folder in its initializer, so it has to stay declared after it.
    std::string m_Path = m_Folder.File("settings.ini");
};

TEST_F(IniFile, WritesMakeTheFileTheSectionAndTheKey)
{
    // No file exists yet, so this also covers reading from a missing file.
    EXPECT_EQ(Read("Window", "Width"), "<none>");
    ASSERT_TRUE(Write("Window", "Width", "640"));
    ASSERT_TRUE(Write("Window", "Height", "480"));
    ASSERT_TRUE(Write("Other Window", "Width", "-5"));
    // A second write to the same key replaces the value where it stands: Width stays above Height
    // and no second Width line appears.
    ASSERT_TRUE(Write("Window", "Width", "800"));
    EXPECT_EQ(Text(), "[Window]\nWidth=800\nHeight=480\n[Other Window]\nWidth=-5\n");
    EXPECT_EQ(Read("Window", "Width"), "800");
    EXPECT_EQ(Read("Other Window", "Width"), "-5");
    EXPECT_EQ(Read("Window", "Missing"), "<none>");
    EXPECT_EQ(Read("Missing", "Width"), "<none>");
    // The file is created on demand, but a missing parent folder is not.
    EXPECT_FALSE(CIniFile::WriteValue(m_Folder.File("no folder/settings.ini").c_str(), "S", "K", "1"));
}

TEST_F(IniFile, AWriteChangesOnlyItsKeyAndKeepsEveryOtherByte)
{
    // Mixes what a parser could trip over: a key before any section, blanks inside the brackets,
    // words after them, a zero byte, a commented key and a last line without a line end.
    const std::string before = Bytes("; window places\r\n"
                                           "Width=1 before any section\r\n"
                                           "  [ Window ]  trailing words\r\n"
                                           "Position X = -12 \r\n"
                                           "junk \0 with a zero byte\r\n"
                                           "; Width=2 in a comment\r\n"
                                           "\r\n"
                                           "[Next]\r\n"
                                           "Width=3");
    SetText(before);
    EXPECT_EQ(Read("Window", "Position X"), "-12");
    EXPECT_EQ(Read("Window", "Width"), "<none>") << "comments and lines outside the section say nothing";
    // Only the value part of the line changes. "Position X = -12 " becomes "Position X = 5": the
    // blanks around '=' stay and the one after the old value goes.
    ASSERT_TRUE(Write("Window", "Position X", "5"));
    // Neither "Width=1" above the section nor "; Width=2" inside it counts as this key, so a new
    // line is added instead of one of them being overwritten.
    ASSERT_TRUE(Write("Window", "Width", "640"));
    ASSERT_TRUE(Write("Last", "Show Window", "1"));
    // New lines take the file's CR LF; the key goes after the section's last line
    // that is not blank.
    EXPECT_EQ(Text(), Bytes("; window places\r\n"
                                  "Width=1 before any section\r\n"
                                  "  [ Window ]  trailing words\r\n"
                                  "Position X = 5\r\n"
                                  "junk \0 with a zero byte\r\n"
                                  "; Width=2 in a comment\r\n"
                                  "Width=640\r\n"
                                  "\r\n"
                                  "[Next]\r\n"
                                  "Width=3\n"
                                  "[Last]\r\n"
                                  "Show Window=1\r\n"));
    EXPECT_EQ(Read("Next", "Width"), "3");
}

TEST_F(IniFile, SectionsAndKeysIgnoreCaseAndTheFirstOfANameCounts)
{
    SetText("[Window]\nWidth=1\nwidth=2\n[WINDOW]\nHeight=3\n");
    EXPECT_EQ(Read("window", "WIDTH"), "1");
    EXPECT_EQ(Read(" Window ", " Width "), "1") << "blanks around names do not count";
    EXPECT_EQ(Read("Window", "Height"), "<none>") << "only the first section of a name is read";
    // An existing key keeps the spelling it has in the file, so the line becomes "Width=7" and the
    // later "width=2" is left alone. A new key takes the caller's spelling, as HEIGHT does below,
    // and goes into the first section even though the second already has a Height.
    ASSERT_TRUE(Write("WINDOW", "wIdTh", "7"));
    ASSERT_TRUE(Write("window", "HEIGHT", "8"));
    EXPECT_EQ(Text(), "[Window]\nWidth=7\nwidth=2\nHEIGHT=8\n[WINDOW]\nHeight=3\n");
    EXPECT_EQ(Read("Window", "Height"), "8");
}

TEST_F(IniFile, AReadOnlyFileIsMadeWritable)
{
    SetText("[S]\nK=1\n");
    // Mode 0440. The write adds only the owner's write bit, giving 0640, and keeps the group's
    // read bit.
    fs::permissions(m_Path, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
    ASSERT_TRUE(Write("S", "K", "2"));
    EXPECT_EQ(Read("S", "K"), "2");
    EXPECT_EQ(fs::status(m_Path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFile, NamesAndValuesThatCouldNotBeReadBackAreRefused)
{
    struct CCase
    {
        const char* m_Section;
        const char* m_Key;
        const char* m_Value;
    };
    // Each row would change meaning once written. "A]B" would end the section name at A, "K=V"
    // would split at the first '=', "[K" would look like a section and ";K" like a comment, and
    // the value "1\n[T]" would start a section of its own. The null rows check that a missing
    // argument is refused too.
    const CCase refused[] = {
        {"", "K", "1"},         {"  ", "K", "1"},       {"A]B", "K", "1"},  {"A\nB", "K", "1"},
        {"S", "", "1"},         {"S", "K=V", "1"},      {"S", "[K", "1"},   {"S", ";K", "1"},
        {"S", "K\rL", "1"},     {"S", "K", "1\n[T]"},   {nullptr, "K", "1"}, {"S", nullptr, "1"},
        {"S", "K", nullptr},
    };
    for (const CCase& c : refused) {
        SCOPED_TRACE(testing::Message() << (c.m_Section ? c.m_Section : "null") << " / " << (c.m_Key ? c.m_Key : "null"));
        EXPECT_FALSE(Write(c.m_Section, c.m_Key, c.m_Value));
    }
    // Refusal has to come before the file is touched, since even an empty settings.ini would fail
    // here.
    EXPECT_FALSE(fs::exists(m_Path));
}

TEST_F(IniFile, AFileAboveItsLimitIsNeitherReadNorWritten)
{
    const std::string text = "[S]\nK=1\n" + std::string(1u << 20, ';');
    SetText(text);
    EXPECT_EQ(Read("S", "K"), "<none>");
    EXPECT_FALSE(Write("S", "K", "2"));
    EXPECT_EQ(fs::file_size(m_Path), text.size());
}

TEST_F(IniFile, AWriteRemovesTemporariesThatNoLiveWriterHolds)
{
    ASSERT_TRUE(Write("S", "K", "1"));
    // The unnamed stream closes at the end of the statement, so nobody holds this file when the
    // next write looks for leftovers.
    std::ofstream(m_Folder.File(".settings.ini.zm0AB3DE67")) << "half a file";
    // Left by a write to a different ini file, yet expected to go as well: the cleanup covers the
    // folder, not just the file being written.
    std::ofstream(m_Folder.File(".other.ini.zm0AB3DE67")) << "half another file";
    // A name of the older pattern for temporaries, which a user's copy can have, stays.
    std::ofstream(m_Folder.File("settings.ini.backup.tmp")) << "kept";
    // Must outlive the write below, because being held is what keeps this temporary in the folder.
    const CHeldTemporary held(m_Folder.File(".settings.ini.zm0000BEEF"));
    ASSERT_TRUE(held.IsHeld());
    ASSERT_TRUE(Write("S", "K", "2"));
    EXPECT_EQ(SortedNames(m_Folder.Path()),
              (std::vector<std::string>{".settings.ini.zm0000BEEF", "settings.ini", "settings.ini.backup.tmp"}));
    EXPECT_EQ(Read("S", "K"), "2");
}

// Gives every writer keys of its own, such as "K2_13" for writer 2 and key 13, so an update lost
// to another process shows as a missing key.
std::string KeyOf(int writer, int key)
{
    char name[32];
    std::snprintf(name, sizeof name, "K%d_%d", writer, key);
    return name;
}

TEST_F(IniFile, WritersInSeveralProcessesLoseNoValue)
{
    constexpr int kWriters = 4;
    constexpr int kKeys = 25;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            // Write stands left of && so that it still runs after an earlier failure.
            for (int key = 0; key < kKeys; ++key)
                ok = Write("S", KeyOf(writer, key).c_str(), "1") && ok;
            // _exit skips destructors and exit handlers. A normal return would let the child
            // delete the shared folder and carry on with the remaining tests.
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // All children must have ended before the file is read, or keys still being written would
    // count as lost.
    for (const pid_t child : children) {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // All 4 * 25 = 100 keys must be there. Two writers that read the same old text and each wrote
    // it back would drop one of the keys.
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int key = 0; key < kKeys; ++key)
            EXPECT_EQ(Read("S", KeyOf(writer, key).c_str()), "1");
    }
    EXPECT_EQ(SortedNames(m_Folder.Path()), (std::vector<std::string>{"settings.ini"}));
}

class IniFileSpecialFile : public SpecialFileTest
{
protected:
    CTestTempFolder m_Folder;
};

// Both calls must fail without waiting on the path; the body has no time limit of its own, so a
// blocking open would hang here.
TEST_P(IniFileSpecialFile, InPlaceOfTheFileIsRefusedAtOnce)
{
    const std::string path = m_Folder.File("settings.ini");
    MakeSpecialFile(GetParam(), path);
    CStr value;
    EXPECT_FALSE(CIniFile::ReadValue(path.c_str(), "S", "K", &value));
    EXPECT_FALSE(CIniFile::WriteValue(path.c_str(), "S", "K", "1"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, IniFileSpecialFile, testing::ValuesIn(kSpecialFiles), SpecialFileName);

} // namespace
