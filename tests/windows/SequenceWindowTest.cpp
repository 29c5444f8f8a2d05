/*
 * Checks how a window playing a picture sequence turns time into a frame index: a tick moves the
 * position by seconds times rate, the position loops at the frame count, and rounding picks the
 * frame. The fixture puts its windows on a scripted screen, so time and pointer moves can arrive
 * through it, while other tests tick, set or draw the window directly. Empty, absent and extremely
 * fast sequences must come through without hanging.
 */
#include "windows/SequenceWindow.h"

#include "graphics/frames/Frame.h"
#include "graphics/sequences/Sequence.h"
#include "tests/graphics/text/FontFixtures.h"
#include "tests/windows/ControlFixtures.h"
#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class SequenceWindow : public CScriptedInputTest
{
protected:
    // The window becomes a child of the screen, and no test deletes the pointer it gets back.
    CJSequenceWindow* Make(CSequence* sequence)
    {
        auto* window = new CJSequenceWindow(&m_Input.Screen(), sequence, "");
        m_Input.Screen().AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        return window;
    }
};

TEST_F(SequenceWindow, TenFramesAtTenAFrameShowFrameFiveAfterHalfASecondAndTwoAfterOnePointTwo)
{
    CTestSequence sequence(10, 10.0f);
    CJSequenceWindow* window = Make(&sequence);
    EXPECT_EQ(window->GetWidth(), 8);
    EXPECT_EQ(window->GetHeight(), 6);
    EXPECT_FALSE(window->IsEnabled()) << "it takes no input";
    // 500 ms at 10 frames a second moves the position from 0 to 5; the next 700 ms take it to 12,
    // past the 10 frames.
    m_Input.Tick(500);
    EXPECT_EQ(window->GetFrameIndex(), 5);
    m_Input.Tick(700);
    EXPECT_EQ(window->GetFrameIndex(), 2) << "12 frames loop to 2";
}

TEST_F(SequenceWindow, ThePositionRoundsHalfToEven)
{
    CTestSequence sequence(10, 1.0f);
    CJSequenceWindow* window = Make(&sequence);
    struct CCase
    {
        float m_Position;
        int32_t m_Frame;
    };
    // Ties go to the even neighbour: 2.5 gives 2, but 3.5 gives 4.
    for (const CCase& c : {CCase{2.5f, 2}, CCase{3.5f, 4}, CCase{0.49f, 0}, CCase{8.5f, 8}}) {
        window->SetFramePosition(c.m_Position);
        EXPECT_EQ(window->GetFrameIndex(), c.m_Frame) << c.m_Position;
    }
    // 9.5 rounds to 10, so it loops to -0.5, shown as frame 0.
    window->SetFramePosition(9.5f);
    // A tick of no time advances nothing, so 9.5 - 10 = -0.5 comes from the looping alone.
    window->Tick(0.0f);
    EXPECT_FLOAT_EQ(window->GetFramePosition(), -0.5f);
    EXPECT_EQ(window->GetFrameIndex(), 0);
}

TEST_F(SequenceWindow, SequencesWithoutFramesOrWithAHugeStepNeverHang)
{
    CTestSequence empty(0, 10.0f);
    CJSequenceWindow* none = Make(&empty);
    none->Tick(1.0f);
    EXPECT_EQ(none->GetFramePosition(), 0.0f);
    EXPECT_EQ(none->GetWidth(), 0) << "an empty sequence takes no room";
    EXPECT_EQ(none->GetFrameIndex(), -1);

    // At 1e30 a float no longer changes when 10 is subtracted, so looping by repeated subtraction
    // would never end. Only the range of the index is checked.
    CTestSequence sequence(10, 1e30f);
    CJSequenceWindow* fast = Make(&sequence);
    fast->Tick(1.0f);
    EXPECT_GE(fast->GetFrameIndex(), 0);
    EXPECT_LT(fast->GetFrameIndex(), 10);
    // An infinite step leaves no remainder to loop to, so the position must return to 0.
    fast->SetSpeed(std::numeric_limits<float>::infinity());
    fast->Tick(1.0f);
    EXPECT_EQ(fast->GetFramePosition(), 0.0f);

    CJSequenceWindow* nothing = Make(nullptr);
    nothing->Tick(1.0f);
    nothing->Draw(&m_Input.Target());
}

TEST_F(SequenceWindow, TheFrameAtThePositionIsDrawnAtTheOrigin)
{
    CTestSequence sequence(3, 1.0f);
    CJSequenceWindow* window = Make(&sequence);
    window->SetFramePosition(1.0f);
    CRecordingFrame frame;
    window->Draw(&frame);
    ASSERT_EQ(frame.m_Drawn.size(), 1u);
    EXPECT_EQ(frame.m_Drawn[0].m_pSource, sequence.GetFrame(1));
    EXPECT_EQ(frame.m_Drawn[0].m_X, 0);
    EXPECT_EQ(frame.m_Drawn[0].m_Y, 0);
}

TEST_F(SequenceWindow, AToolTipTextShowsAtThePointer)
{
    CTestSequence sequence(3, 1.0f);
    CJSequenceWindow* window = Make(&sequence);
    window->SetPosition(100, 100);
    window->SetToolTipText("Sparkles");
    // Disabled windows get pointer moves only when they track them.
    window->SetTracksPointerWhenDisabled(true);
    // This point is 4 right of and 2 below the window's corner.
    m_Input.Run({{{MoveTo(104, 102)}}});
    EXPECT_EQ(std::string(m_Input.Screen().GetToolTipText().GetText()), "Sparkles");
    window->SetToolTipText("");
    m_Input.Run({{{MoveTo(105, 102)}}});
    EXPECT_TRUE(m_Input.Screen().GetToolTipText().IsEmpty());
}

} // namespace
