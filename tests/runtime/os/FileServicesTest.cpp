/*
 * Tests the file helpers against real files in temporary folders: existence, write access, folder
 * creation, the read-only attribute, time stamps and temporary names. Paths are given with other
 * letter case and with backslashes, and must still find the same entries. Time stamps come in two
 * forms, a 64-bit count of 100-nanosecond steps since 1601 in UTC, and packed DOS date and time
 * words. Tests that convert between them set the time zone first, since the result depends on it.
 */
#include "runtime/os/FileServices.h"

#include "platform/DiskFileInfo.h"
#include "platform/FileTimes.h"
#include "platform/FolderListingCache.h"
#include "platform/ProcessPaths.h"
#include "runtime/strings/Str.h"

#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace zmtest;

// 2020-07-01 12:00:00 UTC.
constexpr uint64_t kNoon = 132380784000000000ull;
constexpr uint64_t kSecond = 10000000ull;
// A DOS date holds the year since 1980 from bit 9, the month from bit 5 and the day in the low
// five bits, so 2020 is stored as 40.
constexpr uint16_t kDate20200701 = (40 << 9) | (7 << 5) | 1;


// Letter case is ignored, wildcards work in the last part of the path, and a folder counts as
// existing. Empty and null paths answer false.
TEST(FileServices, ExistenceAndPatterns)
{
    CTempFolder dir;
    WriteFile(dir.Path("Data/Main.TXT"), "x");
    EXPECT_TRUE(FileExists(dir.Path("data/main.txt").c_str()));
    EXPECT_TRUE(FileExists(dir.Path("Data/*.txt").c_str()));
    EXPECT_TRUE(FileExists(dir.Path("Data").c_str()));
    EXPECT_FALSE(FileExists(dir.Path("Data/*.dat").c_str()));
    EXPECT_FALSE(FileExists(dir.Path("Other/*.*").c_str()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(nullptr));
}

// For an existing file the read-only attribute decides. For a missing one the folder decides, so a
// name in a missing folder is not writable.
TEST(FileServices, CanWriteFile)
{
    CTempFolder dir;
    std::filesystem::create_directories(dir.Path("Empty"));
    WriteFile(dir.Path("free.txt"), "x");
    WriteFile(dir.Path("locked.txt"), "x");
    SetReadOnly(dir.Path("locked.txt").c_str(), true);
    struct Case { std::string path; bool writable; };
    const Case cases[] = {
        {dir.Path("free.txt"), true},
        {dir.Path("locked.txt"), false},
        {dir.Path("Empty/new.txt"), true}, // an empty folder still lists its "." entry
        {dir.Path() + "\\EMPTY\\new.txt", true},
        {dir.Path("Missing/new.txt"), false},
        {dir.Path("Empty"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanWriteFile(c.path.c_str()), c.writable) << c.path;
}

TEST(FileServices, CanWriteFileOfAMissingFileAsksOnlyItsFolder)
{
    CTempFolder dir;
    for (int i = 0; i < 50; ++i)
        WriteFile(dir.Path("Files/File" + std::to_string(i) + ".dat"), "x");
    // The folder above stays as it is; its listing is trusted once it is old.
    const uint64_t longAgo = kFileTimeOfUnixEpoch + uint64_t(1600000000) * 10000000;
    // Sets the parent folder's times to 1600000000 seconds after the Unix epoch, in September
    // 2020, which makes it old enough for its listing to be kept.
    ASSERT_TRUE(PlatformSetFileTimes(dir.Path().c_str(), &longAgo, &longAgo));
    EXPECT_FALSE(CanWriteFile(dir.Path("Files/Missing/Deeper.dat").c_str()));
    EXPECT_TRUE(CanWriteFile(dir.Path("FILES/Missing.dat").c_str()));
    // Taken after the two lookups above, which may scan folders themselves. The ten calls in the
    // loop must then add no scan.
    const uint64_t before = PlatformGetFolderScanCount();
    for (int i = 0; i < 5; ++i) {
        // Each new file changes the folder, so a listing of it would be made again.
        WriteFile(dir.Path("Files/Added" + std::to_string(i) + ".dat"), "x");
        EXPECT_TRUE(CanWriteFile(dir.Path("Files/Missing.dat").c_str()));
        EXPECT_TRUE(CanWriteFile(dir.Path("FILES/Missing.dat").c_str()));
    }
    EXPECT_EQ(PlatformGetFolderScanCount() - before, 0u);
}

TEST(FileServices, CanWriteFileOfAMissingFileNeedsAFolderThatTakesNewFiles)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "every folder takes new files from root";
    CTempFolder dir;
    std::filesystem::create_directories(dir.Path("Closed"));
    // Mode 0555 allows listing and entering the folder but not creating files in it. Root ignores
    // these bits, hence the skip above.
    std::filesystem::permissions(dir.Path("Closed"), std::filesystem::perms(0555));
    EXPECT_FALSE(CanWriteFile(dir.Path("Closed/new.txt").c_str()));
    EXPECT_TRUE(CanWriteFile(dir.Path("new.txt").c_str()));
}

// True means that the call made at least one folder. A path that already exists, also in other
// letter case, gives false, and so does a file standing in the way; the result alone cannot tell
// these apart.
TEST(FileServices, CreateFolderPathMakesEachMissingLevel)
{
    CTempFolder dir;
    std::filesystem::create_directories(dir.Path("a"));
    EXPECT_TRUE(CreateFolderPath(dir.Path("a/b/c").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("a/b/c")));
    EXPECT_FALSE(CreateFolderPath(dir.Path("a/b/c").c_str()));
    EXPECT_FALSE(CreateFolderPath(dir.Path("A/B/C/").c_str()));
    EXPECT_TRUE(CreateFolderPath((dir.Path() + "\\x\\y/z\\").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("x/y/z")));
    WriteFile(dir.Path("file"), "x");
    EXPECT_FALSE(CreateFolderPath(dir.Path("file/sub").c_str()));
}

TEST(FileServices, ReadOnlyAttribute)
{
    CTempFolder dir;
    const std::string path = dir.Path("a.txt");
    WriteFile(path, "x");
    EXPECT_FALSE(IsReadOnly(path.c_str()));
    SetReadOnly(path.c_str(), true);
    EXPECT_TRUE(IsReadOnly(path.c_str()));
    EXPECT_TRUE(IsReadOnly(dir.Path("A.TXT").c_str()));
    SetReadOnly(path.c_str(), false);
    EXPECT_FALSE(IsReadOnly(path.c_str()));
    EXPECT_FALSE(IsReadOnly(dir.Path("missing").c_str()));
    // Setting the attribute on a missing file must not create it.
    SetReadOnly(dir.Path("missing").c_str(), true);
    EXPECT_FALSE(Exists(dir.Path("missing")));
}

TEST(FileServices, FileTimesRoundTripThroughTheMask)
{
    CTempFolder dir;
    const std::string path = dir.Path("stamp.bin");
    WriteFile(path, "x");
    // The extra 1234567 steps are about 0.12 seconds, so a stamp cut to whole seconds would fail.
    // WriteFileTime takes the value as its low and high 32-bit halves.
    const uint64_t t = kNoon + 1234567;
    ASSERT_TRUE(WriteFileTime(path.c_str(), uint32_t(t), uint32_t(t >> 32), kFileTimeWrite));
    // Masks 3 and 0 both read back the last write time.
    EXPECT_EQ(ReadFileTime(path.c_str(), 3), t);
    EXPECT_NE(ReadFileTime(path.c_str(), int(kFileTimeAccess)), t);
    ASSERT_TRUE(WriteFileTime(path.c_str(), uint32_t(t + 5), uint32_t((t + 5) >> 32), kFileTimeAccess));
    EXPECT_EQ(ReadFileTime(path.c_str(), int(kFileTimeAccess)), t + 5);
    EXPECT_EQ(ReadFileTime(path.c_str(), int(kFileTimeWrite)), t);
    // The creation time cannot be set here: the bit changes nothing and is no error.
    EXPECT_TRUE(WriteFileTime(path.c_str(), 1, 0, kFileTimeCreation));
    EXPECT_EQ(ReadFileTime(path.c_str(), 0), t);
    EXPECT_NE(ReadFileTime(path.c_str(), int(kFileTimeCreation)), 0u);
    // The access time stood at t + 5, so reading t afterwards shows that mask 7 wrote it too.
    ASSERT_TRUE(WriteFileTime(path.c_str(), uint32_t(t), uint32_t(t >> 32), 7));
    EXPECT_EQ(ReadFileTime(path.c_str(), int(kFileTimeAccess)), t);

    SetReadOnly(path.c_str(), true);
    EXPECT_FALSE(WriteFileTime(path.c_str(), 0, 0, kFileTimeWrite));
    EXPECT_EQ(ReadFileTime(dir.Path("missing").c_str(), 4), 0u);
    EXPECT_FALSE(WriteFileTime(dir.Path("missing").c_str(), 0, 0, kFileTimeWrite));
    // A folder answers 0, just as a missing file does.
    EXPECT_EQ(ReadFileTime(dir.Path().c_str(), 4), 0u);
}

TEST(FileServices, MakeTempFileNameCreatesTheFile)
{
    CTempFolder dir;
    CTestEnvironmentVariable tmp("TMPDIR", dir.Path().c_str());
    char name[kPathBufferSize];
    ASSERT_TRUE(MakeTempFileName(name, "Purchase"));
    const std::string path(name);
    CStr own;
    ASSERT_TRUE(PlatformGetOwnTempFolder(&own));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(path.rfind(std::string(own.GetText()) + "/Purchase", 0), 0u) << path;
    EXPECT_EQ(path.rfind(dir.Path(), 0), 0u) << path;
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    // The shell opens files of this folder only.
    CStr resolved;
    EXPECT_TRUE(PlatformResolveOwnTempFile(name, &resolved));

    // A name that cannot fit the buffer leaves no file behind.
    const std::string deep = dir.Path(std::string(240, 'd'));
    std::filesystem::create_directories(deep);
    CTestEnvironmentVariable deepTmp("TMPDIR", deep.c_str());
    EXPECT_FALSE(MakeTempFileName(name, "Purchase"));
    // The buffer still held the first name, so the failed call has to empty it.
    EXPECT_EQ(name[0], 0);
    CStr deepFolder;
    ASSERT_TRUE(PlatformGetOwnTempFolder(&deepFolder));
    EXPECT_TRUE(std::filesystem::is_empty(deepFolder.GetText()));
}

TEST(FileServices, DosStampsAreLocalTime)
{
    // A DOS time holds the hour from bit 11, the minute from bit 5 and the seconds halved, so 29
    // means 58 seconds. Noon UTC on a July day is 14:00 in the Central European zone and 8:00 in
    // the US Eastern one, both on summer time.
    struct Case { const char* zone; uint16_t date; uint16_t time; uint64_t utc; };
    const Case cases[] = {
        {"UTC0", kDate20200701, 12 << 11, kNoon},
        {"UTC0", kDate20200701, (12 << 11) | (0 << 5) | 29, kNoon + 58 * kSecond},
        {"CET-1CEST,M3.5.0,M10.5.0/3", kDate20200701, 14 << 11, kNoon},
        {"EST5EDT,M3.2.0,M11.1.0", kDate20200701, 8 << 11, kNoon},
        {"UTC0", (0 << 9) | (1 << 5) | 1, 0, 119600064000000000ull}, // 1980-01-01
    };
    for (const Case& c : cases) {
        CTestEnvironmentVariable tz("TZ", c.zone);
        EXPECT_EQ(DosTimeToFileTime(c.date, c.time), c.utc) << c.zone;
        uint16_t date = 0, time = 0;
        FileTimeToDosTime(c.utc, &date, &time);
        EXPECT_EQ(date, c.date) << c.zone;
        EXPECT_EQ(time, c.time) << c.zone;
    }
}

TEST(FileServices, DosStampsOutsideTheirRange)
{
    CTestEnvironmentVariable tz("TZ", "UTC0");
    // Month 0, day 0, hour 24 and minute 60 name no time.
    EXPECT_EQ(DosTimeToFileTime(0, 0), 0u);
    // Clearing the low five bits leaves day 0.
    EXPECT_EQ(DosTimeToFileTime(kDate20200701 & ~31, 0), 0u);
    EXPECT_EQ(DosTimeToFileTime(kDate20200701, 24 << 11), 0u);
    EXPECT_EQ(DosTimeToFileTime(kDate20200701, 60 << 5), 0u);
    uint16_t date = 1, time = 1;
    FileTimeToDosTime(0, &date, &time);
    // File time 0 lies in 1601, before the DOS range, and becomes its first day: 0x21 is year 0,
    // month 1, day 1.
    EXPECT_EQ(date, 0x21);
    EXPECT_EQ(time, 0);
    // The year field ends at 127, which is 2107, so a stamp in 2120 becomes the last one possible,
    // 2107-12-31 23:59:58.
    FileTimeToDosTime(kNoon + uint64_t(100) * 366 * 86400 * kSecond, &date, &time); // 2120
    EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(time, (23 << 11) | (59 << 5) | 29);
}

TEST(FileServices, NowIsUtcWhileConvertedStampsAreLocal)
{
    // POSIX zone strings count westwards, so "XYZ-5" is five hours ahead of UTC, or 300 minutes.
    CTestEnvironmentVariable tz("TZ", "XYZ-5");
    uint16_t utcDate = 0, utcTime = 0, localDate = 0, localTime = 0;
    GetDosDateTimeNow(&utcDate, &utcTime);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t fileTime =
        uint64_t(std::chrono::duration_cast<std::chrono::seconds>(now).count() + 11644473600ll) * kSecond;
    FileTimeToDosTime(fileTime, &localDate, &localTime);
    const int utcMinutes = (utcTime >> 11) * 60 + ((utcTime >> 5) & 63);
    const int localMinutes = (localTime >> 11) * 60 + ((localTime >> 5) & 63);
    // Brings the difference into 0 to 1439 when local time is already past midnight: 22:00 UTC and
    // 03:00 local give 180 - 1320 = -1140, which becomes 300.
    const int difference = ((localMinutes - utcMinutes) % 1440 + 1440) % 1440;
    // The clock is read twice, and a minute may turn over in between, so one minute either way is
    // allowed.
    EXPECT_GE(difference, 299);
    EXPECT_LE(difference, 301);
}

} // namespace
