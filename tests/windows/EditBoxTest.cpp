/*
 * Drives an edit box with typed keys, mouse events and pastes, and checks its text, caret, anchor,
 * sounds and notifications. The selection is what lies between anchor and caret, so most tests
 * read both after an action. Events mostly pass through the scripted screen, while some tests call
 * the box directly to see what it answers. Insert mode and the clipboard are shared by all boxes
 * and outlive a test, so they are put back after each one.
 */
#include "windows/EditBox.h"

#include "tests/support/ScriptedInput.h"
#include "windows/Clipboard.h"
#include "windows/KeyboardState.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace {

// These codes reach the box through Type, as letters do. They lie below the printable characters,
// which keeps them apart from text; a paste that contains such bytes is tested further down.
constexpr int32_t kHome = 5;
constexpr int32_t kEnd = 14;
constexpr int32_t kBackspace = 8;
constexpr int32_t kSelectAll = 1;

// An edit box in a panel that logs its notifications, with the focus, on a scripted
// screen whose font draws every character 6 pixels wide.
class EditBox : public CScriptedInputTest
{
protected:
    // The panel starts at (100, 50) and the box at (20, 10) in it, so on the screen the box covers
    // x 120 to 320 and y 60 to 90. The mouse test depends on these numbers.
    CJEditBox* Make(const char* text)
    {
        m_pPanel = Add("P", {100, 50, 500, 150});
        m_pPanel->m_LogNotify = true;
        auto* box = new CJEditBox(m_pPanel, text);
        m_pPanel->AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        box->SetRect({20, 10, 220, 40});
        return box;
    }
    // Insert mode is static and the clipboard is global, so without this a test that switches to
    // overwrite or copies text would change the result of the next one.
    void TearDown() override
    {
        CJEditBox::SetInsertMode(true);
        PlatformEmptyClipboard();
    }

    // Makes a std::string so that EXPECT_EQ compares the characters and not two pointers.
    static std::string Text(const CJEditBox& box) { return box.GetCaption(); }

    CProbeWindow* m_pPanel = nullptr;
};

TEST_F(EditBox, ANewBoxHasItsWholeTextSelectedAndTheFocusSelectsItAgain)
{
    CJEditBox* box = Make("abc");
    EXPECT_TRUE(box->IsFocused());
    EXPECT_EQ(box->GetCaret(), 3u);
    EXPECT_EQ(box->GetAnchor(), 0u);
    EXPECT_TRUE(box->IsTabStop());
    // Drops the selection first, so that the checks after the focus returns can't pass on the old
    // one.
    box->SetCaret(1, CJEditBox::kCaretCollapse);
    box->SetFocused(false);
    box->SetFocused(true);
    EXPECT_EQ(box->GetAnchor(), 0u);
    EXPECT_EQ(box->GetCaret(), 3u);
}

TEST_F(EditBox, KeysEditTheTextThroughItsFiltersAndChecks)
{
    struct CCase
    {
        const char* m_Name;
        const char* m_Text;
        // Runs on the finished box before the first event, to set its filters and limits.
        std::function<void(CJEditBox&)> m_Setup;
        // One tick after each group: keys held or let go act on the next group.
        std::vector<std::vector<CInputEvent>> m_Steps;
        std::string m_Expected;
        uint32_t m_Caret;
        uint32_t m_Anchor;
        Calls m_Sounds;
        Calls m_Notices;
    };
    const auto none = [](CJEditBox&) {};
    // Typing 9 in front turns the leading number from 5 into 95, beyond the limit of 10. The
    // string has 300 characters and has to stay alive as long as the table, which keeps a pointer
    // to it.
    const std::string longText = "5" + std::string(299, 'x');
    // In the overwrite case, Insert switches the mode, x replaces b at caret 1 to give "axcd", and
    // y is appended at the end. In the range case 1 passes, 12 fails, and "1" comes back with
    // anchor 0 and caret 1. The notices are exact: Delete on a selection and Backspace notify
    // twice, a full box notifies with its unchanged text, and a failed range check does not
    // notify.
    const CCase cases[] = {
        {"typing over the selected text replaces it", "abc", none, {{Type('x')}}, "x", 1, 1, {}, {"P.notify x 1"}},
        {"overwrite mode at caret 1, appending at the end",
         "abcd",
         none,
         {{Type(kKeyInsert), Type(kHome), Type(kKeyRight), Type('x'), Type(kEnd), Type('y')}},
         "axcdy",
         5,
         5,
         {},
         {"P.notify axcd 1", "P.notify axcdy 1"}},
        {"Shift+Home from the end selects all, Delete empties",
         "abc",
         none,
         {{Type(kEnd)}, {KeyDown(kScanLeftShift), Type(kHome)}, {KeyUp(kScanLeftShift), Type(kKeyDelete)}},
         "",
         0,
         0,
         {},
         {"P.notify  1", "P.notify  1"}},
        {"a range of 1 to 10 takes 1 and gives 12 back as 1, selected",
         "",
         [](CJEditBox& box) { box.SetRange(1.0f, 10.0f); },
         {{Type('1'), Type('2')}},
         "1",
         1,
         0,
         {"Player Error.wav"},
         {"P.notify 1 1"}},
        {"a failed range check restores the whole text, however long",
         longText.c_str(),
         [](CJEditBox& box) { box.SetRange(1.0f, 10.0f); },
         {{Type(kHome), Type('9')}},
         longText,
         300,
         0,
         {"Player Error.wav"},
         {}},
        {"a lone minus sign reads as 0 and passes a range of -5 to 5",
         "",
         [](CJEditBox& box) { box.SetRange(-5.0f, 5.0f); },
         {{Type('-')}},
         "-",
         1,
         1,
         {},
         {"P.notify - 1"}},
        {"numbers only refuses letters with the error sound",
         "",
         [](CJEditBox& box) { box.SetNumbersOnly(true); },
         {{Type('a'), Type('7'), Type('.')}},
         "7.",
         2,
         2,
         {"Player Error.wav"},
         {"P.notify 7 1", "P.notify 7. 1"}},
        {"upper case, and a forbidden character after it",
         "",
         [](CJEditBox& box) {
             box.SetUpperCase(true);
             // Just the capital is forbidden, yet a typed q is refused: letters are raised to
             // upper case before this check.
             box.SetForbiddenCharacters("Q");
         },
         {{Type('a'), Type('q')}},
         "A",
         1,
         1,
         {"Player Error.wav"},
         {"P.notify A 1"}},
        {"a full box keeps its text",
         "ab",
         [](CJEditBox& box) { box.SetMaximumLength(2); },
         {{Type(kEnd), Type('c')}},
         "ab",
         2,
         2,
         {"Player Error.wav"},
         {"P.notify ab 1"}},
        {"Backspace at caret 0 does nothing",
         "abc",
         none,
         {{Type(kHome), Type(kBackspace)}},
         "abc",
         0,
         0,
         {},
         {}},
        {"Backspace removes the character before the caret",
         "abc",
         none,
         {{Type(kEnd), Type(kKeyLeft), Type(kBackspace)}},
         "ac",
         1,
         1,
         {},
         {"P.notify ac 1", "P.notify ac 1"}},
        {"a box that is not editable swallows characters; Delete still collapses the selection",
         "abc",
         [](CJEditBox& box) { box.SetEditable(false); },
         {{Type('x'), Type(kKeyDelete)}},
         "abc",
         0,
         0,
         {},
         {"P.notify abc 1", "P.notify abc 1"}},
        {"Ctrl+A selects all",
         "abcdef",
         none,
         {{Type(kHome), Type(kSelectAll)}},
         "abcdef",
         6,
         0,
         {},
         {}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // A screen of its own for each case, so that no text, focus or log entry carries over.
        CScriptedInput input;
        CProbeWindow* panel = input.AddProbe("P", {100, 50, 500, 150});
        panel->m_LogNotify = true;
        auto* box = new CJEditBox(panel, c.m_Text);
        panel->AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        box->SetRect({20, 10, 220, 40});
        c.m_Setup(*box);
        // Created after the setup, so it records the sounds of the steps alone.
        CSoundRecorder sounds;
        for (const std::vector<CInputEvent>& step : c.m_Steps)
            input.Run({{step}});
        EXPECT_EQ(Text(*box), c.m_Expected);
        EXPECT_EQ(box->GetCaret(), c.m_Caret);
        EXPECT_EQ(box->GetAnchor(), c.m_Anchor);
        EXPECT_EQ(sounds.Take(), c.m_Sounds);
        EXPECT_EQ(Notices(input.Log().Take()), c.m_Notices);
        // The overwrite case leaves the static mode switched, and TearDown runs after the whole
        // table, too late for the next case.
        CJEditBox::SetInsertMode(true);
    }
}

TEST_F(EditBox, PagesMoveTwentyCharactersAndShiftExtendsEveryCaretMove)
{
    CJEditBox* box = Make(std::string(30, 'a').c_str());
    // Code 15 pages forward and code 7 back. From 0 the caret goes to 20; with Shift it would
    // reach 40 but stops at 30 and leaves the anchor at 20. Two pages back then give 10 and 0.
    m_Input.Run({{{Type(kHome), Type(15)}}});
    EXPECT_EQ(box->GetCaret(), 20u);
    EXPECT_FALSE(box->HasSelection());
    m_Input.Run({{{KeyDown(kScanRightShift), Type(15)}}, {{KeyUp(kScanRightShift)}}});
    EXPECT_EQ(box->GetCaret(), 30u) << "stops at the end";
    EXPECT_EQ(box->GetAnchor(), 20u);
    m_Input.Run({{{Type(7), Type(7)}}});
    EXPECT_EQ(box->GetCaret(), 0u) << "stops at 0";
    EXPECT_FALSE(box->HasSelection());
}

// Three bytes are pasted but two sounds are expected: the letters are refused one by one, and the
// tab is dropped in silence.
TEST_F(EditBox, PastingTypesEveryPrintableByteThroughTheFilters)
{
    CSoundRecorder sounds;
    CJEditBox* box = Make("");
    box->SetNumbersOnly(true);
    ASSERT_TRUE(CClipboard::GetInstance().CopyText("a\tb", 3));
    m_Input.Run({{{Type(kKeyPaste)}}});
    EXPECT_EQ(Text(*box), "") << "the tab is not a character";
    EXPECT_EQ(sounds.Take(), (Calls{"Player Error.wav", "Player Error.wav"}));
}

// If the pasted control bytes ran as keys, "ab" would be selected and erased and just "c" would
// remain. The literal is split before the c because a hex escape takes in all hex digits that
// follow it.
TEST_F(EditBox, PastedControlBytesAreNeverRunAsEditingKeys)
{
    CJEditBox* box = Make("");
    // Ctrl+A, Backspace and Delete inside pasted text.
    ASSERT_TRUE(CClipboard::GetInstance().CopyText("ab\x01\x08\x11" "c", 6));
    m_Input.Run({{{Type(kKeyPaste)}}});
    EXPECT_EQ(Text(*box), "abc");
    EXPECT_EQ(box->GetCaret(), 3u);
}

TEST_F(EditBox, PastingReplacesTheSelectionAndReadsAnUnterminatedBlockWithinItsSize)
{
    CJEditBox* box = Make("old");
    // Passes three bytes of a longer string, so the clipboard block has no terminating zero, and
    // reading past its size could bring in more than "new".
    ASSERT_TRUE(PlatformSetClipboardData(kClipboardTextFormat, "new text", 3));
    m_Input.Run({{{KeyDown(kScanLeftShift), Type(kKeyInsert)}}, {{KeyUp(kScanLeftShift)}}});
    EXPECT_EQ(Text(*box), "new");
}

TEST_F(EditBox, CopyAndCutTakeTheSelection)
{
    CJEditBox* box = Make("hello");
    box->SetCaret(1, CJEditBox::kCaretCollapse);
    box->SetCaret(4, CJEditBox::kCaretExtend);
    m_Input.Run({{{KeyDown(kScanLeftCtrl), Type(kKeyInsert)}}, {{KeyUp(kScanLeftCtrl)}}});
    EXPECT_STREQ(CClipboard::GetInstance().PasteText(), "ell");
    EXPECT_EQ(Text(*box), "hello");
    m_Input.Run({{{Type(kKeyCut)}}});
    EXPECT_EQ(Text(*box), "ho");
    EXPECT_EQ(box->GetCaret(), 1u);
    EXPECT_FALSE(box->Copy(0)) << "nothing is selected";
    // Selects the "h", so the refusals below come from the clipboard setting and not from an empty
    // selection.
    box->SetCaret(0, CJEditBox::kCaretExtend);
    box->SetClipboardAllowed(false);
    EXPECT_FALSE(box->Copy(1));
    EXPECT_FALSE(box->Cut(1));
    EXPECT_FALSE(box->Paste(1));
    EXPECT_EQ(Text(*box), "ho");
}

TEST_F(EditBox, InsertWithShiftIsLeftToThePasteOfTheScreenOnlyInAnEditableBox)
{
    CJEditBox* box = Make("abc");
    CKeyboardState& keyboard = CKeyboardState::GetInstance();
    // The keyboard state is a singleton, so each key pressed here is let go again before the test
    // ends.
    keyboard.KeyDown(kScanLeftShift);
    // False leaves the key to the screen, which does the paste. A box that is not editable answers
    // true and so keeps the paste from happening. With Ctrl the answer is false even there, since
    // copying changes nothing.
    EXPECT_FALSE(box->KeyPressed(kKeyInsert));
    box->SetEditable(false);
    EXPECT_TRUE(box->KeyPressed(kKeyInsert));
    keyboard.KeyUp(kScanLeftShift);
    keyboard.KeyDown(kScanRightCtrl);
    EXPECT_FALSE(box->KeyPressed(kKeyInsert));
    keyboard.KeyUp(kScanRightCtrl);
    // The combinations with Shift and Ctrl must not have switched the mode; the plain key below
    // does, even in a box that is not editable.
    EXPECT_TRUE(CJEditBox::IsInsertMode());
    EXPECT_TRUE(box->KeyPressed(kKeyInsert));
    EXPECT_FALSE(CJEditBox::IsInsertMode());
    EXPECT_FALSE(box->KeyPressed(3)) << "other codes are left to the screen";
}

TEST_F(EditBox, TheRangeReadsNumbersFreeOfTheHostsLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    CJEditBox* box = Make("2.");
    // The narrow range gives a wrong reading away: a parser that expects a comma would stop at the
    // point and read 2, which is below 2.4.
    box->SetRange(2.4f, 2.6f);
    m_Input.Run({{{Type(kEnd), Type('5')}}});
    // Put back before the check, so the rest of the run has its old locale whatever the result.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(Text(*box), "2.5");
}

TEST_F(EditBox, ARangeRefusesAValueThatIsNoNumber)
{
    CJEditBox* box = Make("na");
    box->SetRange(0.0f, 10.0f);
    CSoundRecorder sounds;
    // The n completes "nan", which number parsers accept as a value. Comparisons with it are
    // false, so a plain test for too small or too large would let it through.
    m_Input.Run({{{Type(kEnd), Type('n')}}});
    EXPECT_EQ(Text(*box), "na");
    EXPECT_EQ(sounds.Take(), (Calls{"Player Error.wav"}));
    EXPECT_TRUE(box->CheckValue(CStr("")));
    // Limits of 0 and 0 switch the check off, so the same text now passes.
    box->SetRange(0.0f, 0.0f);
    EXPECT_TRUE(box->CheckValue(CStr("nan")));
}

TEST_F(EditBox, TheCaretIndexOfAPositionCountsCharactersWhoseWidthLessTwoLiesBeforeIt)
{
    CJEditBox* box = Make("abcdef");
    struct CCase
    {
        int32_t m_X;
        uint32_t m_Index;
    };
    // With 6 pixels a character, the first n characters count once x is greater than 6n - 2: 4
    // gives 0, 5 gives 1, 33 gives 5 and 35 gives 6. Positions outside the 200 pixel wide box, -1
    // and 200, give 0.
    for (const CCase& c : {CCase{-1, 0}, CCase{0, 0}, CCase{4, 0}, CCase{5, 1}, CCase{11, 2}, CCase{33, 5},
                           CCase{35, 6}, CCase{199, 6}, CCase{200, 0}})
        EXPECT_EQ(box->IndexFromX(c.m_X), c.m_Index) << c.m_X;
}

TEST_F(EditBox, TheMouseSelectsInTheBoxsOwnCoordinates)
{
    CJEditBox* box = Make("abcdef");
    // The box's screen left is 120: press at 13 (after two characters), drag to 26.
    m_Input.Run({{{MoveTo(133, 70), Press(0)}}, {{MoveTo(146, 70)}}, {{Release(0)}}});
    EXPECT_EQ(box->GetAnchor(), 2u);
    EXPECT_EQ(box->GetCaret(), 4u);
    // 127 is 7 in the box, after one character. Shift keeps the anchor at 2, so the selection now
    // runs backwards.
    m_Input.Run({{{MoveTo(127, 70), KeyDown(kScanLeftShift), Press(0)}}, {{Release(0), KeyUp(kScanLeftShift)}}});
    EXPECT_EQ(box->GetAnchor(), 2u) << "Shift+click extends";
    EXPECT_EQ(box->GetCaret(), 1u);
    EXPECT_EQ(box->GetCursor({0, 0}), GetCursorFrame(kCursorText));
}

TEST_F(EditBox, KeepingTheCaretInViewNeverScrollsTheTextPastItsStart)
{
    CJEditBox* box = Make("");
    // The arguments are the caret's left and right edge, the width of the view and that of the
    // text. A caret beyond the right edge scrolls to right - view + 1, here 301 - 100 + 1 = 202;
    // one before the left edge scrolls to its own left, as the last call shows with 5.
    box->ScrollIntoView(300, 301, 100, 300);
    EXPECT_EQ(box->GetScroll(), 202);
    // The text became narrower than the view.
    box->ScrollIntoView(10, 11, 100, 50);
    EXPECT_EQ(box->GetScroll(), 0);
    box->ScrollIntoView(120, 121, 100, 200);
    EXPECT_EQ(box->GetScroll(), 22);
    box->ScrollIntoView(5, 6, 100, 200);
    EXPECT_EQ(box->GetScroll(), 5);
}

TEST_F(EditBox, ADefaultBoxIsSizedForItsTextAndShowsAmpersands)
{
    auto* empty = new CJEditBox(&m_Input.Screen(), nullptr);
    m_Input.Screen().AddChild(empty, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    // Twelve X; a line (10) and the bevel (4) on both sides, and 2.
    EXPECT_EQ(empty->GetWidth(), 72);
    EXPECT_EQ(empty->GetHeight(), 20);
    auto* text = new CJEditBox(&m_Input.Screen(), "Fish & Chips");
    m_Input.Screen().AddChild(text, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    // The ampersand stays in the caption as text, and the twelve characters are measured with it:
    // 72 + 29 = 101 pixels.
    EXPECT_STREQ(text->GetCaption(), "Fish & Chips");
    EXPECT_EQ(text->GetShortcutIndex(), 255);
    EXPECT_EQ(text->GetWidth(), 12 * 6 + 4 + 4 * 6 + 1);
}

} // namespace
