// Windows deleted from inside their own handlers and ticks, as pages, actions and
// sessions do. Run under the sanitizer build, a stale pointer anywhere in the toolkit
// is a report.

#include "tests/support/ScriptedInput.h"
#include "windows/ChildWalk.h"
#include "windows/JWindow.h"
#include "windows/ScreenWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WindowLifetime : public CScriptedInputTest
{
};

TEST_F(WindowLifetime, AWindowDeletesItselfFromItsOwnMouseHandler)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    Add("B", {0, 0, 100, 100});
    // The handler runs inside the window it deletes, so after the delete it touches no capture and
    // only returns a constant. Returning false leaves the press untaken, which is why B is offered
    // it too.
    a->m_OnDown = [a] {
        delete a;
        return false;
    };
    EXPECT_EQ(Run({{{MoveTo(10, 10), Press(0)}}, {{Release(0)}}}),
              (Calls{"A.down 0 (10,10)", "B.down 0 (10,10)", "B.up 0 (10,10)"}))
        << "the walk goes on to the next window";
    EXPECT_EQ(ChildCaptions(m_Input.Screen()), "B");
}

TEST_F(WindowLifetime, AHandlerDeletesTheWindowsOwningIt)
{
    CProbeWindow* page = Add("P", {0, 0, 200, 200});
    CProbeWindow* button = Add("b", {10, 10, 50, 50}, page);
    Add("Q", {0, 0, 200, 200});
    // Deleting the page also deletes the button whose handler is running, so the walks over both
    // the page's and the screen's children must cope. Returning true takes the release: Q logs no
    // "up", and gets only the next press.
    button->m_OnUp = [page] {
        delete page;
        return true;
    };
    EXPECT_EQ(Run({{{MoveTo(20, 20), Press(0)}}, {{Release(0)}}, {{Press(0)}}}),
              (Calls{"P.down 0 (20,20)", "b.down 0 (20,20)", "Q.down 0 (20,20)", "P.up 0 (20,20)", "b.up 0 (20,20)",
                     "Q.down 0 (20,20)"}));
    EXPECT_EQ(ChildCaptions(m_Input.Screen()), "Q");
}

TEST_F(WindowLifetime, ASiblingsTickDeletesTheNextWindow)
{
    CProbeWindow* a = Add("A", {0, 0, 10, 10});
    CProbeWindow* b = Add("B", {0, 0, 10, 10});
    CProbeWindow* c = Add("C", {0, 0, 10, 10});
    for (CProbeWindow* window : {a, b, c})
        window->m_LogTicks = true;
    // B is the window the tick walk would visit next, so a walk that had stored a plain pointer to
    // it would step into a deleted window.
    a->m_OnTick = [b] { delete b; };
    EXPECT_EQ(Run({{}}), (Calls{"A.tick", "C.tick"}));
    EXPECT_EQ(ChildCaptions(m_Input.Screen()), "AC");
    // Replaces the handler that holds the deleted B, which would otherwise delete it again on the
    // next tick. CloseLater lets the current round finish: A ticks once more in the first step and
    // is gone in the second.
    a->m_OnTick = [a] { a->CloseLater(); };
    EXPECT_EQ(Run({{}, {}}), (Calls{"A.tick", "C.tick", "C.tick"}));
    EXPECT_EQ(ChildCaptions(m_Input.Screen()), "C");
}

TEST_F(WindowLifetime, AWindowHoldingTheCaptureAndARepeatSlotIsDeleted)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    CProbeWindow* keeper = Add("K", {300, 300, 310, 310});
    a->m_Drags = true;
    a->m_ArmsAutoRepeat = true;
    a->m_RepeatDelay = 10;
    a->m_RepeatInterval = 10;
    EXPECT_EQ(Run({{{MoveTo(20, 20), Press(0)}}}),
              (Calls{"A.down 0 (20,20)", "A.drag (20,20) 1", "A.drag (20,20) 1"}));
    EXPECT_EQ(m_Input.Screen().GetAutoRepeatWindow(0), a);
    // The deletion comes from another window's tick, so none of A's own handlers is there to give
    // up the capture or the repeat slot.
    keeper->m_OnTick = [a] { delete a; };
    Run({{}});
    // Must be cleared before the next run, or K's next tick would delete A a second time.
    keeper->m_OnTick = nullptr;
    EXPECT_EQ(m_Input.Screen().GetAutoRepeatWindow(0), nullptr) << "the slot forgot the window";
    // The move would have logged a drag and the wait of 50 a repeat, as the delay is 10, had
    // either still pointed at A.
    EXPECT_EQ(Run({{{MoveTo(30, 30)}, 50}, {{Type(kKeyEscape)}}, {{Release(0)}}}), (Calls{"K.key 27", "K.up 0 (30,30)"}))
        << "Escape finds no capture left";
    EXPECT_EQ(ChildCaptions(m_Input.Screen()), "K");
}

TEST_F(WindowLifetime, AWindowRepeatingOnItselfDeletesItself)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    a->m_TakesDown = true;
    a->m_ArmsAutoRepeat = true;
    a->m_RepeatDelay = 10;
    a->m_RepeatInterval = 10;
    // The repeat slot is in use while its window goes away. The second wait of 20 would bring
    // another repeat if the slot were still set, but the log holds just one.
    a->m_OnRepeat = [a] {
        delete a;
        return true;
    };
    EXPECT_EQ(Run({{{MoveTo(20, 20), Press(0)}}, {{}, 20}, {{}, 20}, {{Release(0)}}}),
              (Calls{"A.down 0 (20,20)", "A.repeat 0 (20,20)"}));
    EXPECT_EQ(m_Input.Screen().GetFirstChild(), nullptr);
}

TEST_F(WindowLifetime, DeletingTheTipsOwnerHidesTheTip)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    a->SetToolTipAt(a, "Gone soon", 10, 10);
    // Fatal on purpose: without a tip showing first, the checks after the delete would pass
    // without proving anything.
    ASSERT_FALSE(m_Input.Screen().GetToolTipText().IsEmpty());
    delete a;
    EXPECT_TRUE(m_Input.Screen().GetToolTipText().IsEmpty());
    EXPECT_EQ(m_Input.Screen().GetToolTipOwner(), nullptr);
}

TEST_F(WindowLifetime, TheScreenIsDeletedDuringItsOwnTick)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    Add("B", {0, 0, 100, 100})->m_LogTicks = true;
    // Returning false would normally pass the press on to B, as in the first test. Here B gets
    // neither the press nor a tick, and the typed character reaches nobody.
    a->m_OnDown = [this] {
        m_Input.DestroyScreen();
        return false;
    };
    EXPECT_EQ(Run({{{MoveTo(10, 10), Press(0), Type('x')}}}), (Calls{"A.down 0 (10,10)"}))
        << "nothing more is delivered once the root is gone";
    EXPECT_EQ(CScreenWindow::GetInstance(), nullptr);
}

TEST_F(WindowLifetime, ActivatingInsideAWalkNeitherSkipsNorRepeatsAWindow)
{
    Add("A", {200, 200, 210, 210});
    Add("B", {220, 220, 230, 230});
    CProbeWindow* c = Add("C", {0, 0, 100, 100});
    CProbeWindow* d = Add("D", {0, 0, 100, 100});
    // C's handler puts D in front, which leaves C last: a walk by the links would stop.
    c->m_OnDown = [this, d] {
        m_Input.Screen().ActivateChild(d);
        return false;
    };
    // The order at the press is A, B, C, D, and D is offered it once, after C, although by then it
    // stands in front.
    EXPECT_EQ(Run({{{MoveTo(10, 10), Press(0)}}}), (Calls{"C.down 0 (10,10)", "D.down 0 (10,10)"}));
    EXPECT_EQ(ChildCaptions(m_Input.Screen()), "DABC");

    // A handler of the release sends an earlier window to the back: it is not offered
    // the release a second time.
    CProbeWindow* front = static_cast<CProbeWindow*>(m_Input.Screen().GetFirstChild());
    // The order is now D, A, B, C, so the front window is D and the second is A. The casts hold
    // because each child here was made by Add.
    CProbeWindow* second = static_cast<CProbeWindow*>(front->GetNextSibling());
    second->m_OnUp = [this, front] {
        m_Input.Screen().SendChildToBack(front);
        return false;
    };
    // A and B lie away from the pointer and got no press, yet they are offered the release: only
    // presses depend on the position.
    EXPECT_EQ(Run({{{Release(0)}}}), (Calls{"D.up 0 (10,10)", "A.up 0 (10,10)", "B.up 0 (10,10)", "C.up 0 (10,10)"}));
}

TEST_F(WindowLifetime, AWindowDeletedOutsideAnyDeliveryIsFreedAtOnce)
{
    EXPECT_FALSE(CWindowDispatchScope::IsOpen());
    CProbeWindow* a = Add("A", {0, 0, 10, 10});
    delete a;
    // False doesn't mean that the window is alive, only that it isn't among those deleted while a
    // dispatch scope is open.
    EXPECT_FALSE(IsWindowGone(a)) << "nothing is held back without a delivery";
    {
        CWindowDispatchScope scope;
        CProbeWindow* b = Add("B", {0, 0, 10, 10});
        delete b;
        EXPECT_TRUE(IsWindowGone(b));
    }
    EXPECT_FALSE(CWindowDispatchScope::IsOpen());
}

} // namespace
