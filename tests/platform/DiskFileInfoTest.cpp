/*
 * Checks the read-only flag and the file times by setting them on a file and reading them back
 * through CDiskFileInfo. The read-only test also opens and removes the file, because the flag has
 * to govern those calls as well.
 */
#include "platform/DiskFileInfo.h"

#include "platform/DiskFileHandle.h"
#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zmtest;

TEST(DiskFile, ReadOnlyIsTheOwnerWriteBitForEveryUser)
{
    CTempFolder dir;
    const std::string path = dir.Path("locked.txt");
    WriteFile(path, "keep");
    ASSERT_TRUE(PlatformSetReadOnly(path.c_str(), true));
    CDiskFileInfo info;
    ASSERT_TRUE(PlatformGetFileInfo(path.c_str(), info));
    EXPECT_TRUE(info.m_ReadOnly);
    // Root may write whatever the permission bits say, and removing a file depends on its folder's
    // permissions. The refusals here therefore need a check of the file's own write bit.
    EXPECT_EQ(PlatformOpenFile(path.c_str(), EDiskOpenMode::ReadWrite), nullptr);
    EXPECT_EQ(PlatformOpenFile(path.c_str(), EDiskOpenMode::CreateWrite), nullptr);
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

TEST(DiskTimes, FileTimesRoundTripExactly)
{
    CTempFolder dir;
    const std::string path = dir.Path("stamp.txt");
    WriteFile(path, "x");
    // 2021-03-04 05:06:07.1234567 UTC and a time before 1970.
    const uint64_t times[] = {132592839671234567ull, 116444736000000000ull - 1234567ull};
    // Times count units of 100 nanoseconds, so rounding to microseconds would lose the last digit.
    // The second value is 0.1234567 seconds before 1970, which splits into second -1 and a
    // fraction of 0.8765433.
    for (uint64_t t : times) {
        // One second later than the write time, so that swapped fields would show.
        const uint64_t access = t + 10000000;
        ASSERT_TRUE(PlatformSetFileTimes(path.c_str(), &access, &t));
        CDiskFileInfo info;
        ASSERT_TRUE(PlatformGetFileInfo(path.c_str(), info));
        EXPECT_EQ(info.m_WriteTime, t);
        EXPECT_EQ(info.m_AccessTime, access);
    }
    // Null keeps a time.
    const uint64_t write = 132592839670000000ull;
    ASSERT_TRUE(PlatformSetFileTimes(path.c_str(), nullptr, &write));
    CDiskFileInfo info;
    ASSERT_TRUE(PlatformGetFileInfo(path.c_str(), info));
    // The access time is still the one set in the last pass of the loop.
    EXPECT_EQ(info.m_AccessTime, times[1] + 10000000);
    EXPECT_FALSE(PlatformSetFileTimes(dir.Path("missing").c_str(), nullptr, &write));
}

} // namespace
