/*
 * Checks the disk layer together: wildcard matching, folder searches, path lookup that ignores
 * case, file handles, file times and temporary files. Search and Resolved turn results into
 * standard strings that a test can compare in one line. Tests that touch the disk work in a
 * CTempFolder, ask with one spelling and compare with the spelling on disk. Folder listings are
 * remembered between calls, which is why the scan-count test first ages its folder and drops the
 * listings.
 */
#include "platform/DiskFiles.h"

#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zmtest;

// Returns the names in the order the search gives them, so callers check sorting too. The result
// of Run is ignored, and a search that finds nothing yields an empty list.
std::vector<std::string> Search(const std::string& pattern)
{
    CDiskSearch search;
    search.Run(pattern.c_str());
    std::vector<std::string> names;
    for (uint32_t i = 0; i < search.GetCount(); ++i)
        names.push_back(search.GetEntry(i).m_Name.GetText());
    return names;
}

// Drops the found or not found result, since the path is filled in for missing names as well.
std::string Resolved(const std::string& path)
{
    CStr out;
    PlatformResolvePath(path.c_str(), out);
    return out.GetText();
}

// Makes a folder look old, so that its listing is trusted at once.
void AgeFolder(const std::string& folder)
{
    // 1600000000 seconds after 1970 is in September 2020; the factor turns seconds into units of
    // 100 nanoseconds. A recently changed folder could change again within the same time stamp, so
    // its time alone would not prove a listing current.
    const uint64_t longAgo = kFileTimeOfUnixEpoch + uint64_t(1600000000) * 10000000;
    ASSERT_TRUE(PlatformSetFileTimes(folder.c_str(), &longAgo, &longAgo));
}


TEST(DiskPattern, WindowsWildcardMeaning)
{
    // The cases differ from plain globbing where dots are concerned. "*.*" also matches "readme",
    // "*." matches names without an extension, and "abc.*" and "abc." both match "abc". Letters
    // match in either case, and "?" takes the place of one character, so "a?c" does not match
    // "abbc".
    struct Case { const char* name; const char* pattern; bool match; };
    const Case cases[] = {
        {"a.txt", "*.*", true},       {"readme", "*.*", true},      {"a.b.c", "*.*", true},
        {"readme", "*.", true},       {"a.txt", "*.", false},       {"a.TXT", "*.txt", true},
        {"a.txt", "*.TXT", true},     {"a.txtx", "*.txt", false},   {"a.txt", "*", true},
        {"abc", "a?c", true},         {"abbc", "a?c", false},       {"abc", "abc.*", true},
        {"abc.d", "abc.*", true},     {"abc", "ABC", true},         {"x.zip", "*.zip", true},
        {"-old", "-*.*", true},       {"Patch.zld", "*.ZLD", true}, {"a.txt", "b*.*", false},
        {"abc", "a*.*", true},        {"abc", "abc.", true},        {"ab.c", "ab.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformMatchPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(DiskSearch, ResultsAreSortedIgnoringCaseAndIncludeTheDotEntries)
{
    CTempFolder dir;
    // Made out of order and in mixed case, so neither creation order nor byte order gives the
    // expected lists.
    for (const char* name : {"b.txt", "A.txt", "c.TXT", "d.dat", "noext"})
        WriteFile(dir.Path(name), "x");
    std::filesystem::create_directory(dir.Path("Sub"));
    std::filesystem::create_directory(dir.Path("sub.d"));

    EXPECT_EQ(Search(dir.Path("*.txt")), (std::vector<std::string>{"A.txt", "b.txt", "c.TXT"}));
    // Byte order would put "Sub" before "b.txt"; ignoring case it comes after "noext".
    EXPECT_EQ(Search(dir.Path("*.*")),
              (std::vector<std::string>{".", "..", "A.txt", "b.txt", "c.TXT", "d.dat", "noext", "Sub", "sub.d"}));
    // "sub.d" has an extension and drops out, while the dot entries still match.
    EXPECT_EQ(Search(dir.Path("*.")), (std::vector<std::string>{".", "..", "noext", "Sub"}));
    // A name without wildcards finds the entry as the disk spells it.
    EXPECT_EQ(Search(dir.Path("B.TXT")), (std::vector<std::string>{"b.txt"}));
    EXPECT_TRUE(Search(dir.Path("missing.txt")).empty());
    EXPECT_TRUE(Search(dir.Path("nofolder/*.*")).empty());
    // With nothing after the last slash there is no name to look for, so the folder's content is
    // not listed.
    EXPECT_TRUE(Search(dir.Path("Sub/")).empty());

    CDiskSearch search;
    // Without wildcards the search finds the folder itself as one entry, not what is in it.
    ASSERT_TRUE(search.Run(dir.Path("SUB").c_str()));
    EXPECT_TRUE(search.GetEntry(0).m_IsFolder);
    // A backslash separates folders just as a slash does.
    ASSERT_TRUE(search.Run((dir.Path() + "\\A.TXT").c_str()));
    EXPECT_EQ(search.GetEntry(0).m_Size, 1u);
    EXPECT_FALSE(search.GetEntry(0).m_IsFolder);
}

TEST(DiskSearch, NamesDifferingOnlyInCaseKeepOneOrder)
{
    CTempFolder dir;
    WriteFile(dir.Path("file.txt"), "lower");
    WriteFile(dir.Path("FILE.txt"), "upper");
    // Ignoring case the two names are equal, so byte order decides: "F" is 0x46 and "f" is 0x66.
    // Without this second rule the result would depend on the order in which the disk lists them.
    EXPECT_EQ(Search(dir.Path("*.txt")), (std::vector<std::string>{"FILE.txt", "file.txt"}));
    // An exact spelling wins; another spelling takes the first in byte order.
    EXPECT_EQ(Resolved(dir.Path("file.txt")), dir.Path("file.txt"));
    // "File.txt" matches neither name exactly, so it gets "FILE.txt", the first in byte order.
    EXPECT_EQ(Resolved(dir.Path("File.txt")), dir.Path("FILE.txt"));
}

TEST(DiskResolve, EachComponentResolvesIgnoringCaseAndNewNamesKeepTheirCase)
{
    CTempFolder dir;
    WriteFile(dir.Path("Data/Forms/Main.txt"), "form");
    struct Case { std::string asked; std::string disk; bool exists; };
    // Components are corrected one at a time from the left. From the first one that is missing,
    // the rest stays as asked: "data/Missing/Sub/x.txt" becomes "Data/Missing/Sub/x.txt". The
    // components "." and ".." are kept in the result rather than folded away.
    const Case cases[] = {
        {dir.Path("data/forms/main.TXT"), dir.Path("Data/Forms/Main.txt"), true},
        {dir.Path() + "\\DATA\\forms\\MAIN.txt", dir.Path("Data/Forms/Main.txt"), true},
        {dir.Path("DATA/FORMS/New.txt"), dir.Path("Data/Forms/New.txt"), false},
        {dir.Path("data/Missing/Sub/x.txt"), dir.Path("Data/Missing/Sub/x.txt"), false},
        {dir.Path("data/./forms/../Forms/main.txt"), dir.Path("Data/./Forms/../Forms/Main.txt"), true},
    };
    for (const Case& c : cases) {
        CStr out;
        // The return value tells whether the whole path exists; the output is filled in either
        // way.
        EXPECT_EQ(PlatformResolvePath(c.asked.c_str(), out), c.exists) << c.asked;
        EXPECT_EQ(std::string(out.GetText()), c.disk) << c.asked;
    }

    // Creating goes through the same lookup, so the folders take their spelling from the disk and
    // the new file keeps the one given.
    CDiskHandle* file = PlatformOpenFile(dir.Path("DATA/forms/NewForm.TXT").c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformWriteFile(file, "abc", 3), 3);
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(dir.Path("Data/Forms/NewForm.TXT")), "abc");
    // A file that exists in another case is replaced, not doubled.
    file = PlatformOpenFile(dir.Path("data/FORMS/main.txt").c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    // Nothing was written, so the close replaces the old content with an empty file.
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(dir.Path("Data/Forms/Main.txt")), "");
    // The existing spelling "Main.txt" is kept, and no second file appears under the spelling
    // asked for.
    EXPECT_FALSE(Exists(dir.Path("Data/Forms/main.txt")));
}

TEST(DiskResolve, RepeatedLookupsDoNotScanAgainUntilTheFolderChanges)
{
    CTempFolder dir;
    for (int i = 0; i < 50; ++i)
        WriteFile(dir.Path("Names/File" + std::to_string(i) + ".txt"), "x");
    // Must come after the files are made, because each new file sets the folder's time to now.
    AgeFolder(dir.Path("Names"));
    // Drops what earlier calls remembered, so that the count starts from an unread folder.
    PlatformForgetFolderListings();
    // The counter runs on for the whole process, so the test compares a difference.
    const uint64_t before = PlatformGetFolderScanCount();
    for (int round = 0; round < 20; ++round)
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(Resolved(dir.Path("Names/FILE" + std::to_string(i) + ".TXT")),
                      dir.Path("Names/File" + std::to_string(i) + ".txt"));
            // Names that do not exist are answered from the same listing; otherwise each miss
            // would cost a scan.
            EXPECT_EQ(Resolved(dir.Path("Names/missing" + std::to_string(i) + ".txt")),
                      dir.Path("Names/missing" + std::to_string(i) + ".txt"));
        }
    // 20 rounds of 50 names, each asked for once as a hit and once as a miss, make 2000 lookups on
    // one scan.
    EXPECT_EQ(PlatformGetFolderScanCount() - before, 1u);

    // A file made by someone else shows once the folder's time moved on.
    WriteFile(dir.Path("Names/Late.txt"), "late");
    // Making the file moved the folder's time from 2020 to now, so the remembered listing no
    // longer fits and the folder is read again.
    EXPECT_EQ(Resolved(dir.Path("Names/LATE.TXT")), dir.Path("Names/Late.txt"));
}

TEST(DiskFile, ReadOnlyIsTheOwnerWriteBitForEveryUser)
{
    CTempFolder dir;
    const std::string path = dir.Path("locked.txt");
    WriteFile(path, "keep");
    ASSERT_TRUE(PlatformSetReadOnly(path.c_str(), true));
    CDiskFileInfo info;
    ASSERT_TRUE(PlatformGetFileInfo(path.c_str(), info));
    EXPECT_TRUE(info.m_ReadOnly);
    // The write bit has to be checked explicitly, because the system lets root open the file
    // regardless of it.
    EXPECT_EQ(PlatformOpenFile(path.c_str(), EDiskOpenMode::ReadWrite), nullptr);
    EXPECT_EQ(PlatformOpenFile(path.c_str(), EDiskOpenMode::CreateWrite), nullptr);
    // The system decides removal by the folder's permissions, so this refusal also has to come
    // from the file's own bit.
    EXPECT_FALSE(PlatformRemoveFile(path.c_str()));
    CDiskHandle* file = PlatformOpenFile(path.c_str(), EDiskOpenMode::Read);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(path), "keep");

    ASSERT_TRUE(PlatformSetReadOnly(path.c_str(), false));
    ASSERT_TRUE(PlatformGetFileInfo(path.c_str(), info));
    EXPECT_FALSE(info.m_ReadOnly);
    EXPECT_TRUE(PlatformRemoveFile(path.c_str()));
    EXPECT_FALSE(Exists(path));
}

TEST(DiskFile, ModesAndFolders)
{
    CTempFolder dir;
    EXPECT_EQ(PlatformOpenFile(dir.Path("none.txt").c_str(), EDiskOpenMode::Read), nullptr);
    EXPECT_EQ(PlatformOpenFile(dir.Path("none.txt").c_str(), EDiskOpenMode::ReadWrite), nullptr);
    EXPECT_EQ(PlatformOpenFile(dir.Path("nofolder/x.txt").c_str(), EDiskOpenMode::CreateWrite), nullptr);
    // A folder is not a file.
    EXPECT_EQ(PlatformOpenFile(dir.Path().c_str(), EDiskOpenMode::Read), nullptr);
    EXPECT_FALSE(PlatformRemoveFile(dir.Path().c_str()));

    WriteFile(dir.Path("rw.bin"), "abcdef");
    // Opening ignores case here as well, and the changes reach "rw.bin" rather than a second file.
    CDiskHandle* file = PlatformOpenFile(dir.Path("RW.BIN").c_str(), EDiskOpenMode::ReadWrite);
    ASSERT_NE(file, nullptr);
    char buffer[4] = {};
    EXPECT_EQ(PlatformReadFile(file, buffer, 2), 2);
    // Reads and writes alternate without an explicit seek.
    EXPECT_EQ(PlatformWriteFile(file, "XY", 2), 2);
    EXPECT_EQ(PlatformReadFile(file, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_TRUE(PlatformSetFileSize(file, 10));
    EXPECT_EQ(PlatformGetFileSize(file), 10);
    // A position before the start is refused.
    EXPECT_FALSE(PlatformSeekFile(file, -1, 0));
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(dir.Path("rw.bin")), std::string("abXYef\0\0\0\0", 10));

    EXPECT_TRUE(PlatformCreateFolder(dir.Path("New").c_str()));
    EXPECT_FALSE(PlatformCreateFolder(dir.Path("new").c_str()));
    // One call makes one level, so a missing parent is a failure.
    EXPECT_FALSE(PlatformCreateFolder(dir.Path("a/b").c_str()));
    EXPECT_TRUE(PlatformCreateFolder(dir.Path("NEW/Inner/").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("New/Inner")));
}

TEST(DiskFile, BufferedReadsWritesAndSeeksMatchTheBytes)
{
    // Random reads, writes, seeks and size changes against a model of the file.
    CTempFolder dir;
    const std::string path = dir.Path("model.bin");
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        // Filled with a letter rather than zeros, so that bytes added by growing the file can be
        // told from the original ones.
        std::string model(size_t(random() % 50000), 'm');
        WriteFile(path, model);
        CDiskHandle* file = PlatformOpenFile(path.c_str(), EDiskOpenMode::ReadWrite);
        ASSERT_NE(file, nullptr);
        int64_t position = 0;
        std::vector<char> buffer(70000);
        for (int step = 0; step < 300; ++step) {
            // Reads get four chances in ten, writes three, seeks two and size changes one.
            const uint32_t op = random() % 10;
            // Small and large pieces, around the buffer's size.
            const int32_t count = int32_t(random() % 4 == 0 ? random() % 40000 : random() % 300);
            if (op < 4) {
                const int32_t got = PlatformReadFile(file, buffer.data(), count);
                // What is left from the position, limited to count and never below 0, because a
                // seek or a cut may have put the position past the end.
                const int64_t expected = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(model.size()) - position));
                ASSERT_EQ(got, expected) << seed << ":" << step;
                if (got > 0) {
                    ASSERT_EQ(std::string(buffer.data(), size_t(got)), model.substr(size_t(position), size_t(got)));
                }
                position += got;
            } else if (op < 7) {
                for (int32_t i = 0; i < count; ++i)
                    buffer[size_t(i)] = char('a' + (step + i) % 26);
                ASSERT_EQ(PlatformWriteFile(file, buffer.data(), count), count);
                // The model first grows with zeros up to the end of the write and is then
                // overwritten. That leaves zeros in a gap between the old end and the position, as
                // the file must have.
                if (count > 0 && position + count > int64_t(model.size()))
                    model.resize(size_t(position + count), '\0');
                if (count > 0)
                    model.replace(size_t(position), size_t(count), buffer.data(), size_t(count));
                position += count;
            } else if (op < 9) {
                // May land past the end, which is allowed and by itself does not grow the file.
                position = int64_t(random() % (model.size() + 2000));
                ASSERT_TRUE(PlatformSeekFile(file, position, 0));
            } else {
                const int64_t size = int64_t(random() % (model.size() + 1000));
                ASSERT_TRUE(PlatformSetFileSize(file, size));
                // The model's position stays as it is, so the handle's must not follow the new end
                // either.
                model.resize(size_t(size), '\0');
            }
            ASSERT_EQ(PlatformTellFile(file), position);
            ASSERT_EQ(PlatformGetFileSize(file), int64_t(model.size()));
        }
        ASSERT_TRUE(PlatformCloseFile(file));
        // Reads the file afresh from disk, so a write lost in the buffer shows here even if the
        // handle answered correctly throughout.
        ASSERT_EQ(ReadFile(path), model) << seed;
    }
}

TEST(DiskFile, CreatedFilesReplaceTheirTargetOnlyWhenClosed)
{
    CTempFolder dir;
    const std::string path = dir.Path("target.txt");
    WriteFile(path, "old");
    std::filesystem::permissions(path, std::filesystem::perms(0640));

    CDiskHandle* file = PlatformOpenFile(path.c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformWriteFile(file, "new content", 11), 11);
    // The target keeps its old content for as long as the handle is open.
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(path), "new content");
    // The new file takes over the mode of the one it replaces.
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));

    file = PlatformOpenFile(path.c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformWriteFile(file, "lost", 4), 4);
    // Unlike a close, this throws the written bytes away along with the temporary.
    PlatformDiscardFile(file);
    EXPECT_EQ(ReadFile(path), "new content");
    // Nothing is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(DiskTimes, FileTimesRoundTripExactly)
{
    CTempFolder dir;
    const std::string path = dir.Path("stamp.txt");
    WriteFile(path, "x");
    // 2021-03-04 05:06:07.1234567 UTC and a time before 1970.
    const uint64_t times[] = {132592839671234567ull, 116444736000000000ull - 1234567ull};
    for (uint64_t t : times) {
        // Differs from the write time by one second, so mixing up the two arguments would be
        // noticed.
        const uint64_t access = t + 10000000;
        ASSERT_TRUE(PlatformSetFileTimes(path.c_str(), &access, &t));
        CDiskFileInfo info;
        ASSERT_TRUE(PlatformGetFileInfo(path.c_str(), info));
        EXPECT_EQ(info.m_WriteTime, t);
        EXPECT_EQ(info.m_AccessTime, access);
    }
    // Null keeps a time.
    const uint64_t write = 132592839670000000ull;
    // The null access time has to leave the value from the loop's last pass in place.
    ASSERT_TRUE(PlatformSetFileTimes(path.c_str(), nullptr, &write));
    CDiskFileInfo info;
    ASSERT_TRUE(PlatformGetFileInfo(path.c_str(), info));
    EXPECT_EQ(info.m_AccessTime, times[1] + 10000000);
    EXPECT_FALSE(PlatformSetFileTimes(dir.Path("missing").c_str(), nullptr, &write));
}

TEST(DiskTimes, LocalTimeFollowsTheTimeZone)
{
    struct Case { const char* zone; CCalendarTime local; uint64_t utc; };
    // 2020-07-01 12:00:00 UTC.
    const uint64_t noon = 132380784000000000ull;
    // In these zone strings the offset is what must be added to local time to get UTC, so CET-1
    // lies east and EST5 west. Noon UTC on July 1 is 14:00 in CEST and 8:00 in EDT. January 1 is
    // 182 days earlier in the leap year 2020, and without summer time the clock there shows 13:00.
    const Case cases[] = {
        {"UTC0", {2020, 7, 1, 12, 0, 0}, noon},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2020, 7, 1, 14, 0, 0}, noon},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2020, 1, 1, 13, 0, 0}, noon - 182ull * 86400 * 10000000},
        {"EST5EDT,M3.2.0,M11.1.0", {2020, 7, 1, 8, 0, 0}, noon},
    };
    for (const Case& c : cases) {
        // A new object in each pass sets the zone for that case, so the conversions have to follow
        // TZ as it changes within one process.
        CTestEnvironmentVariable tz("TZ", c.zone);
        uint64_t fileTime = 0;
        ASSERT_TRUE(PlatformLocalTimeToFileTime(c.local, fileTime)) << c.zone;
        EXPECT_EQ(fileTime, c.utc) << c.zone;
        CCalendarTime back;
        ASSERT_TRUE(PlatformFileTimeToLocalTime(c.utc, back));
        EXPECT_EQ(back.m_Hour, c.local.m_Hour) << c.zone;
        EXPECT_EQ(back.m_Day, c.local.m_Day) << c.zone;
    }
    CCalendarTime utc;
    // Five seconds past noon, and the result does not depend on the local zone.
    ASSERT_TRUE(PlatformFileTimeToUtcTime(noon + 5 * 10000000ull, utc));
    EXPECT_EQ(utc.m_Year, 2020);
    EXPECT_EQ(utc.m_Hour, 12);
    EXPECT_EQ(utc.m_Second, 5);
}

TEST(DiskTemp, TemporaryFilesAreCreatedWithUniqueSafeNames)
{
    CTempFolder dir;
    CStr first, second;
    ASSERT_TRUE(PlatformCreateTempFile(dir.Path().c_str(), "Game/../Name", first));
    // The same folder and prefix again, so the difference has to come from the part that the call
    // adds.
    ASSERT_TRUE(PlatformCreateTempFile(dir.Path().c_str(), "Game/../Name", second));
    EXPECT_NE(std::string(first.GetText()), std::string(second.GetText()));
    const std::string name = std::filesystem::path(first.GetText()).filename().string();
    // Each slash became an underscore, so the name stays a single component inside the folder.
    EXPECT_EQ(name.rfind("Game_.._Name", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_EQ(std::filesystem::path(first.GetText()).parent_path().string(), dir.Path());
    EXPECT_EQ(std::filesystem::file_size(first.GetText()), 0u);
    EXPECT_EQ(std::filesystem::status(first.GetText()).permissions(), std::filesystem::perms(0600));
    // A missing folder is an error and is not created.
    EXPECT_FALSE(PlatformCreateTempFile(dir.Path("missing").c_str(), "x", first));
}

} // namespace
