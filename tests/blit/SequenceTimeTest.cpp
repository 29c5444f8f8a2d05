#include "blit/SequenceTime.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SequenceFrameAtTimeTest : public ::testing::Test
{
protected:
    void TearDown() override { UnpinPlatformClock(); }
    static void AtTick(int64_t milliseconds) { PinPlatformClock(milliseconds * 1000000); }
};

struct CFrameCase
{
    int64_t m_Tick;
    float m_Fps;
    uint32_t m_Count;
    uint32_t m_Phase;
    uint32_t m_Frame;
};

TEST_F(SequenceFrameAtTimeTest, CountsFramesFromTheTickAndThePhase)
{
    const CFrameCase cases[] = {
        {123456, 0.0f, 9, 0, 0},
        {123456, 0.0f, 5, 7, 2},
        // 1500 x 2 x 0.001f is a little above 3.
        {1500, 2.0f, 100, 0, 3},
        // 1.5 and a little: rounds up.
        {1500, 1.0f, 100, 0, 2},
        {1499, 1.0f, 100, 0, 1},
        {10000, 30.0f, 7, 0, 300 % 7},
        // Only the low 15 bits of the phase count.
        {0, 0.0f, 1000, 0x8000 + 12, 12},
        // The tick counts in 24 bits: 2^24 + 1000 ms is 1000 ms.
        {(int64_t(1) << 24) + 1000, 10.0f, 1000, 0, 10},
        // A negative time counts down from 2^32.
        {1000, -2.0f, 5, 0, uint32_t(-2) % 5},
    };
    for (const CFrameCase& c : cases) {
        AtTick(c.m_Tick);
        EXPECT_EQ(SequenceFrameAtTime(c.m_Fps, c.m_Count, c.m_Phase), c.m_Frame)
            << c.m_Tick << " " << c.m_Fps << " " << c.m_Phase;
    }
}

TEST_F(SequenceFrameAtTimeTest, NoFramesOrNoTimeGiveFrameZero)
{
    AtTick(5000);
    EXPECT_EQ(SequenceFrameAtTime(12.0f, 0, 3), 0u);
    EXPECT_EQ(SequenceFrameAtTime(std::nanf(""), 10, 0), 0u);
    EXPECT_EQ(SequenceFrameAtTime(INFINITY, 10, 0), 0u);
    EXPECT_EQ(SequenceFrameAtTime(1e30f, 10, 0), 0u);
}

} // namespace
