/*
 * Exercises the pointer state, the cursor it draws, the system cursor's visibility and the
 * keyboard repeat times. All tests drive one shared CMouseState, so the fixture resets it before
 * and after each test and also puts back the process-wide cursor and keyboard settings. An
 * observer writes every platform cursor change into a list, which lets a test check how often the
 * cursor was set as well as which one is showing at the end. Animation tests first choose a
 * sequence, then a position, then advance or draw, because choosing a sequence can move the
 * position.
 */
#include "windows/MouseState.h"

#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/sequences/Sequence.h"
#include "platform/WindowState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class MouseState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes before the observer is installed, so m_Cursors starts without any cursor
        // change the reset itself might make.
        m_Mouse.Reset();
        m_PreviousObserver = PlatformObserveCursor(&Record, this);
    }
    void TearDown() override
    {
        // Record writes through the fixture pointer, so the fixture is unhooked before it goes
        // away and before the reset below.
        PlatformObserveCursor(m_PreviousObserver, nullptr);
        // Runs while m_Sequences still owns its sequences, since the members are destroyed only
        // after TearDown returns.
        m_Mouse.Reset();
        ForgetSavedSystemCursor();
        PlatformSetKeyboardRepeat(kDefaultKeyboardDelay, kDefaultKeyboardSpeed);
    }

    // Static because the platform takes a plain function; the fixture comes back through the user
    // pointer.
    static void Record(CursorHandle, CursorHandle cursor, void* user)
    {
        static_cast<MouseState*>(user)->m_Cursors.push_back(cursor);
    }

    // A sequence of `count` one-pixel frames at the rate.
    CSequence& MakeSequence(uint32_t count, float framesPerSecond)
    {
        auto sequence = std::make_unique<CSequence>();
        for (uint32_t i = 0; i < count; ++i) {
            auto* frame = new CFrame();
            // One pixel at 16 bits is two bytes, the size that the drawing test fills in each
            // frame.
            frame->Create(1, 1, 16);
            sequence->AddFrame(frame, false, false);
        }
        sequence->m_FramesPerSecond = framesPerSecond;
        m_Sequences.push_back(std::move(sequence));
        // The reference outlives later calls: growing the vector moves the unique_ptr, not the
        // sequence it points to.
        return *m_Sequences.back();
    }

    CMouseState& m_Mouse = CMouseState::GetInstance();
    CursorObserver m_PreviousObserver = nullptr;
    std::vector<CursorHandle> m_Cursors;
    std::vector<std::unique_ptr<CSequence>> m_Sequences;
};

// A plain press sets only the down bit, while a double click sets the down and the pending bit.
// ConsumePress takes a mask, and one pending button in it is enough: right | middle succeeds with
// only right pending. Consuming clears both bits, so the same press cannot be claimed twice.
TEST_F(MouseState, APressIsPendingOnlyAfterADoubleClickAndIsConsumedOnce)
{
    m_Mouse.ButtonDown(kMouseLeft);
    EXPECT_EQ(m_Mouse.GetButtons(), kMouseLeft);
    EXPECT_FALSE(m_Mouse.ConsumePress(kMouseLeft)) << "a plain press leaves nothing for the claim";
    m_Mouse.ButtonUp(kMouseLeft);
    EXPECT_EQ(m_Mouse.GetButtons(), 0u);

    m_Mouse.DoubleClick(kMouseRight);
    EXPECT_EQ(m_Mouse.GetButtons(), kMouseRight);
    EXPECT_EQ(m_Mouse.GetPendingPresses(), kMouseRight);
    EXPECT_FALSE(m_Mouse.ConsumePress(kMouseLeft));
    EXPECT_TRUE(m_Mouse.ConsumePress(kMouseRight | kMouseMiddle));
    EXPECT_EQ(m_Mouse.GetButtons(), 0u) << "a consumed press clears the down bit too";
    EXPECT_FALSE(m_Mouse.ConsumePress(kMouseRight));
}

// The fraction stays behind after each take. 2.75 gives 2 and leaves 0.75; adding 0.5 makes 1.25,
// which gives 1 and leaves 0.25; adding -3.5 makes -3.25, which gives -3 where rounding down would
// give -4.
TEST_F(MouseState, WheelNotchesAreTakenWholeAndKeepTheirFraction)
{
    m_Mouse.AddWheelNotches(2.75f);
    EXPECT_EQ(m_Mouse.TakeWheelNotches(), 2);
    EXPECT_EQ(m_Mouse.TakeWheelNotches(), 0);
    m_Mouse.AddWheelNotches(0.5f);
    EXPECT_EQ(m_Mouse.TakeWheelNotches(), 1);
    m_Mouse.AddWheelNotches(-3.5f);
    EXPECT_EQ(m_Mouse.TakeWheelNotches(), -3) << "toward zero";
}

TEST_F(MouseState, SetPositionMovesTheSystemPointer)
{
    m_Mouse.SetPosition(120, -4);
    int32_t x = 0, y = 0;
    PlatformGetCursorPos(x, y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, -4);
    EXPECT_EQ(m_Mouse.GetPosition(), (CIntPoint{120, -4}));
    m_Mouse.StorePosition(5, 6);
    PlatformGetCursorPos(x, y);
    EXPECT_EQ(x, 120) << "a position the host reported does not move the pointer again";
}

// Positions are in frames and may be fractional; m_Seconds is turned into frames by the rate of 10
// a second that the test uses.
struct CAnimationCase
{
    uint32_t m_Frames;
    bool m_Loop;
    bool m_Reverse;
    float m_Start;
    float m_Seconds;
    float m_Expected;
};

// Each step is seconds times 10 frames: 0.35 s from 0 gives 3.5, and 0.15 s backwards from 3 gives
// 1.5. A wrap lands exactly on an end frame and drops the overshoot.
TEST_F(MouseState, TheCursorAnimationWrapsOrStopsAtItsEnds)
{
    const CAnimationCase cases[] = {
        {4, true, false, 0.0f, 0.35f, 3.5f},  // below the end
        {4, true, false, 3.5f, 0.1f, 0.0f},   // 4.5 wraps to 0, not to 0.5
        {4, false, false, 3.5f, 0.1f, 3.0f},  // stops on the last frame
        {4, true, true, 0.5f, 0.1f, 3.0f},    // backwards past 0 wraps to the last frame
        {4, false, true, 0.5f, 0.1f, 0.0f},   // and stops on frame 0
        {4, false, true, 3.0f, 0.15f, 1.5f},
        {1, true, false, 0.0f, 5.0f, 0.0f},   // one frame never moves
        {0, true, false, 0.0f, 5.0f, 0.0f},
    };
    for (const CAnimationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_Frames << " frames, loop " << c.m_Loop << ", reverse " << c.m_Reverse
                                        << ", from " << c.m_Start << " by " << c.m_Seconds);
        m_Mouse.SetCursorSequence(&MakeSequence(c.m_Frames, 10.0f), c.m_Loop, c.m_Reverse);
        // Must follow SetCursorSequence, which may pick a start of its own, such as the last frame
        // for a reversed sequence.
        m_Mouse.SetAnimationPosition(c.m_Start);
        m_Mouse.AdvanceCursor(c.m_Seconds);
        EXPECT_FLOAT_EQ(m_Mouse.GetAnimationPosition(), c.m_Expected);
    }
}

// Position 5 exists among 6 frames and is kept, but not among 3, so it falls back to 0. Playing 7
// frames backwards starts at 6, and ResetAnimation returns there instead of to 0.
TEST_F(MouseState, ANewSequenceStartsWhereItsFramesAllow)
{
    m_Mouse.SetCursorSequence(&MakeSequence(8, 10.0f), true, false);
    m_Mouse.SetAnimationPosition(5.0f);
    m_Mouse.SetCursorSequence(&MakeSequence(6, 10.0f), true, false);
    EXPECT_FLOAT_EQ(m_Mouse.GetAnimationPosition(), 5.0f) << "a position the new sequence has stays";
    m_Mouse.SetCursorSequence(&MakeSequence(3, 10.0f), true, false);
    EXPECT_FLOAT_EQ(m_Mouse.GetAnimationPosition(), 0.0f) << "a shorter sequence starts again";
    CSequence& reverse = MakeSequence(7, 10.0f);
    // Making the 7-frame sequence does not select it, so the 3-frame one at index 2 is still
    // current.
    EXPECT_EQ(m_Mouse.GetCursorSequence(), m_Sequences[2].get());
    EXPECT_EQ(m_Mouse.SetCursorSequence(&reverse, false, true), m_Sequences[2].get()) << "the previous one comes back";
    EXPECT_FLOAT_EQ(m_Mouse.GetAnimationPosition(), 6.0f) << "backwards starts on the last frame";
    m_Mouse.SetAnimationPosition(2.0f);
    m_Mouse.ResetAnimation();
    EXPECT_FLOAT_EQ(m_Mouse.GetAnimationPosition(), 6.0f);
}

TEST_F(MouseState, TheCursorFrameOfTheAnimationIsDrawnAtThePointerWhileTheEnginePointerIsOn)
{
    CSequence& cursor = MakeSequence(3, 10.0f);
    cursor.m_BlitTypeIndex = 0; // Normal
    for (uint32_t i = 0; i < 3; ++i) {
        CFrame* frame = cursor.GetFrame(int32_t(i));
        // Both bytes of the pixel get the same value, so the frames read 0x1111, 0x2222 and 0x3333
        // in either byte order and each can be told apart on screen.
        std::memset(frame->GetPixels(), int(0x11 * (i + 1)), 2);
    }
    CFrame screen;
    screen.Create(8, 8, 16);
    m_Mouse.SetCursorSequence(&cursor, true, false);
    m_Mouse.StorePosition(5, 2);
    m_Mouse.SetAnimationPosition(1.75f);
    m_Mouse.DrawCursor(&screen);
    // Row offsets count pixels, hence the factor 2 to reach bytes; memcpy reads the value without
    // needing an aligned address.
    const auto pixel = [&screen](int32_t x, int32_t y) {
        uint16_t value = 0;
        std::memcpy(&value, screen.GetPixels() + (size_t(screen.GetRowOffsets()[y]) + size_t(x)) * 2, 2);
        return value;
    };
    EXPECT_EQ(pixel(5, 2), 0) << "nothing while the engine pointer is off";
    m_Mouse.ActivateEnginePointer();
    m_Mouse.DrawCursor(&screen);
    EXPECT_EQ(pixel(5, 2), 0x2222) << "frame 1 of position 1.75, its hot spot at the pointer";
    EXPECT_EQ(pixel(4, 2), 0);
}

TEST_F(MouseState, AtTheMenusScaleThePointerIsDrawnLargerAroundItsHotSpot)
{
    // A 4 x 3 arrow whose hot spot is its pixel (1, 1).
    CSequence& cursor = MakeSequence(1, 10.0f);
    cursor.m_BlitTypeIndex = 0; // Normal
    CFrame* arrow = cursor.GetFrame(0);
    // Creates the helper's one-pixel frame again at 4 x 3 pixels.
    arrow->Create(4, 3, 16);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            std::memcpy(arrow->GetPixels() + (size_t(arrow->GetRowOffsets()[y]) + size_t(x)) * 2, "\x22\x22", 2);
    // The origin is the negated hot spot: pixel (1, 1) lands on the pointer when the frame is
    // shifted by (-1, -1).
    arrow->SetOrigin(-1, -1);
    // The display depth is global, so it is kept here and put back right after drawing.
    const uint32_t depth = GetDisplayDepth();
    SetDisplayDepth(16);
    CFrame screen;
    screen.Create(24, 24, 16);
    // Clears from the first pixel to the end of row 23, including any gap between rows, so that
    // every nonzero pixel found below was drawn by the cursor.
    std::memset(screen.GetPixels(), 0, size_t(screen.GetRowOffsets()[23] + 24) * 2);
    m_Mouse.SetCursorSequence(&cursor, true, false);
    m_Mouse.StorePosition(10, 10);
    m_Mouse.ActivateEnginePointer();
    m_Mouse.SetCursorScale(2.0f);
    m_Mouse.DrawCursor(&screen);
    SetDisplayDepth(depth);
    // Starts inside out, so the first painted pixel sets all four edges. Right and bottom are
    // exclusive, hence the + 1. At scale 2 the hot spot lies 2 pixels in, so the left edge is 10 -
    // 2 = 8 and the right edge 8 + 4 * 2 = 16.
    CIntRect drawn{24, 24, 0, 0};
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            uint16_t value = 0;
            std::memcpy(&value, screen.GetPixels() + (size_t(screen.GetRowOffsets()[y]) + size_t(x)) * 2, 2);
            if (value == 0)
                continue;
            EXPECT_EQ(value, 0x2222) << x << "," << y;
            drawn = {std::min(drawn.left, x), std::min(drawn.top, y), std::max(drawn.right, x + 1),
                     std::max(drawn.bottom, y + 1)};
        }
    EXPECT_EQ(drawn, (CIntRect{8, 8, 16, 14})) << "8 x 6, the hot spot two pixels in from its top left";
    EXPECT_EQ(arrow->GetWidth(), 4) << "the sequence keeps its own frame";
}

// Passing means getting to the end without a crash: first with no sequence at all, then with one
// that has no frames to choose from.
TEST_F(MouseState, NoSequenceIsSafeEverywhere)
{
    EXPECT_EQ(m_Mouse.SetCursorSequence(nullptr, true, true), nullptr);
    m_Mouse.ResetAnimation();
    m_Mouse.AdvanceCursor(1.0f);
    m_Mouse.ActivateEnginePointer();
    CFrame screen;
    screen.Create(4, 4, 16);
    m_Mouse.DrawCursor(&screen);
    m_Mouse.DrawCursor(nullptr);
    m_Mouse.SetCursorSequence(&MakeSequence(0, 10.0f), true, false);
    m_Mouse.DrawCursor(&screen);
    SUCCEED();
}

// The system cursor: hidden (true) or shown, by engine pointer, outside and sequence.
struct CCursorRuleCase
{
    bool m_Active;
    bool m_Outside;
    bool m_Sequence;
    bool m_Hidden;
};

// The eight rows cover every combination. Outside, the system cursor shows. Inside, it is hidden
// unless the engine pointer is active without a sequence, when there would be no pointer image to
// draw.
TEST_F(MouseState, TheSystemCursorShowsByTheRuleOfTheEnginePointer)
{
    constexpr CursorHandle kHostCursor = 77;
    const CCursorRuleCase cases[] = {
        {true, false, true, true},   {true, false, false, false}, {true, true, true, false},
        {true, true, false, false},  {false, false, true, true},  {false, false, false, true},
        {false, true, true, false},  {false, true, false, false},
    };
    CSequence& pointer = MakeSequence(2, 10.0f);
    for (const CCursorRuleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << c.m_Active << ", outside " << c.m_Outside << ", sequence "
                                        << c.m_Sequence);
        // As at load: the host's cursor was showing and is hidden, so it is saved.
        ForgetSavedSystemCursor();
        PlatformSetCursor(kHostCursor);
        HideSystemCursor();
        // Drops the changes made by the setup above, so that the list holds only what the rule
        // does.
        m_Cursors.clear();
        m_Mouse.SetCursorSequence(c.m_Sequence ? &pointer : nullptr, true, false);
        if (c.m_Outside)
            m_Mouse.MarkOutside();
        else
            m_Mouse.MarkInside();
        m_Mouse.SetEnginePointerActive(c.m_Active);
        // Called explicitly because SetEnginePointerActive applies the rule only when the flag
        // changes, and some rows leave it as it was.
        m_Mouse.ApplySystemCursor();
        EXPECT_EQ(PlatformGetCursor(), c.m_Hidden ? kNoCursor : kHostCursor);
        // An ASSERT, since calling back() on an empty vector is undefined.
        ASSERT_FALSE(m_Cursors.empty());
        EXPECT_EQ(m_Cursors.back(), c.m_Hidden ? kNoCursor : kHostCursor);
    }
}

// A second hide finds kNoCursor showing; saving that over 55 would leave nothing to restore.
TEST_F(MouseState, ShowingAgainRestoresTheHostsCursorAfterRepeatedHides)
{
    constexpr CursorHandle kHostCursor = 55;
    ForgetSavedSystemCursor();
    PlatformSetCursor(kHostCursor);
    m_Mouse.SetCursorSequence(&MakeSequence(2, 10.0f), true, false);
    m_Mouse.MarkInside();
    m_Mouse.ActivateEnginePointer();
    m_Mouse.ActivateEnginePointer();
    m_Mouse.ApplySystemCursor();
    EXPECT_EQ(PlatformGetCursor(), kNoCursor);
    EXPECT_EQ(GetSavedSystemCursor(), kHostCursor) << "hiding a hidden cursor keeps the host's";
    m_Mouse.MarkOutside();
    m_Mouse.ApplySystemCursor();
    EXPECT_EQ(PlatformGetCursor(), kHostCursor);
    // One entry for the setup, one for each of the two activations, and one for each
    // ApplySystemCursor. Choosing a sequence and marking inside or outside set no cursor.
    EXPECT_EQ(m_Cursors, (std::vector<CursorHandle>{kHostCursor, kNoCursor, kNoCursor, kNoCursor, kHostCursor}));
}

// The hide finds no cursor showing, so there is none to save and the show falls back to the arrow.
TEST_F(MouseState, ShowingWithNothingSavedShowsTheArrow)
{
    ForgetSavedSystemCursor();
    PlatformSetCursor(kNoCursor);
    HideSystemCursor();
    EXPECT_EQ(GetSavedSystemCursor(), kNoCursor);
    ShowSystemCursor();
    EXPECT_EQ(PlatformGetCursor(), PlatformLoadArrowCursor());
}

// Both calls return the flag as it was before. The recorded count goes from 1 for the setup to 2
// on the real change and 3 on the activation, although the pointer was already active by then.
TEST_F(MouseState, ChangingTheEnginePointerAppliesItsRuleOnlyOnAChange)
{
    ForgetSavedSystemCursor();
    PlatformSetCursor(9);
    m_Mouse.MarkOutside();
    EXPECT_FALSE(m_Mouse.SetEnginePointerActive(false));
    EXPECT_TRUE(m_Cursors.size() == 1) << "an unchanged flag does nothing";
    EXPECT_FALSE(m_Mouse.SetEnginePointerActive(true));
    // Cursor 9 was showing but never hidden, so it was not saved and the arrow appears in its
    // place.
    EXPECT_EQ(PlatformGetCursor(), PlatformLoadArrowCursor()) << "outside: the system cursor shows";
    EXPECT_TRUE(m_Mouse.ActivateEnginePointer());
    EXPECT_EQ(m_Cursors.size(), 3u) << "activating applies the rule every time";
}

struct CRepeatCase
{
    int32_t m_Delay;
    int32_t m_Speed;
    double m_DelaySeconds;
    double m_IntervalSeconds;
};

// The delay is (setting + 1) * 0.25 s with the setting held to 0..3, so 9 counts as 3 and gives 1
// s. The interval runs in a straight line from 0.4 s at speed 0 to 1/30 s at 31: speed 15 adds
// 16/31 of the 11/30 s between them, about 0.2226 s.
TEST_F(MouseState, KeyboardRepeatSettingsGiveTheDelayAndIntervalClamped)
{
    const CRepeatCase cases[] = {
        {0, 0, 0.25, 0.4},          {1, 31, 0.5, 1.0 / 30.0}, {2, 31, 0.75, 1.0 / 30.0},
        {3, 15, 1.0, 1.0 / 30.0 + 16.0 / 31.0 * 11.0 / 30.0}, {-4, -1, 0.25, 0.4},
        {9, 99, 1.0, 1.0 / 30.0},
    };
    for (const CRepeatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.m_Delay << ", speed " << c.m_Speed);
        PlatformSetKeyboardRepeat(c.m_Delay, c.m_Speed);
        EXPECT_DOUBLE_EQ(GetKeyboardRepeatDelay(), c.m_DelaySeconds);
        EXPECT_NEAR(GetKeyboardRepeatInterval(), c.m_IntervalSeconds, 1e-12);
    }
    PlatformSetKeyboardRepeat(0, 0);
    // The cast truncates, so an interval a hair under 0.4 could turn into 399.
    EXPECT_EQ(uint32_t(GetKeyboardRepeatInterval() * 1000.0), 400u) << "the slowest speed is 400 whole ms";
    PlatformSetKeyboardRepeat(kDefaultKeyboardDelay, kDefaultKeyboardSpeed);
    EXPECT_EQ(PlatformGetKeyboardDelay(), 1);
    EXPECT_EQ(PlatformGetKeyboardSpeed(), 31);
}

} // namespace
