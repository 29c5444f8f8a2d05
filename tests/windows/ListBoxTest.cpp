/*
 * Exercises the list box through scripted input and direct calls, and checks its rows, selection,
 * scrolling, notices and drawing. The first fixture puts lists into a panel that logs notices:
 * names go into a string list, the box builds its rows from that list or from a folder tree over
 * it, and keys, wheel or pointer then act on the rows. A key is an item's place in the named list,
 * while an index is a row's place on view, and the two differ once rows are sorted, filtered or
 * folded. The second fixture compares a list's kept drawing with one made afresh, pixel by pixel.
 */
#include "windows/ListBox.h"

#include "graphics/frames/Frame.h"
#include "graphics/frames/StandAloneFrame.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/lists/FolderTree.h"
#include "objects/lists/NamedStringList.h"
#include "runtime/files/FileSystem.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/ImageTestFixture.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/TempFolder.h"
#include "tests/windows/SkinFixtures.h"
#include "windows/Header.h"
#include "windows/ScrollBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A list that records the rows it draws.
class CRecordingListBox : public CJListBox
{
public:
    using CJListBox::CJListBox;

    // Notes the row, then draws it as the base does, so recording changes no pixels. A frame that
    // calls this for no row leaves m_Drawn empty.
    void DrawItem(CFrameInterface* frame, int32_t x, int32_t y, int32_t xOffset, int32_t yOffset, int32_t row) override
    {
        m_Drawn.push_back(row);
        CJListBox::DrawItem(frame, x, y, xOffset, yOffset, row);
    }

    std::vector<int32_t> m_Drawn;
};

// Lists in a panel that logs its notices, on a screen whose font has the ascent 10:
// layout unit 2, margin 3, rows 14 pixels high.
class ListBox : public CScriptedInputTest
{
protected:
    void SetUp() override
    {
        m_pPanel = Add("P", {0, 0, 600, 400});
        m_pPanel->m_LogNotify = true;
    }

    // The boxes keep working on the list they are given, so it is held by pointer: its address
    // stays the same when m_Lists grows with a later call.
    CNamedStringList& Names(std::initializer_list<const char*> names)
    {
        m_Lists.push_back(std::make_unique<CNamedStringList>());
        for (const char* name : names)
            m_Lists.back()->Add(name, 0);
        return *m_Lists.back();
    }

    // The panel is made active in the screen and the box in the panel, so that scripted keys reach
    // the box. With visibleRows 0 the box keeps the height it was made with.
    template <typename T = CJListBox>
    T* Make(CListInterface& list, int32_t sorted = 0, uint32_t visibleRows = 0)
    {
        auto* box = new T(m_pPanel, &list, nullptr, 40, sorted);
        m_pPanel->AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        box->SetPosition(20, 20);
        if (visibleRows)
            box->SetVisibleRows(visibleRows);
        m_Input.Screen().ActivateChild(m_pPanel);
        m_pPanel->ActivateChild(box);
        return box;
    }

    // Activates the box only within its panel, not the panel within the screen as Make does; the
    // tests that use it call the box directly instead of running scripted keys.
    CJListBox* MakeTree(CFolderTree& tree)
    {
        auto* box = new CJListBox(m_pPanel, &tree, nullptr, 40, 1, true);
        m_pPanel->AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        box->SetPosition(20, 20);
        box->SetVisibleRows(12);
        m_pPanel->ActivateChild(box);
        return box;
    }

    // Puts one space per level of depth before the text, so one comparison checks order and
    // nesting together: a row of depth 2 reads "  Solitaire".
    static std::vector<std::string> RowTexts(CJListBox& box)
    {
        std::vector<std::string> texts;
        for (uint32_t row = 0; row < box.GetRowCount(); ++row) {
            CStr text;
            box.GetItemText(text, int32_t(row));
            texts.push_back(std::string(box.GetRow(int32_t(row))->m_Depth, ' ') + text.GetText());
        }
        return texts;
    }

    static std::string Selected(CJListBox& box)
    {
        CStr text;
        box.GetSelectedText(text);
        return text.GetText();
    }

    CProbeWindow* m_pPanel = nullptr;
    std::vector<std::unique_ptr<CNamedStringList>> m_Lists;
};

TEST_F(ListBox, APlainListHasOneFlatRowPerItemAndKeysMoveTheSelection)
{
    CJListBox* box = Make(Names({"red", "green", "blue"}), 0, 3);
    ASSERT_EQ(box->GetRowCount(), 3u);
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(box->GetRow(row)->m_Key, row);
        EXPECT_EQ(box->GetRow(row)->m_Depth, 0);
    }
    EXPECT_FALSE(box->HasFolders());
    EXPECT_EQ(box->GetSelection(), -1);
    EXPECT_EQ(box->GetRowHeight(), 14);
    EXPECT_EQ(box->GetIndentWidth(), 8);
    EXPECT_EQ(box->GetCaptionString(), CStr("~CJListBox"));
    EXPECT_TRUE(box->IsTabStop());

    struct CStep
    {
        uint32_t m_Key;
        int32_t m_Selection;
    };
    // The steps run on from one another, starting with no selection: Down takes -1 to 0, End goes
    // to 2, and a further Down stays at 2 because the selection does not wrap.
    const CStep steps[] = {{kKeyDown, 0}, {kKeyEnd, 2}, {kKeyDown, 2}, {kKeyUp, 1},
                           {kKeyHome, 0}, {kKeyUp, 0},  {kKeyPageDown, 2}, {kKeyPageUp, 0}};
    for (const CStep& step : steps) {
        Run({{{Type(int32_t(step.m_Key))}}});
        EXPECT_EQ(box->GetSelection(), step.m_Selection) << "key " << step.m_Key;
    }
    // Keys that change the selection notify once each; those that keep it do not.
    box->SelectIndex(1, true);
    // From row 1 the first Down reaches the last row, 2, and notifies; the second has nowhere to
    // go, so one notice is expected for two keys.
    EXPECT_EQ(Notices(Run({{{Type(kKeyDown), Type(kKeyDown)}}})), (Calls{"P.notify ~CJListBox 1"}));
}

TEST_F(ListBox, SortedListsOrderSiblingsIgnoringCase)
{
    CJListBox* box = Make(Names({"beta", "Alpha", "gamma"}), 1);
    EXPECT_EQ(RowTexts(*box), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    // "Alpha" was added second, so its key stays 1 although sorting puts it in row 0.
    EXPECT_EQ(box->GetRow(0)->m_Key, 1);
    // Only the last row marks itself as the last child.
    EXPECT_EQ(box->GetRow(2)->m_LastChildMask, 1u);
    EXPECT_EQ(box->GetRow(0)->m_LastChildMask, 0u);
}

TEST_F(ListBox, NumericColumnsSortWithoutOverflowAndDescendingReverses)
{
    auto* header = new CJHeader(m_pPanel);
    m_pPanel->AddChild(header, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    header->AddColumn("Name", 60, nullptr, 0, 1, 0);
    header->AddColumn("Score", 60, nullptr, 2, 0, 0);
    header->SetSortColumn(1);
    // A tab parts the columns, so the number sorted by is the text after it. Twenty nines do not
    // fit in 64 bits; a sort that went through a wrapped integer would put "c" in the wrong place.
    CNamedStringList& names =
        Names({"a\t2147483647", "b\t-2147483648", "c\t99999999999999999999", "d\t10", "e\t 7.5", "f"});
    auto* box = new CJListBox(m_pPanel, static_cast<CListInterface*>(nullptr), nullptr, 40, 1);
    m_pPanel->AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    box->SetHeader(header);
    box->SetNamedList(&names, nullptr);
    // Only digits and points count: "-2147483648" is 2147483648, "f" has no number.
    EXPECT_EQ(RowTexts(*box), (std::vector<std::string>{"f", "e\t 7.5", "d\t10", "a\t2147483647", "b\t-2147483648",
                                                        "c\t99999999999999999999"}));
    header->SetSortDescending(1, 1);
    // The names are set again so that the rows are built anew under the changed direction.
    box->SetNamedList(&names, nullptr);
    EXPECT_EQ(RowTexts(*box).front(), "c\t99999999999999999999");
    EXPECT_EQ(RowTexts(*box).back(), "f");
    // The list forgets a header that goes first.
    delete header;
    EXPECT_EQ(box->GetHeader(), nullptr);
    box->SetNamedList(&names, nullptr);
    EXPECT_EQ(box->GetRowCount(), 6u);
}

TEST_F(ListBox, TypeAheadFindsPrefixesThenTextsAndTakesBackWhatMatchesNothing)
{
    // Each case gives events paired with the milliseconds that follow them, then the state
    // expected at the end. m_MatchOffset is where the typed text begins in the selected item, 0
    // for a prefix.
    struct CCase
    {
        const char* m_Name;
        std::vector<CScriptedInput::CStep> m_Steps;
        std::string m_Selected;
        std::string m_TypeAhead;
        int32_t m_MatchOffset;
        Calls m_Sounds;
    };
    // Some traces: "rap" begins no item but stands in "grape" from offset 1. "bq" is found
    // nowhere, so the q is dropped with a sound and "b" keeps "banana". After "be" has chosen
    // "berry", Backspace goes back to "banana", the first item for "b", though "berry" would match
    // too. Escape clears the typed text but leaves the selection.
    const std::vector<CCase> cases = {
        {"b then e within 2 s", {{{Type('b')}, 500}, {{Type('e')}, 500}}, "berry", "be", 0, {}},
        {"a pause over 2 s starts again", {{{Type('b')}, 33}, {{}, 2001}, {{Type('g')}, 33}}, "grape", "g", 0, {}},
        {"text inside an item", {{{Type('r')}, 100}, {{Type('a')}, 100}, {{Type('p')}, 100}}, "grape", "rap", 1, {}},
        {"a key that matches nothing is taken back", {{{Type('b')}, 100}, {{Type('q')}, 100}}, "banana", "b", 0,
         {"Player Error.wav"}},
        {"a first key that matches nothing stays", {{{Type('q')}, 100}}, "", "q", 0, {}},
        {"Backspace widens the search", {{{Type('b')}, 100}, {{Type('e')}, 100}, {{Type(kKeyBackspace)}, 100}},
         "banana", "b", 0, {}},
        {"a key that is no character ends the search", {{{Type('b')}, 100}, {{Type(kKeyEscape)}, 100}}, "banana", "",
         0, {}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // A new box for every case starts with no selection and no typed text; it is deleted at
        // the end so that the next box gets the keys alone.
        CJListBox* box = Make(Names({"banana", "berry", "grape", "cherry"}), 0);
        CSoundRecorder sounds;
        Run(c.m_Steps);
        EXPECT_EQ(Selected(*box), c.m_Selected);
        EXPECT_EQ(std::string(box->GetTypeAhead().GetText()), c.m_TypeAhead);
        EXPECT_EQ(box->GetMatchOffset(), c.m_MatchOffset);
        EXPECT_EQ(sounds.Take(), c.m_Sounds);
        delete box;
    }
}

TEST_F(ListBox, TypeAheadSkipsItemsThatHaveNoRow)
{
    // Hidden and filtered items are in the named list but get no row: the search of
    // the named list must not chase them up past the root.
    class COnlyFruit : public CListBoxFilter
    {
    public:
        bool AcceptListItem(CListInterface* list, int32_t key) override
        {
            return CStr(list->GetItemName(key)).FindNoCase(CStr("stone")) < 0;
        }
        bool AcceptPath(const CStr&) override { return true; }
    } filter;
    // The keys are 0, 1 and 2 in this order; the filter turns away key 1, whose name contains
    // "stone".
    CNamedStringList& names = Names({"none", "Gravel/stone", "Fruit/kiwi"});
    auto* box = new CJListBox(m_pPanel, &names, &filter, 40, 0);
    m_pPanel->AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    // "none" is always let through.
    EXPECT_EQ(box->GetRowCount(), 2u);
    CSoundRecorder sounds;
    // The only item with an "s" is the one without a row, so nothing is selected. As a first key
    // the "s" stays, while the "t" after it is taken back with the error sound.
    EXPECT_TRUE(box->TypeKey('s'));
    EXPECT_EQ(box->GetSelectedKey(), -1);
    box->SelectKey(1, false);
    EXPECT_EQ(box->GetSelection(), -1);
    EXPECT_TRUE(box->TypeKey('t'));
    EXPECT_EQ(box->GetTypeAhead(), CStr("s"));
    EXPECT_EQ(sounds.Take(), (Calls{"Player Error.wav"}));
    EXPECT_TRUE(box->TypeKey(kKeyBackspace));
    EXPECT_TRUE(box->TypeKey('k'));
    EXPECT_EQ(Selected(*box), "Fruit/kiwi");
    // The k of "Fruit/kiwi" follows the six characters "Fruit/".
    EXPECT_EQ(box->GetMatchOffset(), 6);
}

TEST_F(ListBox, TenRowsInFourMakeAScrollBarAndSelectionScrollsToTheLastRow)
{
    CJListBox* box =
        Make(Names({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}), 0, 4);
    const int32_t outerWidth = box->GetWidth();
    EXPECT_EQ(box->GetVisibleRows(), 4u);
    EXPECT_EQ(box->GetHeight(), 3 + 4 * 14 + 3);
    EXPECT_EQ(box->GetInnerHeight(), 4 * 14);
    CJScrollBar* bar = box->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMinimum(), 0.0f);
    // Ten rows less the four in view leave six rows of 14 pixels to scroll, 84 in all.
    EXPECT_EQ(bar->GetMaximum(), float(6 * 14));
    EXPECT_EQ(bar->GetLineStep(), 14.0f);
    EXPECT_EQ(bar->GetPageStep(), float(box->GetHeight()));
    EXPECT_EQ(box->GetWidth(), outerWidth) << "the bar is taken into the list's width";
    EXPECT_EQ(bar->GetRect().right, box->GetWidth());

    // Row 9 ends at 10 * 14 = 140; less the inner height of 56 that gives a target of 84.
    // Selecting sets only the target, and the drawings below move the scroll towards it.
    box->SelectIndex(9, false);
    EXPECT_EQ(box->GetScrollTarget(), 6 * 14) << "row 9 ends at the inner bottom";
    // Each drawing steps: a jump to one row short, then 4 pixels at a time.
    std::vector<int32_t> scrolls;
    for (int32_t i = 0; i < 6; ++i) {
        m_Input.Draw();
        scrolls.push_back(box->GetScroll());
    }
    // One row short of 84 is 70; then come steps of 4 up to 82, a last step of 2, and after that
    // the scroll rests.
    EXPECT_EQ(scrolls, (std::vector<int32_t>{70, 74, 78, 82, 84, 84}));
    EXPECT_EQ(bar->GetPosition(), 84.0f);

    // Up to row 0 again; the wheel moves the target by whole rows, held in range.
    box->SelectIndex(0, false);
    EXPECT_EQ(box->GetScrollTarget(), 0);
    // A negative wheel count moves down the list: two notches are 2 * 14 = 28 pixels, and a
    // hundred are held at the maximum of 84.
    box->MouseWheel(-2, {});
    EXPECT_EQ(box->GetScrollTarget(), 28);
    box->MouseWheel(-100, {});
    EXPECT_EQ(box->GetScrollTarget(), 84);
    // The bar's own notice moves the rows at once.
    bar->SetPosition(14.0f, false);
    EXPECT_EQ(box->GetScroll(), 14);
    EXPECT_EQ(box->GetScrollTarget(), 14);
}

TEST_F(ListBox, ItsBarKeepsTheListsHeight)
{
    CJListBox* box = Make(Names({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}), 0, 4);
    CJScrollBar* bar = box->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetHeight(), box->GetHeight());
    // With six of ten rows in view only four remain to scroll, so the bar's range must shrink
    // along with the list's growth.
    box->SetVisibleRows(6);
    EXPECT_EQ(box->GetScrollBar(), bar) << "the bar the list has is kept";
    EXPECT_EQ(box->GetHeight(), 3 + 6 * 14 + 3);
    EXPECT_EQ(bar->GetHeight(), box->GetHeight());
    EXPECT_EQ(bar->GetMaximum(), float(4 * 14));
}

TEST_F(ListBox, OnlyTheRowsInViewAreDrawnAndTheLastOneIsNotPastTheEnd)
{
    auto* box = Make<CRecordingListBox>(Names({"r0", "r1", "r2", "r3", "r4", "r5", "r6"}), 0, 4);
    m_Input.Draw();
    EXPECT_EQ(box->m_Drawn, (std::vector<int32_t>{0, 1, 2, 3}));
    box->m_Drawn.clear();
    // Scroll and target are set together, since a drawing would otherwise step the scroll back
    // towards the old target. The maximum is (7 - 4) * 14 = 42, where the view ends exactly at the
    // end of row 6 and no row 7 may be asked for.
    box->SetScroll(box->GetMaximumScroll());
    box->SetScrollTarget(box->GetMaximumScroll());
    m_Input.Draw();
    EXPECT_EQ(box->m_Drawn, (std::vector<int32_t>{3, 4, 5, 6}));
    box->m_Drawn.clear();
    // The view now covers pixels 5 to 61, which cuts both row 0 (0 to 14) and row 4 (56 to 70), so
    // five rows are drawn for four visible ones.
    box->SetScroll(5);
    box->SetScrollTarget(5);
    m_Input.Draw();
    EXPECT_EQ(box->m_Drawn, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(ListBox, AnEmptyListSelectsNothingAndKeysOnlyClearTheTypeAhead)
{
    CJListBox* box = Make(Names({}));
    box->SelectIndex(0, false);
    EXPECT_EQ(box->GetSelection(), -1);
    box->SelectIndex(5, false);
    EXPECT_EQ(box->GetSelection(), -1);
    box->SelectKey(3, false);
    EXPECT_EQ(box->GetSelectedKey(), -1);
    for (uint32_t key : {kKeyUp, kKeyDown, kKeyHome, kKeyEnd, kKeyPageUp, kKeyPageDown}) {
        // A character is typed before every key, so that there is a typed text for the key to
        // clear.
        box->TypeKey('x');
        EXPECT_TRUE(box->KeyPressed(key));
        EXPECT_TRUE(box->GetTypeAhead().IsEmpty());
        EXPECT_EQ(box->GetSelection(), -1);
    }
    EXPECT_TRUE(Notices(m_Input.Log().Take()).empty());
    // Centering and drawing must also cope with having neither a selection nor a row.
    box->CenterSelection();
    m_Input.Draw();
    EXPECT_EQ(box->GetScrollBar(), nullptr);
}

TEST_F(ListBox, DisabledItemsAreSkippedAndCannotBeSelected)
{
    CNamedStringList& names = Names({"a", "b", "c"});
    names.SetItemEnabled(1, false);
    CJListBox* box = Make(names);
    box->SelectIndex(0, true);
    // Selecting a disabled item leaves the selection where it was, while the arrow keys step over
    // it to the next enabled one.
    box->SelectIndex(1, false);
    EXPECT_EQ(box->GetSelection(), 0);
    EXPECT_TRUE(box->KeyPressed(kKeyDown));
    EXPECT_EQ(box->GetSelection(), 2);
    EXPECT_TRUE(box->KeyPressed(kKeyUp));
    EXPECT_EQ(box->GetSelection(), 0);
}

TEST_F(ListBox, TreesExpandSmallFoldersAndCollapseWholeBranches)
{
    CNamedStringList& names =
        Names({"Cards/Solitaire", "Cards/Video Poker/Texas", "Cards/Video Poker/Omaha", "Puzzles/Match", "Puzzles/Blocks",
               "Puzzles/Words", "Arcade"});
    CFolderTree tree(&names);
    CJListBox* box = MakeTree(tree);
    // The root's own text is read from the box rather than spelled out, so the comparisons below
    // do not depend on it.
    EXPECT_TRUE(box->HasFolders());
    // The root opens by itself; its three entries do not.
    const std::string root = RowTexts(*box)[0];
    EXPECT_EQ(RowTexts(*box), (std::vector<std::string>{root, " Arcade", " Cards", " Puzzles"}));
    EXPECT_TRUE(box->GetRow(0)->m_Expanded);
    const int32_t cards = 2;
    ASSERT_EQ(RowTexts(*box)[cards], " Cards");
    // Cards holds two entries (Solitaire and the Video Poker folder): the last opens too.
    box->Expand(cards);
    EXPECT_EQ(RowTexts(*box), (std::vector<std::string>{root, " Arcade", " Cards", "  Solitaire",
                                                        "  Video Poker", "   Omaha", "   Texas", " Puzzles"}));
    EXPECT_TRUE(box->GetRow(4)->m_Expanded);
    // Tree lines: Video Poker is the last child of Cards, Texas the last of Video Poker.
    EXPECT_EQ(box->GetRow(4)->m_LastChildMask & (1u << 2), 1u << 2);
    EXPECT_EQ(box->GetRow(6)->m_LastChildMask & (1u << 3), 1u << 3);
    EXPECT_EQ(box->GetRow(5)->m_LastChildMask & (1u << 3), 0u);

    // Row 6 is Texas, two levels below Cards. Collapsing Cards takes away rows 3 to 6, and the
    // selection with them unless it moves up.
    box->SelectIndex(6, true);
    box->Collapse(cards);
    EXPECT_EQ(box->GetRowCount(), 4u);
    EXPECT_EQ(box->GetSelection(), cards) << "a selection inside the branch moves to its folder";
    box->ExpandAll();
    // The root, its three entries, two in Cards, two in Video Poker and three in Puzzles make 11
    // rows.
    EXPECT_EQ(box->GetRowCount(), 1u + 3u + 2u + 2u + 3u);
    box->CollapseAll();
    EXPECT_EQ(box->GetRowCount(), 1u);

    // Selecting a key deep down opens the path to it.
    box->SelectKey(1, false);
    EXPECT_EQ(Selected(*box), "Texas");
    EXPECT_EQ(box->GetRow(box->GetSelection())->m_Depth, 3);
    // Left selects the parent of a collapsed row, then collapses the parent.
    EXPECT_TRUE(box->KeyPressed(kKeyLeft));
    EXPECT_EQ(Selected(*box), "Video Poker");
    EXPECT_TRUE(box->KeyPressed(kKeyLeft));
    EXPECT_FALSE(box->GetRow(box->GetSelection())->m_Expanded);
}

TEST_F(ListBox, AOneRowListTurnsTheWheelIntoArrowKeys)
{
    CJListBox* box = Make(Names({"a", "b", "c"}), 0, 1);
    EXPECT_EQ(box->GetVisibleRows(), 1u);
    EXPECT_EQ(box->GetScrollBar(), nullptr);
    box->SelectIndex(0, true);
    // Each notch down acts as a Down key, from row 0 to 1 to 2, and the notch up goes back to row
    // 1, whose top is at 14 pixels.
    Run({{{Wheel(-1)}}, {{Wheel(-1)}}});
    EXPECT_EQ(box->GetSelection(), 2);
    Run({{{Wheel(1)}}});
    EXPECT_EQ(box->GetSelection(), 1);
    EXPECT_EQ(box->GetScroll(), 14) << "one visible row scrolls at once";
}

TEST_F(ListBox, APressSelectsTheRowUnderThePointerAndADoubleClickNotifies)
{
    CJListBox* box = Make(Names({"a", "b", "c", "d"}), 0, 4);
    const CIntRect& screen = box->GetScreenRect();
    // Row r lies from top + 2 + 14 r (the layout unit, not the margin).
    Run({{{MoveTo(screen.left + 10, screen.top + 2 + 14 * 2 + 1), Press(0)}}, {{Release(0)}}});
    EXPECT_EQ(box->GetSelection(), 2);
    // A double click sends notice 0, whereas a selection changed by a key sends 1.
    EXPECT_EQ(Notices(Run({{{DoubleClick(0)}}, {{Release(0)}}})),
              (Calls{"P.notify ~CJListBox 0"}));
}

TEST_F(ListBox, CutOffTextsAndItemTipsShowAsToolTips)
{
    CNamedStringList& names = Names({"short", "a name far too long for the list to show", "tipped"});
    names.SetItemText(2, CStr("The item's own tip"));
    CJListBox* box = Make(names, 0, 3);
    // Narrow enough to cut the long name while "short" still fits.
    box->SetWidth(80);
    const CIntRect& screen = box->GetScreenRect();
    // Hides the old tip before asking for a new one, so that an empty answer means this row shows
    // none and not that an earlier text was left over. The point lies 5 pixels into the row.
    const auto tipAtRow = [&](int32_t row) {
        m_Input.Screen().HideToolTip();
        box->ShowToolTip({screen.left + 10, screen.top + 3 + 14 * row + 5});
        return std::string(m_Input.Screen().GetToolTipText().GetText());
    };
    EXPECT_EQ(tipAtRow(0), "") << "a text that fits shows no tip";
    EXPECT_EQ(tipAtRow(1), "a name far too long for the list to show");
    EXPECT_EQ(tipAtRow(2), "The item's own tip");
    box->SetToolTips(false);
    EXPECT_EQ(tipAtRow(1), "");
}

TEST_F(ListBox, FolderIconsComeFromTheIconLibraryAndAreLookedUpAgainWhenItChanges)
{
    CTestTempFolder folder;
    CFileSystem::Reset();
    CFileSystem::SetDataRoot(folder.Path().c_str());
    CDisplayDepthScope depth(16);
    // The three widths differ, so the 12 expected below shows that the open folder's icon sets the
    // width.
    const std::pair<const char*, int32_t> icons[] = {{"Folder Open Icon", 12}, {"Folder Closed Icon", 10}, {"File Icon", 8}};
    for (const auto& [name, width] : icons) {
        CFrame picture;
        picture.Create(width, 8, 32);
        ASSERT_TRUE(picture.SaveMasterFile("Resources", name, 65, true, 0));
    }
    CNamedStringList& names = Names({"Cards/Solitaire", "Arcade"});
    CFolderTree tree(&names);
    CJListBox* box = MakeTree(tree);
    // The box is asked once before there is a library, so the answers that follow prove it does
    // not hold on to "no icons".
    EXPECT_EQ(box->GetIconWidth(), 0) << "no icon library: no icons, and no failure";
    {
        CFrameLibrary library(CStandAloneFrame::GetStaticDescriptor());
        library.SetSource("Frames", "Resources", 0);
        SetWindowTextureLibraries(&library, nullptr);
        EXPECT_EQ(box->GetIconWidth(), 12);
        box->MeasureWidest();
        const uint32_t withIcons = box->GetWidest();
        m_Input.Draw();
        // The windows are given a pointer to a library that lives only in this block, so it is
        // taken away before the block ends. The widest row then shrinks by exactly the icon's 12
        // pixels.
        SetWindowTextureLibraries(nullptr, nullptr);
        EXPECT_EQ(box->GetIconWidth(), 0);
        box->MeasureWidest();
        EXPECT_EQ(box->GetWidest(), withIcons - 12);
    }
    // Drops the data root, which points into the temporary folder, so that later tests do not look
    // there.
    CFileSystem::Reset();
}

// Lists drawn with the default face.
class ListBoxRetained : public CSampleSkinTest
{
protected:
    void SetUp() override
    {
        CSampleSkinTest::SetUp();
        Prepare(m_Font, "!default.ttf", 12);
    }

    CFont m_Font;
};

// Over a menu session's back buffer a list keeps the drawing of its rows: a frame that
// changes nothing replays it, and every change of what the rows show draws them again,
// as a list made afresh in that state draws them.
TEST_F(ListBoxRetained, ReplaysItsRowsUntilWhatTheyShowChanges)
{
    // The buffer has room for two lists above each other: the kept one from y 10 and the fresh one
    // from y 130.
    CSessionBackBuffer back(200, 240, 0x5a);
    CScriptedInput input(&back.Screen(), &m_Font);
    CNamedStringList names;
    for (const char* name : {"r0", "r1", "r2", "r3", "r4", "r5", "r6"})
        names.Add(name, 0);
    CNamedStringList others;
    for (const char* name : {"r0", "r1", "another", "r3", "r4"})
        others.Add(name, 0);
    // Both lists come from here, with the same x, width and rows, so that only their top differs
    // and their pixels can be compared. The size is set after the visible rows because it takes
    // over the height they give.
    const auto make = [&](int32_t top) {
        auto* box = new CRecordingListBox(&input.Screen(), &names, nullptr, 40, 0);
        input.Screen().AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        box->SetPosition(10, top);
        box->SetVisibleRows(4);
        box->SetSize(120, box->GetHeight());
        return box;
    };
    CRecordingListBox* box = make(10);
    using Change = void (*)(CJListBox& box, CNamedStringList& others);
    // The changes are lambdas without captures and so convert to plain function pointers, which
    // can be stored and run again on another list; the second string list is passed in for that
    // reason. m_Drawn says whether the kept list must draw its rows anew in that step.
    const struct
    {
        const char* m_Name;
        Change m_Change;
        bool m_Drawn;
    } steps[] = {
        {"first drawn", [](CJListBox&, CNamedStringList&) {}, true},
        {"nothing changed", [](CJListBox&, CNamedStringList&) {}, false},
        {"a row selected", [](CJListBox& b, CNamedStringList&) { b.SelectIndex(1, true); }, true},
        {"scrolled", [](CJListBox& b, CNamedStringList&) { b.SetScroll(9); b.SetScrollTarget(9); }, true},
        {"other items", [](CJListBox& b, CNamedStringList& n) { b.SetNamedList(&n, nullptr); b.SelectIndex(1, true); },
         true},
        {"the list disabled", [](CJListBox& b, CNamedStringList&) { b.SetEnabled(false); }, true},
        {"nothing changed again", [](CJListBox&, CNamedStringList&) {}, false},
    };
    // A list made afresh takes every change made so far.
    std::vector<Change> changes;
    int index = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.m_Name);
        step.m_Change(*box, others);
        changes.push_back(step.m_Change);
        CRecordingListBox* fresh = make(130);
        // All changes are repeated in order, since the state to match is the sum of them and not
        // the last one alone: the disabled list also shows the other items.
        for (const Change change : changes)
            change(*fresh, others);
        // Emptied right before the drawing, so that what is recorded belongs to this frame only.
        box->m_Drawn.clear();
        input.Draw();
        back.EndFrame();
        EXPECT_EQ(!box->m_Drawn.empty(), step.m_Drawn);
        // From y 10 a height of up to 110 ends at 120, above the fresh list, and from y 130 it
        // ends at 240, the last line of the buffer. Anything higher would make the comparison
        // below read past it.
        ASSERT_LE(box->GetHeight(), 110);
        const CFrame& output = back.Output();
        ZmWriteTestPicture(std::string("list-retained-") + std::to_string(index++), output, 2);
        // Rows of 200 pixels of two bytes, from x 10.
        const auto row = [&output](int32_t y) { return output.GetPixels() + size_t(y) * 400 + 20; };
        // Comparing line by line and stopping at the first difference names the line at which the
        // replayed drawing departs from the fresh one.
        for (int32_t y = 0; y < box->GetHeight(); ++y)
            ASSERT_EQ(std::memcmp(row(10 + y), row(130 + y), size_t(box->GetWidth()) * 2), 0) << "row " << y;
        // Removed before the next step puts another fresh list in the same place.
        fresh->Destroy();
    }
}

} // namespace
