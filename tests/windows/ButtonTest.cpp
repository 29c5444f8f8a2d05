/*
 * Checks push buttons, radio rings of check boxes and image buttons by driving them with scripted
 * pointer and key steps. The fixture puts each button in a logging panel; a run feeds steps
 * through the screen, and the test then compares the click counter, the logged calls, the recorded
 * sounds or the pictures drawn. Callbacks built from lambdas connect a button's command back to
 * the test's own variables. Partner arguments chain check boxes into a ring, and a derived fixture
 * adds pictures and a recording frame for image buttons.
 */
#include "windows/Button.h"

#include "graphics/frames/Frame.h"
#include "graphics/sequences/Sequence.h"
#include "runtime/messages/Callback.h"
#include "tests/graphics/text/FontFixtures.h"
#include "tests/support/ScriptedInput.h"
#include "windows/CheckBox.h"
#include "windows/ImageButton.h"
#include "windows/KeyboardState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A callback that runs a function.
class CLambdaCallback : public CCallback
{
public:
    // Without the second function the callback reports that it has no enabled test and counts as
    // enabled, which lets the tests tell "no test" from "a test that says yes".
    explicit CLambdaCallback(std::function<void()> function, std::function<bool()> enabled = nullptr)
        : m_Function(std::move(function)), m_Enabled(std::move(enabled))
    {
    }
    int32_t Invoke() override
    {
        m_Function();
        return 0;
    }
    bool IsEnabled() override { return m_Enabled ? m_Enabled() : true; }
    bool HasEnabledTest() override { return bool(m_Enabled); }

private:
    std::function<void()> m_Function;
    std::function<bool()> m_Enabled;
};

// Buttons at (10, 10) - (60, 30) in a panel that logs its notices, on a scripted screen.
class Button : public CScriptedInputTest
{
protected:
    void SetUp() override
    {
        m_pPanel = Add("P", {0, 0, 300, 200});
        // Without this flag the panel's notices would be missing from the calls that a run
        // returns.
        m_pPanel->m_LogNotify = true;
    }
    template <typename T = CJButton>
    T* Make(const char* caption, const CIntRect& rect = {10, 10, 60, 30}, CJButton* partner = nullptr)
    {
        // A partner joins the new button to that button's group; null leaves it on its own.
        auto* button = new T(m_pPanel, caption, partner);
        m_pPanel->AddChild(button, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        button->SetRect(rect);
        return button;
    }
    // A command that counts the clicks.
    CCallback* Counter() { return new CLambdaCallback([this] { ++m_Clicks; }); }

    CProbeWindow* m_pPanel = nullptr;
    int32_t m_Clicks = 0;
};

TEST_F(Button, APressAndReleaseInsideClicksOnce)
{
    // The button ends at x = 60, so (20, 20) lies inside and (80, 20) outside. A click needs both
    // the press and the release inside; leaving in between does no harm if the pointer is back
    // before the release.
    struct CCase
    {
        const char* m_Name;
        bool m_AutoRepeat;
        std::vector<CScriptedInput::CStep> m_Steps;
        int32_t m_Clicks;
    };
    // Twenty waits of 50 ms hold the button for a second, twice the 0.5 s repeat delay, so a
    // repeat that ignored the switched-off flag would show up as extra clicks.
    std::vector<CScriptedInput::CStep> held{{{MoveTo(20, 20), Press(0)}}};
    for (int i = 0; i < 20; ++i)
        held.push_back({{}, 50});
    held.push_back({{Release(0)}});
    const CCase cases[] = {
        {"inside", false, {{{MoveTo(20, 20), Press(0)}}, {{Release(0)}}}, 1},
        {"released outside", false, {{{MoveTo(20, 20), Press(0)}}, {{MoveTo(80, 20)}}, {{Release(0)}}}, 0},
        {"pressed outside", false, {{{MoveTo(80, 20), Press(0)}}, {{MoveTo(20, 20)}}, {{Release(0)}}}, 0},
        {"back inside before the release", false,
         {{{MoveTo(20, 20), Press(0)}}, {{MoveTo(80, 20)}}, {{MoveTo(21, 20)}}, {{Release(0)}}}, 1},
        {"right button", false, {{{MoveTo(20, 20), Press(1)}}, {{Release(1)}}}, 0},
        {"held without auto-repeat", false, held, 1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CJButton* button = Make("OK");
        button->SetCommand(Counter());
        button->SetAutoRepeat(c.m_AutoRepeat);
        // One fixture serves all the cases, so the count has to start again for each.
        m_Clicks = 0;
        CSoundRecorder sounds;
        Run(c.m_Steps);
        EXPECT_EQ(m_Clicks, c.m_Clicks);
        EXPECT_FALSE(button->IsPressed());
        // Expects as many copies of the sound as there are clicks; with 0 clicks the list is
        // empty, so a cancelled press must stay silent.
        EXPECT_EQ(sounds.Take(), Calls(size_t(c.m_Clicks), "UI/Button Action.wav"));
        // The next case makes its button at the same place, where a leftover one would compete for
        // the pointer.
        delete button;
    }
}

TEST_F(Button, AutoRepeatActivatesWhileHeldAndTheReleaseAddsNothing)
{
    CJButton* button = Make("+");
    button->SetCommand(Counter());
    button->SetAutoRepeat(true);
    // The keyboard's repeat: 0.5 s before the first, 1/30 s between.
    std::vector<CScriptedInput::CStep> steps{{{MoveTo(20, 20), Press(0)}}};
    for (int i = 0; i < 10; ++i)
        steps.push_back({{}, 100});
    Run(steps);
    // The number of repeats depends on how the steps fall, so the test asks for a lower bound: ten
    // waits of 100 ms leave about 0.5 s after the delay, enough for five even at one repeat per
    // step. The exact count is kept to compare with the one after the release.
    const int32_t repeated = m_Clicks;
    EXPECT_GE(repeated, 5);
    Run({{{Release(0)}}});
    EXPECT_EQ(m_Clicks, repeated) << "the release after a repeat does not click again";
}

TEST_F(Button, AClickWithoutACommandNotifiesTheParentAndAHiddenButtonShowsNoPressedLook)
{
    CJButton* button = Make("OK");
    EXPECT_EQ(Run({{{MoveTo(20, 20), Press(0)}}, {{Release(0)}}}), (Calls{"P.down 0 (20,20)", "P.up 0 (20,20)", "P.notify OK 0"}))
        << "the panel sees the press first, then the button's notice";
    // Taking the click also clears it, so the second call finds nothing.
    EXPECT_TRUE(button->TakeClicked());
    EXPECT_FALSE(button->TakeClicked());
    EXPECT_TRUE(button->IsShowPressedOnce());
    button->Draw(&m_Input.Target());
    EXPECT_FALSE(button->IsShowPressedOnce()) << "the pressed look lasts one drawing";
    // Drawing is what uses up the pressed look. A button in a hidden panel still runs its command
    // when clicked, but must not keep a look that would flash when the panel is shown later.
    m_pPanel->Show(false, false);
    button->SetCommand(Counter());
    button->Click();
    EXPECT_EQ(m_Clicks, 1);
    EXPECT_FALSE(button->IsShowPressedOnce());
}

TEST_F(Button, SpaceAndShortcutsActivateAndArrowsOutsideAGroupGoOn)
{
    CJButton* button = Make("&Go");
    button->SetCommand(Counter());
    // Makes the button the panel's active child, so that the typed space reaches it.
    m_pPanel->ActivateChild(button);
    Run({{{Type(' ')}}});
    EXPECT_EQ(m_Clicks, 1);
    // False means the key was not used. This button belongs to no group, so an arrow has no
    // neighbour to go to and is left for others to handle.
    EXPECT_FALSE(button->KeyPressed(kKeyRight));
    // The ampersand in "&Go" marks G as the shortcut, which is typed here while Alt is held.
    Run({{{KeyDown(kScanLeftAlt), Type('g')}}, {{KeyUp(kScanLeftAlt)}}});
    EXPECT_EQ(m_Clicks, 2);
    button->SetEnabled(false);
    // A disabled button refuses the press and reports it with false, so the count stays at 2.
    EXPECT_FALSE(button->Press());
    EXPECT_EQ(m_Clicks, 2);
}

TEST_F(Button, TheCommandsTestEnablesTheButton)
{
    bool enabled = false;
    CJButton* button = Make("OK");
    button->SetCommand(new CLambdaCallback([] {}, [&enabled] { return enabled; }));
    // Called on the panel, the update reaches the button below it; the next update is called on
    // the button itself. The callback reads the local flag by reference, so changing the flag has
    // no effect on the button until an update asks again.
    m_pPanel->UpdateCommandState();
    EXPECT_FALSE(button->IsEnabled());
    enabled = true;
    button->UpdateCommandState();
    EXPECT_TRUE(button->IsEnabled());
    button->SetCommand(new CLambdaCallback([] {}));
    button->SetEnabled(false);
    button->UpdateCommandState();
    EXPECT_FALSE(button->IsEnabled()) << "a command without a test leaves the flag";
}

TEST_F(Button, TheHoverAndLeaveCallbacksRunOnlyWhileTheButtonIsEnabled)
{
    Calls calls;
    CJButton* button = Make("OK");
    button->SetHoverCallback(new CLambdaCallback([&calls] { calls.push_back("hover"); }));
    button->SetLeaveCallback(new CLambdaCallback([&calls] { calls.push_back("leave"); }));
    Run({{{MoveTo(20, 20)}}, {{MoveTo(80, 20)}}});
    EXPECT_EQ(calls, (Calls{"hover", "leave"}));
    button->SetEnabled(false);
    // With this set, a disabled button still knows whether the pointer is inside, yet its
    // callbacks stay quiet. The list of calls must therefore be the same after the second visit.
    button->SetTracksPointerWhenDisabled(true);
    Run({{{MoveTo(20, 20)}}});
    EXPECT_TRUE(button->IsPointerInside());
    Run({{{MoveTo(80, 20)}}});
    EXPECT_FALSE(button->IsPointerInside());
    EXPECT_EQ(calls, (Calls{"hover", "leave"}));
}

TEST_F(Button, AHandlerMayDeleteTheButton)
{
    CJButton* button = Make("Close");
    // The command runs while the button is still handling the release, so nothing after that call
    // may touch the button. The panel must also have dropped it from its children.
    button->SetCommand(new CLambdaCallback([&button] { delete button; }));
    Run({{{MoveTo(20, 20), Press(0)}}, {{Release(0)}}});
    EXPECT_EQ(m_pPanel->GetFirstChild(), nullptr);
}

TEST_F(Button, AToolTipShowsAtThePointerInsideTheButton)
{
    CJButton* button = Make("OK");
    button->SetToolTipText("Accept the order", 0);
    // The pointer at (20, 20) is over the button, and the screen holds the tip's text; moving to
    // (200, 150) must empty it again.
    Run({{{MoveTo(20, 20)}}});
    EXPECT_EQ(std::string(m_Input.Screen().GetToolTipText().GetText()), "Accept the order");
    EXPECT_TRUE(m_Input.Screen().IsToolTipUnderlined());
    Run({{{MoveTo(200, 150)}}});
    EXPECT_TRUE(m_Input.Screen().GetToolTipText().IsEmpty());
}

TEST_F(Button, TheFingerCursorShowsOverAnEnabledButton)
{
    CSequence finger;
    SetCursorFrame(kCursorFinger, &finger);
    CJButton* button = Make("OK");
    button->SetFingerCursor(true);
    EXPECT_EQ(button->GetCursor({1, 1}), &finger);
    // Disabling the parent is enough to lose the finger, although the button's own flag is still
    // set.
    m_pPanel->SetEnabled(false);
    EXPECT_NE(button->GetCursor({1, 1}), &finger);
    // The cursor table outlives this test but the sequence is a local, so the entry is cleared
    // before the sequence goes.
    SetCursorFrame(kCursorFinger, nullptr);
}

// Radio rings.

TEST_F(Button, InARingOfThreeOnlyTheCheckedMemberIsATabStopAndArrowsWrap)
{
    // Each new box names the one before it as partner, and the last links back to the first: A to
    // B to C to A.
    auto* a = Make<CJCheckBox>("A", {10, 10, 60, 30});
    auto* b = Make<CJCheckBox>("B", {10, 40, 60, 60}, a);
    auto* c = Make<CJCheckBox>("C", {10, 70, 60, 90}, b);
    EXPECT_EQ(a->GetNextInGroup(), b);
    EXPECT_EQ(b->GetNextInGroup(), c);
    EXPECT_EQ(c->GetNextInGroup(), a);
    EXPECT_FALSE(a->IsTabStop() || b->IsTabStop() || c->IsTabStop()) << "no member is checked yet";

    b->SetChecked(1);
    // Unchecking a box that was not checked must not disturb the checked member, B.
    a->SetChecked(0);
    EXPECT_EQ(b->IsChecked(), 1);
    EXPECT_TRUE(b->IsTabStop());
    EXPECT_FALSE(a->IsTabStop() || c->IsTabStop());
    // Checking C unchecks B, and the tab stop moves along with the check.
    c->SetChecked(1);
    EXPECT_EQ(b->IsChecked(), 0);
    EXPECT_FALSE(b->IsTabStop());
    EXPECT_TRUE(c->IsTabStop());

    // Left from the first member goes round to the third.
    m_pPanel->ActivateChild(a);
    a->Activate();
    EXPECT_EQ(a->IsChecked(), 1);
    EXPECT_EQ(c->IsChecked(), 0);
    // An arrow moves the activation and the check together. The panel keeps its active child
    // first, which is why the first child is compared here.
    Run({{{Type(kKeyLeft)}}});
    EXPECT_EQ(m_pPanel->GetFirstChild(), c);
    EXPECT_EQ(c->IsChecked(), 1);
    EXPECT_EQ(a->IsChecked(), 0);
    Run({{{Type(kKeyRight)}}});
    EXPECT_EQ(m_pPanel->GetFirstChild(), a);
    EXPECT_EQ(a->IsChecked(), 1);
    Run({{{Type(kKeyTab)}}});
    EXPECT_EQ(m_pPanel->GetFirstChild(), a) << "Tab reaches the group at its checked member only";
}

TEST_F(Button, ACheckedRadioBoxStaysCheckedWhileAFreeOneToggles)
{
    auto* a = Make<CJCheckBox>("A", {10, 10, 60, 30});
    auto* b = Make<CJCheckBox>("B", {10, 40, 60, 60}, a);
    a->SetChecked(1);
    CSoundRecorder sounds;
    // Activating the checked member of a ring may not uncheck it, since that would leave the ring
    // without a choice; no sound is played either.
    a->Activate();
    EXPECT_EQ(a->IsChecked(), 1);
    EXPECT_EQ(sounds.Take(), Calls{}) << "nothing happens";
    b->Activate();
    EXPECT_EQ(b->IsChecked(), 1);
    EXPECT_EQ(a->IsChecked(), 0);
    // One sound for the whole change, although two boxes switch state.
    EXPECT_EQ(sounds.Take(), (Calls{"UI/Button Switch.wav"}));

    // Starts at 7, neither 0 nor 1, so both checks below prove that the box wrote the flag.
    uint8_t linked = 7;
    auto* free = Make<CJCheckBox>("Free", {10, 70, 60, 90});
    free->SetLinkedFlag(&linked);
    free->SetCommand(Counter());
    free->Activate();
    EXPECT_EQ(free->IsChecked(), 1);
    EXPECT_EQ(linked, 1);
    free->Activate();
    EXPECT_EQ(free->IsChecked(), 0);
    EXPECT_EQ(linked, 0);
    EXPECT_EQ(m_Clicks, 2);
}

TEST_F(Button, ADestroyedMemberLeavesItsRing)
{
    auto* a = Make<CJCheckBox>("A");
    auto* b = Make<CJCheckBox>("B", {10, 40, 60, 60}, a);
    auto* c = Make<CJCheckBox>("C", {10, 70, 60, 90}, b);
    b->SetChecked(1);
    // Removes the checked middle member. Its neighbours must be linked to each other, and checking
    // one of the two left must still uncheck the other.
    delete b;
    EXPECT_EQ(a->GetNextInGroup(), c);
    EXPECT_EQ(c->GetNextInGroup(), a);
    c->SetChecked(1);
    a->SetChecked(1);
    EXPECT_EQ(c->IsChecked(), 0);
    delete c;
    EXPECT_EQ(a->GetNextInGroup(), nullptr) << "the last member is alone again";
    // Outside a ring a box can be unchecked again.
    a->SetChecked(0);
    EXPECT_EQ(a->IsChecked(), 0);
}

TEST_F(Button, ACheckBoxIsAsWideAsItsCaptionAndBox)
{
    // Made without the helper, whose rectangle would replace the width the box works out itself.
    // Characters are 6 wide: an empty caption counts as three, 18 + 12 + 1 = 31, while "Remember
    // me" has eleven, 66 + 12 + 1 = 79.
    auto* box = new CJCheckBox(m_pPanel, "", nullptr);
    m_pPanel->AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    // "XXX", the box (ascent + 2) and 1; as tall as the box or a line and 2.
    EXPECT_EQ(box->GetWidth(), 18 + 12 + 1);
    EXPECT_EQ(box->GetHeight(), 12);
    box->SetCaption("Remember me");
    EXPECT_EQ(box->GetWidth(), 11 * 6 + 12 + 1);
}

// Image buttons.

class ImageButton : public Button
{
protected:
    // The frames are members of the fixture because a button keeps the pointer it is given, not a
    // copy of the picture.
    static CFrame* Picture(CFrame& frame, int32_t width, int32_t height)
    {
        frame.Create(width, height, 16);
        return &frame;
    }
    // The picture the button draws now and where, or null.
    static const CFrameInterface* Drawn(CJImageButton& button, CIntPoint* at = nullptr)
    {
        // Drawing into a recording frame shows which source was used first. It is a real drawing
        // for the button too, so it uses up the pressed look of a click.
        CRecordingFrame frame;
        button.Draw(&frame);
        if (frame.m_Drawn.empty())
            return nullptr;
        if (at)
            *at = {frame.m_Drawn[0].m_X, frame.m_Drawn[0].m_Y};
        return frame.m_Drawn[0].m_pSource;
    }

    CFrame m_Press, m_Hover, m_Disable, m_Default;
};

TEST_F(ImageButton, TheStateChoosesThePictureAndAMissingOneFallsBackToTheDefault)
{
    auto* button = Make<CJImageButton>("", {10, 10, 10, 10});
    button->SetPressFrame(Picture(m_Press, 20, 10));
    button->SetHoverFrame(Picture(m_Hover, 30, 8));
    button->SetDisableFrame(Picture(m_Disable, 20, 10));
    button->SetDefaultFrame(Picture(m_Default, 20, 10));
    // The button grows to the largest width and the largest height over its pictures, here 30 from
    // the hover picture and 10 from the others.
    EXPECT_EQ(button->GetWidth(), 30);
    EXPECT_EQ(button->GetHeight(), 10);

    struct CCase
    {
        const char* m_Name;
        std::function<void(CJImageButton&)> m_Setup;
        int32_t m_State;
    };
    const CCase cases[] = {
        {"default", [](CJImageButton&) {}, CJImageButton::kImageDefault},
        {"hover", [this](CJImageButton&) { Run({{{MoveTo(15, 15)}}}); }, CJImageButton::kImageHover},
        {"pressed inside", [this](CJImageButton&) { Run({{{MoveTo(15, 15), Press(0)}}}); }, CJImageButton::kImagePressed},
        {"checked outside", [](CJImageButton& b) { b.SetChecked(1); }, CJImageButton::kImagePressed},
        {"checked inside", [this](CJImageButton& b) {
             b.SetChecked(1);
             Run({{{MoveTo(15, 15)}}});
         }, CJImageButton::kImagePressed},
        {"just clicked", [](CJImageButton& b) { b.Click(); }, CJImageButton::kImagePressed},
        {"disabled", [](CJImageButton& b) { b.SetEnabled(false); }, CJImageButton::kImageDisabled},
        {"parent disabled", [this](CJImageButton&) { m_pPanel->SetEnabled(false); }, CJImageButton::kImageDisabled},
    };
    // Indexed by the image state, so the order has to match the state constants.
    CFrame* const pictures[] = {&m_Press, &m_Hover, &m_Disable, &m_Default};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // Moves away before releasing, so a press left over from the case before does not end as a
        // click.
        Run({{{MoveTo(200, 150)}}, {{Release(0)}}});
        button->SetChecked(0);
        button->SetEnabled(true);
        m_pPanel->SetEnabled(true);
        // Uses up a pressed look that may be left, which would otherwise override the state the
        // next case sets up.
        button->Draw(&m_Input.Target());
        c.m_Setup(*button);
        EXPECT_EQ(Drawn(*button), pictures[c.m_State]);
        // Read after the drawing, and must still name the picture that was just drawn, also for a
        // click whose look has been used up.
        EXPECT_EQ(button->GetImageState(), c.m_State);
    }
    m_pPanel->SetEnabled(true);
    button->SetHoverFrame(nullptr);
    Run({{{MoveTo(15, 15)}}});
    EXPECT_EQ(Drawn(*button), &m_Default) << "a state without its picture shows the default";
}

TEST_F(ImageButton, OnlyADefaultPictureShowsInEveryStateAndNoPictureLeavesItToThePainter)
{
    auto* button = Make<CJImageButton>("", {10, 10, 10, 10});
    button->SetDefaultFrame(Picture(m_Default, 20, 10));
    EXPECT_EQ(Drawn(*button), &m_Default);
    button->SetChecked(1);
    EXPECT_EQ(Drawn(*button), &m_Default);
    button->SetEnabled(false);
    EXPECT_EQ(Drawn(*button), &m_Default);
    auto* bare = Make<CJImageButton>("Text", {10, 40, 60, 60});
    // With no picture set, the first thing drawn is the glyph of the caption's first letter.
    EXPECT_EQ(Drawn(*bare), m_Input.Font().GetGlyph('T')) << "the painter draws the caption";
}

TEST_F(ImageButton, ThePictureIsCentredAlsoWhenTheButtonIsSmaller)
{
    auto* button = Make<CJImageButton>("", {10, 10, 10, 10});
    button->SetDefaultFrame(Picture(m_Default, 20, 10));
    // The offset is half the spare room: (40 - 20) / 2 = 10 and (30 - 10) / 2 = 10. At 9 by 5 the
    // spans are -11 and -5, whose halves round down to -6 and -3; plain integer division would
    // give -5 and -2.
    button->SetSize(40, 30);
    CIntPoint at;
    Drawn(*button, &at);
    EXPECT_EQ(at, (CIntPoint{10, 10}));
    button->SetSize(9, 5);
    Drawn(*button, &at);
    EXPECT_EQ(at, (CIntPoint{-6, -3})) << "halves of negative spans round down";
    // Grows the width from 9 back to the picture's 20.
    button->FitToImages();
    EXPECT_EQ(button->GetWidth(), 20);
    button->SetSize(50, 40);
    button->FitToImages();
    EXPECT_EQ(button->GetWidth(), 50) << "fitting never shrinks";
}

} // namespace
