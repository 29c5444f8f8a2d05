// Framed and dialog windows through the scripted-input harness: the title bar, presses
// that never fall through, the drag that moves a framed window but not a dialog, and
// the dialog keys.

#include "windows/FramedWindow.h"

#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A probe "Behind" under the whole screen that takes presses, and the window the test
// puts in front of it.
class FramedWindow : public CScriptedInputTest
{
protected:
    // The probe is added first and fills the screen, so a press that a window in front lets
    // through shows up in the log as a call to "Behind".
    void SetUp() override
    {
        m_pBehind = Add("Behind", {0, 0, 640, 480});
        m_pBehind->m_TakesDown = true;
        m_pBehind->m_TakesUp = true;
    }
    // Sets the rectangle after the window has been added, so it replaces the size that came from
    // the caption, and then activates the window to bring it in front of the probe.
    template <class T> T* Make(const char* caption, const CIntRect& rect)
    {
        auto* window = new T(&m_Input.Screen(), caption);
        m_Input.Screen().AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        window->SetRect(rect);
        m_Input.Screen().ActivateChild(window);
        return window;
    }

    CProbeWindow* m_pBehind = nullptr;
};

TEST_F(FramedWindow, ACaptionSetsTheMinimumSizeAndATitleBarAboveTheChildren)
{
    // Ascent 10, glyphs 6 wide: "Options" is 42 wide.
    auto* framed = new CJFramedWindow(&m_Input.Screen(), "Options");
    // Added by hand because Make would overwrite the size that the caption gives, which is what is
    // checked here.
    m_Input.Screen().AddChild(framed, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    EXPECT_GE(framed->GetWidth(), 45);
    EXPECT_GE(framed->GetHeight(), 10);
    // The title bar is the font's ascent of 10, 4 pixels above and below it, and 2 more: 20 in
    // all. Without a caption there is no bar, and the children start at 0.
    EXPECT_EQ(framed->GetClientTop(), 10 + 4 * 2 + 2);
    EXPECT_GE(framed->GetMinimumWidth(), 10);
    EXPECT_GE(framed->GetMinimumHeight(), 10);
    auto* bare = Make<CJFramedWindow>("", {0, 0, 100, 100});
    EXPECT_EQ(bare->GetClientTop(), 0);
}

TEST_F(FramedWindow, PressesInsideAreTakenAndALeftDragMovesAFramedWindowButNotADialog)
{
    const struct
    {
        const char* m_Name;
        bool m_Dialog;
        // 0 is the left button and 1 the right.
        int32_t m_Button;
        CIntRect m_After;
    } cases[] = {
        {"framed, left drag", false, 0, {110, 105, 310, 205}},
        {"framed, right drag", false, 1, {100, 100, 300, 200}},
        {"dialog, left drag", true, 0, {100, 100, 300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CJFramedWindow* window = c.m_Dialog ? Make<CJDialogWindow>("Options", {100, 100, 300, 200})
                                            : Make<CJFramedWindow>("Options", {100, 100, 300, 200});
        // The pointer goes from (150, 150) to (160, 155) in two moves, so a dragged window has to
        // add up both: 5 and 3, then 5 and 2, which shifts its rectangle by 10 and 5.
        const Calls calls = Run({{{MoveTo(150, 150), Press(c.m_Button)}},
                                 {{MoveTo(155, 153)}},
                                 {{MoveTo(160, 155)}},
                                 {{Release(c.m_Button)}}});
        // Releases are not held back (a framed window's MouseUp is the base one).
        for (const std::string& call : calls)
            EXPECT_EQ(call.rfind("Behind.up", 0), 0u) << "nothing behind the window sees the press: " << call;
        EXPECT_EQ(window->GetRect(), c.m_After);
        // Removes the window so that it can't take the events meant for the next case or for the
        // press outside below.
        delete window;
    }
    // Outside the window the press reaches the probe behind it.
    auto* framed = Make<CJFramedWindow>("Options", {100, 100, 300, 200});
    const Calls calls = Run({{{MoveTo(400, 300), Press(0)}}, {{Release(0)}}});
    ASSERT_FALSE(calls.empty());
    // The press has to be the first call logged. (400, 300) lies right of and below the window,
    // whose rectangle must stay as it was.
    EXPECT_EQ(calls.front(), "Behind.down 0 (400,300)");
    EXPECT_EQ(framed->GetRect(), (CIntRect{100, 100, 300, 200}));
}

// A dialog with three tab stops A, B, C (in that cyclic order), a default button D and
// a cancel button E that are no tab stops.
class DialogKeys : public FramedWindow
{
protected:
    void SetUp() override
    {
        FramedWindow::SetUp();
        m_pDialog = Make<CJDialogWindow>("Options", {100, 100, 400, 300});
        // The probes may share one rectangle because these tests send keys and never click; just
        // their order counts.
        for (const char* name : {"A", "B", "C"}) {
            CProbeWindow* probe = Add(name, {10, 30, 60, 50}, m_pDialog);
            probe->SetTabStop(true);
            m_Probes.push_back(probe);
        }
        m_pDefault = Add("D", {10, 60, 60, 80}, m_pDialog);
        m_pCancel = Add("E", {70, 60, 120, 80}, m_pDialog);
        // Activated after all children exist, so A is in front and has the focus when a test
        // starts.
        m_pDialog->ActivateChild(m_Probes[0]);
        // Drops what building the dialog logged, so a test compares its own calls alone.
        m_Input.Log().Clear();
    }
    // The active child is the first in the dialog's list. The cast holds because the dialog's
    // children here are all probes.
    std::string Front() const
    {
        auto* front = static_cast<CProbeWindow*>(m_pDialog->GetFirstChild());
        return front ? front->Name() : std::string();
    }

    CJDialogWindow* m_pDialog = nullptr;
    std::vector<CProbeWindow*> m_Probes;
    CProbeWindow* m_pDefault = nullptr;
    CProbeWindow* m_pCancel = nullptr;
};

TEST_F(DialogKeys, ArrowsMoveTheFocusBetweenTabStopsAndWrap)
{
    const struct
    {
        uint32_t m_Key;
        const char* m_Front;
    } steps[] = {{kKeyDown, "B"}, {kKeyRight, "C"}, {kKeyDown, "A"}, {kKeyUp, "C"}, {kKeyLeft, "B"}, {kKeyUp, "A"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.m_Key);
        // The dialog answers false even though it has moved the focus.
        EXPECT_FALSE(m_pDialog->KeyPressed(step.m_Key));
        EXPECT_EQ(Front(), step.m_Front);
    }
}

TEST_F(DialogKeys, EnterPressesTheFocusedChildElseTheDefaultButtonAndEscapeTheCancelButton)
{
    const struct
    {
        const char* m_Name;
        uint32_t m_Key;
        // What A answers when it is pressed; true ends the search, false passes Enter on to the
        // default button.
        bool m_FrontAnswers;
        // Whether D and E are set as default and cancel button or both are left null.
        bool m_Buttons;
        bool m_Answer;
        Calls m_Calls;
    } cases[] = {
        {"Enter", kKeyEnter, true, true, true, {"A.key 13", "A.press"}},
        {"Enter, focused child refuses", kKeyEnter, false, true, true, {"A.key 13", "A.press", "D.press"}},
        {"Enter, both refuse, no default", kKeyEnter, false, false, false, {"A.key 13", "A.press"}},
        {"default action", kKeyDefaultAction, true, true, true, {"A.key 250", "D.press"}},
        {"default action without a default", kKeyDefaultAction, true, false, false, {"A.key 250"}},
        {"Escape", kKeyEscape, true, true, true, {"A.key 27", "E.press"}},
        {"Escape without a cancel button", kKeyEscape, true, false, false, {"A.key 27"}},
        {"another key", 'x', true, true, false, {"A.key 120"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // The cases share one dialog, so the answer and both buttons are set anew each time.
        m_Probes[0]->m_PressAnswer = c.m_FrontAnswers;
        m_pDialog->SetDefaultButton(c.m_Buttons ? m_pDefault : nullptr);
        m_pDialog->SetCancelButton(c.m_Buttons ? m_pCancel : nullptr);
        EXPECT_EQ(m_pDialog->KeyPressed(c.m_Key), c.m_Answer);
        EXPECT_EQ(m_Input.Log().Take(), c.m_Calls);
        EXPECT_EQ(Front(), "A");
    }
}

// With no child in front and no buttons set, there is nothing to press, and both keys have to come
// back unhandled.
TEST_F(FramedWindow, EnterInAnEmptyDialogAnswersFalse)
{
    auto* dialog = Make<CJDialogWindow>("Options", {100, 100, 300, 200});
    EXPECT_FALSE(dialog->KeyPressed(kKeyEnter));
    EXPECT_FALSE(dialog->KeyPressed(kKeyEscape));
}

} // namespace
