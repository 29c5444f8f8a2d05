/*
 * Converts known instants between file time and local calendar time under several time zones, then
 * one to UTC.
 */
#include "platform/FileTimes.h"

#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace zmtest;

TEST(DiskTimes, LocalTimeFollowsTheTimeZone)
{
    struct Case { const char* zone; CCalendarTime local; uint64_t utc; };
    // 2020-07-01 12:00:00 UTC.
    const uint64_t noon = 132380784000000000ull;
    // File times count 100-nanosecond ticks, so a day is 86400 * 10000000 of them. From 1 January
    // to 1 July 2020, a leap year, is 182 days; that row has Central European winter time, one
    // hour ahead, so noon UTC reads 13.
    const Case cases[] = {
        {"UTC0", {2020, 7, 1, 12, 0, 0}, noon},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2020, 7, 1, 14, 0, 0}, noon},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2020, 1, 1, 13, 0, 0}, noon - 182ull * 86400 * 10000000},
        {"EST5EDT,M3.2.0,M11.1.0", {2020, 7, 1, 8, 0, 0}, noon},
    };
    for (const Case& c : cases) {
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
    ASSERT_TRUE(PlatformFileTimeToUtcTime(noon + 5 * 10000000ull, utc));
    EXPECT_EQ(utc.m_Year, 2020);
    EXPECT_EQ(utc.m_Hour, 12);
    EXPECT_EQ(utc.m_Second, 5);
}

} // namespace
