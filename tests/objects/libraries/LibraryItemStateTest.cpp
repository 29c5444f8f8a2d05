/*
 * Takes one item state through use, load and unload counting in a fixed order, since later
 * expectations build on the counts that earlier calls left behind.
 */
#include "objects/libraries/LibraryItemState.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryItemState, CountsUsesLoadsAndUnloads)
{
    CLibraryItemState state;
    EXPECT_EQ(state.m_LastUseTime, 0u);
    EXPECT_EQ(state.m_TotalUses, 0u);
    EXPECT_FALSE(state.m_Marked || state.m_Prepared || state.m_Notified);

    // The pinned clock reads 1000000 times the expected last-use time, so 4321 * 1000000 has to
    // come back as 4321.
    PinPlatformClock(int64_t(4321) * 1000000);
    state.ResetUseCount();
    state.Touch();
    state.Touch();
    UnpinPlatformClock();
    EXPECT_EQ(state.m_LastUseTime, 4321u);
    EXPECT_EQ(state.m_UsesSinceLoad, 2u);
    EXPECT_EQ(state.m_TotalUses, 2u);
    EXPECT_EQ(state.m_LoadCount, 1u);

    state.m_Marked = state.m_Prepared = state.m_Notified = true;
    state.ClearFlags();
    EXPECT_FALSE(state.m_Marked || state.m_Prepared || state.m_Notified);
    EXPECT_EQ(state.m_UnloadCount, 1u);

    state.ResetUseCount();
    EXPECT_EQ(state.m_UsesSinceLoad, 0u);
    EXPECT_EQ(state.m_TotalUses, 2u);
    EXPECT_EQ(state.m_LoadCount, 2u);
}

} // namespace
