/*
 * Drives a real screen window with scripted input and compares the calls its probe windows log, so
 * both the choice of the window and the order of the calls are checked. A step given to Run holds
 * events and, if wanted, the milliseconds that pass before its tick, and Run returns what was
 * logged. Pointer position, held buttons, modifier keys and child order carry over from one Run to
 * the next within a test, so the order of the Runs matters. The later tests place tool tips on the
 * same screen and compare their boxes.
 */
#include "windows/ScreenWindow.h"

#include "graphics/sequences/Sequence.h"
#include "platform/WindowState.h"
#include "runtime/messages/Message.h"
#include "runtime/messages/MessageDispatcher.h"
#include "tests/support/ScriptedInput.h"
#include "windows/KeyboardState.h"
#include "windows/MouseState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A scripted screen of 640 x 480 with probe windows placed by hand.
class Routing : public CScriptedInputTest
{
};

// The first child is the frontmost one, and Add puts a new window behind those already there. A
// therefore covers B where they overlap, from (50,50) to (110,110), and the press at (60,60)
// reaches A alone.
TEST_F(Routing, APressGoesToTheFrontmostWindowUnderThePointerAndBringsItToTheFront)
{
    CProbeWindow* a = Add("A", {10, 10, 110, 110});
    a->m_TakesDown = true;
    Add("B", {50, 50, 150, 150});
    EXPECT_EQ(Run({{{MoveTo(60, 60), Press(0)}}, {{Release(0)}}}),
              (Calls{"A.down 0 (60,60)", "A.up 0 (60,60)", "B.up 0 (60,60)"}))
        << "the release is offered to every child until one takes it";
    // The point (140,140) lies in B alone. B is not set to take the press, yet being pressed is
    // enough to raise and focus it, which turns the order AB into BA.
    EXPECT_EQ(Run({{{MoveTo(140, 140), Press(0)}}}), (Calls{"B.down 0 (140,140)"}));
    EXPECT_EQ(ChildCaptions(m_Input.Screen()), "BA");
    EXPECT_TRUE(m_Input.Screen().GetFirstChild()->IsFocused());
    EXPECT_FALSE(a->IsFocused());
    EXPECT_FALSE(g_KeyboardNavigation) << "a press ends keyboard navigation";
}

// The press at (320,120) is (120,120) inside P, which hits y at 100..150 and misses x. Raising has
// to happen at both levels: y moves before x within P, and P moves before A on the screen.
TEST_F(Routing, APressActivatesTheWholeChainOfParents)
{
    Add("A", {0, 0, 100, 100});
    CProbeWindow* panel = Add("P", {200, 0, 400, 200});
    Add("x", {0, 0, 50, 50}, panel);
    Add("y", {100, 100, 150, 150}, panel);
    Run({{{MoveTo(320, 120), Press(0)}}});
    EXPECT_EQ(ChildCaptions(m_Input.Screen()), "PA");
    EXPECT_EQ(ChildCaptions(*panel), "yx");
    EXPECT_TRUE(panel->GetFirstChild()->IsFocused());
}

// The press at (50,50) lies outside M but inside A. Because M is modal and in front, it is asked
// without a hit test, and A hears of neither the press nor the release.
TEST_F(Routing, AModalFrontChildIsAskedAboutPressesAnywhereAndHidesTheWindowsBehind)
{
    CProbeWindow* modal = Add("M", {200, 200, 300, 300});
    Add("A", {0, 0, 100, 100});
    modal->SetModal(true);
    modal->m_TakesDown = true;
    EXPECT_EQ(Run({{{MoveTo(50, 50), Press(0)}}, {{Release(0)}}}), (Calls{"M.down 0 (50,50)", "M.up 0 (50,50)"}));
}

// Here the modal window is second in the order. F is not asked because the press misses it, and M
// is not asked either, unlike a modal window in front, but the walk still ends at M.
TEST_F(Routing, AModalWindowBehindTheFrontStopsTheWalkWhereverThePressIs)
{
    Add("F", {400, 400, 450, 450});
    CProbeWindow* modal = Add("M", {200, 200, 300, 300});
    Add("A", {0, 0, 100, 100});
    modal->SetModal(true);
    EXPECT_EQ(Run({{{MoveTo(50, 50), Press(0)}}}), Calls{}) << "A lies behind the modal window";
    // The release is offered without a hit test, so F hears it although the pointer is elsewhere.
    // M hears it even while hidden, and A, behind M, does not.
    modal->Show(false, false);
    EXPECT_EQ(Run({{{Release(0)}}, {{Press(0)}}}), (Calls{"F.up 0 (50,50)", "M.up 0 (50,50)"}))
        << "a hidden modal window still stops the walk";
}

// A double-click is first offered as a claim, before any down call. The empty steps give a delayed
// press or release the chance to show up in the log, where the comparison would catch it.
TEST_F(Routing, AClaimThatIsNotMarkedSwallowsThePress)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    a->m_Claims = true;
    EXPECT_EQ(Run({{{MoveTo(10, 10), DoubleClick(0)}}, {}, {{Release(0)}}, {}}), (Calls{"A.claim 0 (10,10)"}))
        << "neither the press nor its release arrives";
    EXPECT_EQ(CMouseState::GetInstance().GetButtons(), 0u);

    // Two answers work together here: m_Claims alone swallows the click, while m_SetsClaimed added
    // to it lets the down and up calls follow the claim.
    a->m_SetsClaimed = true;
    EXPECT_EQ(Run({{{DoubleClick(0)}}, {{Release(0)}}}), (Calls{"A.claim 0 (10,10)", "A.down 0 (10,10)", "A.up 0 (10,10)"}))
        << "a claim that marks itself claimed lets the press through";
}

TEST_F(Routing, APressOnlyTheClaimSawDoesNotStayHeld)
{
    Add("A", {0, 0, 100, 100});
    // A double-click and its release between two frames: the claim phase still sees it.
    EXPECT_EQ(Run({{{MoveTo(10, 10), DoubleClick(0), Release(0)}}}), (Calls{"A.claim 0 (10,10)"}));
    // A button bit left set here would reach the window as a press on a later tick, just as a held
    // button does once input is switched on again. The two empty steps below would reveal it.
    EXPECT_EQ(CMouseState::GetInstance().GetButtons(), 0u) << "no phantom held button";
    EXPECT_EQ(Run({{}, {}}), Calls{}) << "and no press without a release follows";
}

// Captures are kept as a mask with one bit per button, so button 0 gives 1. Escape is offered to
// the window as a key first; since A does not take it, the pointer returns to where the press
// began, the window sees one last drag there, and then the cancel call follows.
TEST_F(Routing, EscapeDuringADragPutsThePointerBackAndCancelsIt)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    a->m_Drags = true;
    EXPECT_EQ(Run({{{MoveTo(20, 20), Press(0)}}}),
              (Calls{"A.down 0 (20,20)", "A.drag (20,20) 1", "A.drag (20,20) 1"}))
        << "the press captures; the cursor refresh is a move of the capture";
    EXPECT_EQ(a->GetCaptureMask(), 1);
    EXPECT_EQ(Run({{{MoveTo(140, 90)}}}), (Calls{"A.drag (140,90) 1"})) << "the capture follows outside the window";
    EXPECT_EQ(Run({{{Type(kKeyEscape)}}}),
              (Calls{"A.key 27", "A.drag (20,20) 1", "A.canceldrag 1"}));
    // The platform's cursor and the position stored in CMouseState are two separate values. Both
    // have to go back to the press point, or the next event would start from a place the user does
    // not see.
    int32_t x = 0, y = 0;
    PlatformGetCursorPos(x, y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(CMouseState::GetInstance().GetPosition(), (CIntPoint{20, 20}));
    EXPECT_EQ(a->GetCaptureMask(), 0);
    // The log has an up call but no enddrag call, because the cancelled drag has already given up
    // its capture.
    EXPECT_EQ(Run({{{Release(0)}}}), (Calls{"A.up 0 (20,20)"})) << "the release finds no capture";
}

// Button 1 has the mask 1 << 1 = 2. The up call comes before the end of the drag, and the capture
// is gone afterwards.
TEST_F(Routing, AReleaseEndsTheDragOfItsButton)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    a->m_Drags = true;
    Run({{{MoveTo(20, 20), Press(1)}}});
    EXPECT_EQ(a->GetCaptureMask(), 2);
    EXPECT_EQ(Run({{{Release(1)}}}), (Calls{"A.up 1 (20,20)", "A.enddrag (20,20) 2"}));
    EXPECT_EQ(a->GetCaptureMask(), 0);
}

// A repeat needs more than the delay to pass: with a delay of 100, the tick 100 ms after the press
// is silent and the one at 101 repeats.
TEST_F(Routing, AutoRepeatFiresOnlyWhileThePointerIsInsideButItsTimerRunsOn)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    a->m_TakesDown = true;
    a->m_ArmsAutoRepeat = true;
    a->m_RepeatDelay = 100;
    a->m_RepeatInterval = 50;
    EXPECT_EQ(Run({{{MoveTo(10, 10), Press(0)}, 10}}), (Calls{"A.down 0 (10,10)"}));
    EXPECT_EQ(m_Input.Screen().GetAutoRepeatWindow(0), a);
    EXPECT_EQ(Run({{{}, 100}}), Calls{}) << "not before the delay has passed";
    EXPECT_FALSE(a->IsAutoRepeatFired());
    EXPECT_EQ(Run({{{}, 1}}), (Calls{"A.repeat 0 (10,10)"}));
    EXPECT_TRUE(a->IsAutoRepeatFired());
    // Counted from the press, the repeat came at 101 and the next is due at 151. The ticks at 161
    // and 221 find the pointer outside, so nothing is sent, but each sets the timer on by 50 from
    // its own time: to 211, then to 271. That is why 231 is silent inside the window and 276
    // repeats.
    EXPECT_EQ(Run({{{MoveTo(300, 300)}, 60}, {{}, 60}}), Calls{}) << "outside nothing repeats";
    EXPECT_EQ(Run({{{MoveTo(50, 50)}, 10}}), Calls{}) << "the timer went on outside: next at +50 from the last";
    EXPECT_EQ(Run({{{}, 45}}), (Calls{"A.repeat 0 (50,50)"}));
    EXPECT_EQ(Run({{{Release(0)}}}), (Calls{"A.up 0 (50,50)"}));
    EXPECT_EQ(m_Input.Screen().GetAutoRepeatWindow(0), nullptr);
}

// The press is handled at 2^32 - 59, so the repeat falls due at 41 after the wrap. The ticks come
// at 2^32 - 9, 41 and 42, and the last one repeats. Comparing the raw counts would go wrong at the
// first of them, since 2^32 - 9 is greater than 41; the elapsed time has to be compared instead.
TEST_F(Routing, AutoRepeatTimesSurviveTheWrapOfTheTickCount)
{
    m_Input.Clock().Set((uint64_t(1) << 32) - 60);
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    a->m_TakesDown = true;
    a->m_ArmsAutoRepeat = true;
    a->m_RepeatDelay = 100;
    a->m_RepeatInterval = 30;
    EXPECT_EQ(Run({{{MoveTo(10, 10), Press(0)}, 1}}), (Calls{"A.down 0 (10,10)"}));
    EXPECT_EQ(Run({{{}, 50}, {{}, 50}}), Calls{}) << "the due time lies past the wrap";
    EXPECT_EQ(Run({{{}, 1}}), (Calls{"A.repeat 0 (10,10)"}));
}

// m_RepeatDelay and m_RepeatInterval are left alone here, so the times come from the platform:
// delay setting 2 stands for 750 ms and speed setting 0 for 400 ms between repeats.
TEST_F(Routing, ArmingWithoutTimesTakesTheKeyboardRepeatSettings)
{
    PlatformSetKeyboardRepeat(2, 0);
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    a->m_TakesDown = true;
    a->m_ArmsAutoRepeat = true;
    Run({{{MoveTo(10, 10), Press(0)}, 1}});
    EXPECT_EQ(Run({{{}, 750}}), Calls{}) << "0.75 s";
    EXPECT_EQ(Run({{{}, 1}}), (Calls{"A.repeat 0 (10,10)"}));
    // The interval counts from the tick that repeated, not from the time it was due. The repeat
    // was due at 750 and came at 751, so 1151 is still silent and 1152 repeats.
    EXPECT_EQ(Run({{{}, 400}}), Calls{}) << "then 0.4 s";
    EXPECT_EQ(Run({{{}, 1}}), (Calls{"A.repeat 0 (10,10)"}));
    // The setting is shared by the whole process, so it is put back for the tests that run later.
    PlatformSetKeyboardRepeat(kDefaultKeyboardDelay, kDefaultKeyboardSpeed);
}

// Tab rotates the list of children instead of lifting one window out of it: 1L23 becomes 231L, not
// 21L3. Keeping the ring intact is what lets repeated tabs go on to 3 and then back to 1. L is no
// tab stop and is passed over, and the focused window is offered the key before the walk starts.
TEST_F(Routing, TabAndShiftTabWalkTheTabStopsCyclically)
{
    CProbeWindow* first = Add("1", {0, 0, 10, 10});
    Add("L", {20, 0, 30, 10});
    CProbeWindow* second = Add("2", {40, 0, 50, 10});
    CProbeWindow* third = Add("3", {60, 0, 70, 10});
    for (CProbeWindow* stop : {first, second, third})
        stop->SetTabStop(true);
    g_KeyboardNavigation = false;
    EXPECT_EQ(Run({{{Type(kKeyTab)}}}), (Calls{"1.key 9"}));
    EXPECT_EQ(ChildCaptions(m_Input.Screen()), "231L");
    EXPECT_TRUE(second->IsFocused());
    EXPECT_TRUE(g_KeyboardNavigation);
    Run({{{Type(kKeyTab)}}, {{Type(kKeyTab)}}});
    EXPECT_EQ(m_Input.Screen().GetFirstChild(), first) << "past the last tab stop to the first";
    EXPECT_EQ(Run({{{KeyDown(kScanLeftShift), Type(kKeyTab)}}}), (Calls{"1.key 9"}));
    EXPECT_EQ(m_Input.Screen().GetFirstChild(), third) << "Shift+Tab goes backwards";
    // Both Shift keys reverse the walk. The left one is let go first so that the right one is
    // tested by itself.
    Run({{{KeyUp(kScanLeftShift), KeyDown(kScanRightShift), Type(kKeyTab)}}});
    EXPECT_EQ(m_Input.Screen().GetFirstChild(), second);
}

// The lone window is offered the key, but there is nowhere to go, so keyboard navigation stays off
// as well.
TEST_F(Routing, TabWithASingleChildDoesNothing)
{
    CProbeWindow* only = Add("1", {0, 0, 10, 10});
    only->SetTabStop(true);
    g_KeyboardNavigation = false;
    EXPECT_EQ(Run({{{Type(kKeyTab)}}}), (Calls{"1.key 9"}));
    EXPECT_FALSE(g_KeyboardNavigation);
}

// The letter after the ampersand is the shortcut. With Alt held, the letter does not reach the
// focused window as a key first, so the log has no key call from "other".
TEST_F(Routing, AltLetterPressesTheWindowOfThatShortcut)
{
    Add("other", {0, 0, 10, 10})->SetTabStop(true);
    CProbeWindow* save = Add("&Save", {20, 0, 30, 10});
    save->SetTabStop(true);
    EXPECT_EQ(Run({{{KeyDown(kScanLeftAlt), Type('s')}}}), (Calls{"&Save.press"}));
    EXPECT_EQ(m_Input.Screen().GetFirstChild(), save) << "the pressed window comes to the front";
}

// The capital S with the right Alt matches as the small letter does. A disabled button gets no
// press, but the shortcut still counts as handled, unlike one that no window has.
TEST_F(Routing, AltLetterOnADisabledButtonAsksForTheErrorSoundAndIsTaken)
{
    CSoundRecorder sounds;
    CProbeWindow* save = Add("&Save", {20, 0, 30, 10});
    save->SetTabStop(true);
    save->SetEnabled(false);
    EXPECT_EQ(Run({{{KeyDown(kScanRightAlt), Type('S')}}}), Calls{});
    EXPECT_EQ(sounds.Take(), (Calls{"Player Error.wav"}));
    EXPECT_TRUE(m_Input.Screen().ShortcutKey('s')) << "reported handled";
    EXPECT_FALSE(m_Input.Screen().ShortcutKey('q'));
}

// "&Name" is no tab stop, so its shortcut passes to the next window that is one. "&Keep" is no tab
// stop either, but the keep flag stops that passing on.
TEST_F(Routing, ALabelsShortcutPressesTheTabStopAfterIt)
{
    Add("&Name", {0, 0, 10, 10});
    CProbeWindow* field = Add("field", {20, 0, 30, 10});
    field->SetTabStop(true);
    CProbeWindow* keeps = Add("&Keep", {40, 0, 50, 10});
    keeps->SetKeepsShortcut(true);
    EXPECT_EQ(Run({{{KeyDown(kScanLeftAlt), Type('n')}}}), (Calls{"field.press"}));
    // The first shortcut brought the field to the front, so it is offered the plain k, code 107,
    // before the search. Had it taken the key, "&Keep" would not have been pressed.
    EXPECT_EQ(Run({{{KeyUp(kScanLeftAlt), Type('k')}}}), (Calls{"field.key 107", "&Keep.press"}))
        << "a window that keeps its shortcut presses itself; a plain letter reaches the search too";
}

// Both captions have g as their shortcut. The search goes down into the panel before it moves on
// to the panel's sibling, so the inner window wins.
TEST_F(Routing, ShortcutsInsideChildrenAreFoundFirst)
{
    CProbeWindow* panel = Add("panel", {0, 0, 100, 100});
    CProbeWindow* inner = Add("&Go", {0, 0, 10, 10}, panel);
    inner->SetTabStop(true);
    CProbeWindow* outer = Add("&Good", {200, 0, 210, 10});
    outer->SetTabStop(true);
    EXPECT_EQ(Run({{{KeyDown(kScanLeftAlt), Type('g')}}}), (Calls{"&Go.press"}));
}

// When too many codes wait for one tick, the oldest is the one dropped. Of 97 to 106, the code 97
// is lost and 98 to 106 arrive in the order typed.
TEST_F(Routing, TenCodesBetweenTwoFramesDeliverTheLastNine)
{
    CProbeWindow* a = Add("A", {0, 0, 10, 10});
    a->m_TakesKeys = true;
    std::vector<CInputEvent> typed;
    for (int32_t code = 'a'; code < 'a' + 10; ++code)
        typed.push_back(Type(code));
    Calls expected;
    for (int32_t code = 'b'; code < 'a' + 10; ++code)
        expected.push_back("A.key " + std::to_string(code));
    EXPECT_EQ(Run({{typed}}), expected);
}

// A window that logs the clipboard operations it is offered and takes them.
class CClipboardWindow : public CJWindow
{
public:
    CClipboardWindow(CJWindow* parent, CCallLog& log) : CJWindow(parent, "edit"), m_Log(log) {}
    bool Cut(int32_t flag) override { return Note("cut", flag); }
    bool Copy(int32_t flag) override { return Note("copy", flag); }
    bool Paste(int32_t flag) override { return Note("paste", flag); }
    bool DeleteSelection(int32_t flag) override { return Note("delete", flag); }

private:
    // Returning true reports the operation as taken, and KeyPressed passes that answer on to its
    // caller. This is what the m_Taken column compares.
    bool Note(const char* what, int32_t flag)
    {
        m_Log.Add(std::string(what) + " " + std::to_string(flag));
        return true;
    }
    // Kept by reference, so the log has to outlive the window.
    CCallLog& m_Log;
};

TEST_F(Routing, ClipboardKeysReachTheVisibleWindows)
{
    auto* edit = new CClipboardWindow(&m_Input.Screen(), m_Input.Log());
    m_Input.Screen().AddChild(edit, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    struct CKeyCase
    {
        // Zero stands for no modifier held.
        int32_t m_Modifier;
        uint32_t m_Key;
        // Null means that no clipboard call may be logged for this key.
        const char* m_Call;
        bool m_Taken;
    };
    const CKeyCase cases[] = {
        {0, kKeyCopy, "copy 1", true},
        {0, kKeyCopyAlternative, "copy 1", true},
        {0, kKeyPaste, "paste 1", true},
        {0, kKeyCut, "cut 1", true},
        {kScanLeftShift, kKeyInsert, "paste 1", true},
        {kScanRightCtrl, kKeyInsert, "copy 1", true},
        {0, kKeyInsert, nullptr, false},
        {kScanRightShift, kKeyDelete, "cut 1", true},
        {0, kKeyDelete, "delete 1", true},
        {0, 'x', nullptr, false},
    };
    CKeyboardState& keys = CKeyboardState::GetInstance();
    for (const CKeyCase& c : cases) {
        SCOPED_TRACE(c.m_Key);
        // The keyboard state is a singleton. Without clearing it, the Shift of one case would
        // still be down in the next and turn a plain Insert into a paste.
        keys.ClearAll();
        if (c.m_Modifier)
            keys.KeyDown(uint32_t(c.m_Modifier));
        EXPECT_EQ(m_Input.Screen().KeyPressed(c.m_Key), c.m_Taken);
        EXPECT_EQ(m_Input.Log().Take(), c.m_Call ? Calls{c.m_Call} : Calls{});
    }
    // The window would still take any operation it is offered, so the false result shows that it
    // was never asked.
    edit->Show(false, false);
    keys.ClearAll();
    EXPECT_FALSE(m_Input.Screen().KeyPressed(kKeyPaste)) << "hidden windows are not offered the clipboard";
}

// The pointer is over B while A, the front child, has the focus. A is asked first and B after it
// declines; once A takes the wheel, B is not asked.
TEST_F(Routing, TheWheelGoesToTheWindowUnderThePointerOrInFocus)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    Add("B", {200, 0, 300, 100})->m_TakesWheel = true;
    EXPECT_EQ(Run({{{MoveTo(250, 50), Wheel(-2)}}}), (Calls{"A.wheel -2", "B.wheel -2"}))
        << "A is focused, so it is offered the notches first";
    a->m_TakesWheel = true;
    EXPECT_EQ(Run({{{Wheel(1)}}}), (Calls{"A.wheel 1"}));
}

TEST_F(Routing, TheWindowUnderThePointerChoosesTheCursor)
{
    CSequence arrow;
    CSequence finger;
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    a->m_pCursor = &finger;
    SetCursorFrame(kCursorPointer, &arrow);
    Run({{{MoveTo(10, 10)}}});
    EXPECT_EQ(CMouseState::GetInstance().GetCursorSequence(), &finger);
    Run({{{MoveTo(300, 300)}}});
    EXPECT_EQ(CMouseState::GetInstance().GetCursorSequence(), &finger) << "over no window the cursor stays";
    Add("B", {200, 200, 400, 400});
    Run({{{MoveTo(310, 300)}}});
    EXPECT_EQ(CMouseState::GetInstance().GetCursorSequence(), &arrow) << "a plain window shows the pointer";
    // The cursor table outlives this test but the sequence does not, so the entry has to be
    // cleared.
    SetCursorFrame(kCursorPointer, nullptr);
}

// The point (60,60) is in both F and B, and F covers B, so B is left out while X, far from the
// pointer, is still told. At (120,120) the pointer is in B alone, and F hears of the move too,
// because a window in front is not hidden.
TEST_F(Routing, MovesReachEveryWindowButThoseHiddenBehindTheOneUnderThePointer)
{
    CProbeWindow* front = Add("F", {0, 0, 100, 100});
    CProbeWindow* behind = Add("B", {50, 50, 150, 150});
    CProbeWindow* apart = Add("X", {300, 300, 400, 400});
    for (CProbeWindow* window : {front, behind, apart})
        window->m_LogMoves = true;
    EXPECT_EQ(Run({{{MoveTo(60, 60)}}}), (Calls{"F.move (60,60)", "X.move (60,60)"}));
    EXPECT_EQ(Run({{{MoveTo(120, 120)}}}), (Calls{"F.move (120,120)", "B.move (120,120)", "X.move (120,120)"}));
}

TEST_F(Routing, WithInputOffATickDoesNothingAtAll)
{
    CProbeWindow* a = Add("A", {0, 0, 100, 100});
    // While input is off, the events still update the pointer position and the held button.
    // Nothing is sent until input is on again, when one empty step is enough for the press to
    // arrive at (10,10).
    m_Input.Screen().SetInputEnabled(false);
    EXPECT_EQ(Run({{{MoveTo(10, 10), Press(0)}}}), Calls{});
    m_Input.Screen().SetInputEnabled(true);
    a->m_TakesDown = true;
    a->m_LogTicks = true;
    EXPECT_EQ(Run({{}}), (Calls{"A.down 0 (10,10)", "A.tick"})) << "the held button arrives as a press";
}

// Tool tips, on the layout font: 6 pixels a character, lines of 10.
class ToolTip : public Routing
{
protected:
    // Covers the whole screen from (0,0), so positions given relative to this window are screen
    // positions too.
    CProbeWindow* Owner()
    {
        CProbeWindow* owner = Add("owner", {0, 0, 640, 480});
        owner->SetBackgroundColor(CColor(10, 20, 30, 0));
        return owner;
    }
};

TEST_F(ToolTip, ATipAtThePointerSitsBelowTheCursor)
{
    CProbeWindow* owner = Owner();
    CMouseState::GetInstance().StorePosition(100, 50);
    // An x of -1 asks for a place at the pointer. "Hello" is 5 x 6 = 30 pixels wide and one line
    // of 10 high, so from the pointer at (100,50) the box runs from (100,70) to (130,80).
    owner->SetToolTipAt(owner, "Hello", -1, 0);
    CScreenWindow& screen = m_Input.Screen();
    EXPECT_EQ(screen.GetToolTipText(), "Hello");
    EXPECT_EQ(screen.GetToolTipBox(), (CIntRect{100, 70, 130, 80})) << "20 pixels below without a cursor";
    EXPECT_EQ(screen.GetToolTipOwner(), owner);
    owner->SetToolTipAt(owner, "Hello", 5, 5);
    EXPECT_EQ(screen.GetToolTipBox(), (CIntRect{100, 70, 130, 80})) << "the same text stays where it is";
    owner->SetToolTipAt(owner, "", 5, 5);
    EXPECT_TRUE(screen.GetToolTipText().IsEmpty()) << "an empty text hides the tip";

    CSequence cursor;
    auto* frame = new CFrame();
    frame->Create(12, 16, 16);
    cursor.AddFrame(frame, false, false);
    // With a cursor 16 pixels high, the tip starts at 50 + 16 = 66 instead of the default 20
    // pixels below. The sequence is a local, so the mouse state has to let go of it before the
    // test ends.
    CMouseState::GetInstance().SetCursorSequence(&cursor, true, false);
    owner->SetToolTipAt(owner, "Below", -1, 0);
    EXPECT_EQ(screen.GetToolTipBox().top, 66) << "below the cursor's bounds";
    CMouseState::GetInstance().SetCursorSequence(nullptr, true, false);
}

TEST_F(ToolTip, ATipStaysInsideTheScreen)
{
    CProbeWindow* owner = Owner();
    CScreenWindow& screen = m_Input.Screen();
    // Ten characters are 60 pixels wide, so the left edge moves back to 637 - 60 = 577.
    owner->SetToolTipAt(owner, "Right edge", 630, 10);
    EXPECT_EQ(screen.GetToolTipBox(), (CIntRect{577, 10, 637, 20})) << "3 pixels inside the right edge";
    // Both axes are corrected at once: x goes from -40 to 2, and y from 475 to 467, so that the
    // line of 10 ends at 477.
    owner->SetToolTipAt(owner, "Left", -40, 475);
    EXPECT_EQ(screen.GetToolTipBox(), (CIntRect{2, 467, 26, 477})) << "never left of 2, 3 inside the bottom";
}

TEST_F(ToolTip, AShortcutIsUnderlinedAndTheBoxIsTallEnoughForIt)
{
    CProbeWindow* owner = Owner();
    CScreenWindow& screen = m_Input.Screen();
    // The 2 is the index of the underlined character, which spans 2 x 6 = 12 to 18. The underline
    // in row 11 needs a height of 13, more than the line's 10, so the box ends at 30 + 13 = 43.
    owner->SetToolTip(owner, 2, "Open", 20, 30);
    EXPECT_TRUE(screen.IsToolTipUnderlined());
    EXPECT_EQ(screen.GetToolTipUnderlineRow(), 11) << "ascent + 1";
    EXPECT_EQ(screen.GetToolTipUnderlineStart(), 12);
    EXPECT_EQ(screen.GetToolTipUnderlineEnd(), 18);
    EXPECT_EQ(screen.GetToolTipBox(), (CIntRect{20, 30, 44, 43})) << "at least row + 2 high";
}

// The text has 150 characters, or 900 pixels on one line, well over the limit of 640 x 0.8 = 512.
TEST_F(ToolTip, LongTextsWrapToEightTenthsOfTheScreen)
{
    CProbeWindow* owner = Owner();
    CScreenWindow& screen = m_Input.Screen();
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "word ";
    owner->SetToolTipAt(owner, text.c_str(), 10, 10);
    EXPECT_GT(screen.GetToolTipWrappedText().CountLines(), 1u);
    EXPECT_LE(screen.GetToolTipBox().GetWidth(), 512);
}

// The tip is set directly, without a request from the pointer. The move then makes the window
// under the pointer answer for its tip, and as it has none of its own, the root clears the one
// that is showing.
TEST_F(ToolTip, ARequestThatClimbsToTheRootHidesTheTip)
{
    CProbeWindow* owner = Owner();
    CScreenWindow& screen = m_Input.Screen();
    owner->SetToolTipAt(owner, "Tip", 10, 10);
    Run({{{MoveTo(20, 20)}}});
    EXPECT_TRUE(screen.GetToolTipText().IsEmpty()) << "a plain window hands the request up to the root";
}

} // namespace
