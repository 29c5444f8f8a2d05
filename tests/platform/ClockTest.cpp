/*
 * Checks the nanosecond clock and the millisecond tick count derived from it, both pinned and
 * running.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, PinnedClockStandsStillAndTheTickCountFollowsIt)
{
    // One nanosecond short of the next millisecond, so rounding would give 0x01000006.
    PinPlatformClock(0x01000005LL * 1000000 + 999999);
    EXPECT_EQ(PlatformClockNanoseconds(), 0x01000005LL * 1000000 + 999999);
    EXPECT_EQ(PlatformClockNanoseconds(), 0x01000005LL * 1000000 + 999999);
    EXPECT_EQ(PlatformTickCount(), 0x01000005u) << "milliseconds are truncated";
    // 2^32 + 7 milliseconds, of which the low 32 bits are 7.
    PinPlatformClock((int64_t(1) << 32) * 1000000 + 7000000);
    EXPECT_EQ(PlatformTickCount(), 7u) << "the tick count wraps at 32 bits";
    // A negative time is raised to 0.
    PinPlatformClock(-5);
    EXPECT_EQ(PlatformClockNanoseconds(), 0);
    // The pin is shared state and would freeze the clock for later tests.
    UnpinPlatformClock();
}

TEST(Clock, RunningClockNeverGoesBack)
{
    const int64_t first = PlatformClockNanoseconds();
    const int64_t second = PlatformClockNanoseconds();
    EXPECT_GT(first, 0);
    EXPECT_GE(second, first);
    EXPECT_EQ(PlatformClockFrequency(), 1000000000);
}

} // namespace
