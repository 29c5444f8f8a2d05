/*
 * Each test drives a real grid wired to a real header inside a panel, then reads back the scroll
 * bar, the scroll offset, the selection and what was drawn. The grid and the header affect each
 * other: the grid sets how far the last column reaches, and the header reports column changes to
 * the grid through a callback. Scrolling has two values, a target that is set at once and an
 * offset that follows it while frames are drawn. The last test runs over a session back buffer and
 * counts draws to see when rows are painted again.
 */
#include "windows/GridWindow.h"

#include "graphics/frames/RetainedDrawing.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/support/ScriptedInput.h"
#include "runtime/messages/Callback.h"
#include "windows/Header.h"
#include "windows/ScrollBar.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <utility>
#include <vector>

namespace {

// A grid that records its cells, its hooks and the clip it drew each cell in.
class CTestGrid : public CGridWindow
{
public:
    using CGridWindow::CGridWindow;

    void DrawCell(int32_t row, int32_t column, CFrameInterface*, const CIntRect&) override
    {
        m_Cells.emplace_back(row, column);
    }
    void OnColumnsChanged() override { ++m_ColumnChanges; }
    // Selections and activations go into one list, so a test also sees their order and that no
    // other hook of the two ran.
    void OnSelectionChanged(int32_t row) override { m_Hooks.push_back("selected " + std::to_string(row)); }
    void OnRowActivated(int32_t row) override { m_Hooks.push_back("activated " + std::to_string(row)); }

    std::vector<std::pair<int32_t, int32_t>> m_Cells;
    std::vector<std::string> m_Hooks;
    int32_t m_ColumnChanges = 0;
};

// A grid of 16-pixel rows in a height of 64 at (20, 30), over a header of two columns,
// both in a panel that logs its notices.
class GridWindow : public CScriptedInputTest
{
protected:
    // The header comes first because the grid's constructor takes it. The panel starts at (0, 0),
    // so positions in the panel are also screen positions in the scripted mouse moves.
    void SetUp() override
    {
        m_pPanel = Add("P", {0, 0, 600, 400});
        m_pPanel->m_LogNotify = true;
        m_pHeader = new CJHeader(m_pPanel);
        m_pPanel->AddChild(m_pHeader, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        // The header ends at y 30, where the grid begins, and both span x 20 to 220, which is the
        // width of 200 in the column sums below.
        m_pHeader->SetRect({20, 10, 220, 30});
        m_pHeader->AddColumn("Game", 120, nullptr, 0, 1, 0);
        m_pHeader->AddColumn("Size", 60, nullptr, 2, 0, 0);
        m_pGrid = new CTestGrid(m_pPanel, m_pHeader);
        m_pPanel->AddChild(m_pGrid, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        m_pGrid->SetRowHeight(16);
        m_pGrid->SetRect({20, 30, 220, 94});
        // The grid becomes the panel's front child so that scripted keys reach it.
        m_pPanel->ActivateChild(m_pGrid);
    }

    CProbeWindow* m_pPanel = nullptr;
    CJHeader* m_pHeader = nullptr;
    CTestGrid* m_pGrid = nullptr;
};

TEST_F(GridWindow, TenRowsInSixtyFourPixelsGetAScrollBarAndFourDoNot)
{
    EXPECT_EQ(m_pGrid->GetCaptionString(), CStr("Grid Control"));
    EXPECT_TRUE(m_pGrid->IsTabStop());
    // The second column was added with 60 pixels and is widened to 81, because the grid gives the
    // header its fill width.
    EXPECT_EQ(m_pHeader->GetColumnWidth(1), 200 - 120 + 1) << "the last column reaches the grid's width + 1";
    m_pGrid->SetRowCount(10);
    EXPECT_EQ(m_pGrid->GetVisibleRows(), 4u);
    CJScrollBar* bar = m_pGrid->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    // Ten rows of 16 are 160 pixels of content, less the 64 in view, which leaves 96 to scroll.
    EXPECT_EQ(bar->GetMaximum(), 96.0f);
    EXPECT_EQ(bar->GetLineStep(), 16.0f);
    EXPECT_EQ(bar->GetPageStep(), 64.0f);
    EXPECT_EQ(m_pGrid->GetWidth(), 200) << "the grid keeps its outer size";
    EXPECT_EQ(bar->GetRect().right, 200);
    EXPECT_EQ(m_pHeader->GetColumnWidth(1), 200 - 15 - 120) << "the header stops before the bar";
    // Four rows are exactly 64 pixels, so content that just fits needs no bar.
    m_pGrid->SetRowCount(4);
    EXPECT_EQ(m_pGrid->GetScrollBar(), nullptr);
    // Without it the selected row's highlight showed in the strip the bar had left.
    EXPECT_EQ(m_pHeader->GetColumnWidth(1), 200 - 120 + 1) << "the last column reaches the grid's width again";
}

TEST_F(GridWindow, ItsOwnBarKeepsItsHeightAndAnExternalBarIsNotDocked)
{
    m_pGrid->SetRowCount(10);
    CJScrollBar* bar = m_pGrid->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetHeight(), 64);
    // The new height of 80 still cannot hold 160 pixels of rows, so the bar stays and is resized
    // instead of being made again.
    m_pGrid->SetRect({20, 30, 220, 110});
    EXPECT_EQ(m_pGrid->GetScrollBar(), bar) << "the bar the grid has is kept";
    EXPECT_EQ(bar->GetHeight(), 80);
    EXPECT_EQ(bar->GetPageStep(), 80.0f);
    EXPECT_EQ(m_pHeader->GetColumnWidth(1), 200 - 15 - 120);

    auto* external = new CJScrollBar(m_pPanel, CJScrollBar::kVertical);
    m_pPanel->AddChild(external, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    external->SetRect({300, 0, 315, 50});
    m_pGrid->SetScrollBar(external, true);
    // The row count is set after the bar is swapped, so the new maximum of 192 - 80 = 112 has to
    // arrive at the external bar.
    m_pGrid->SetRowCount(12);
    EXPECT_EQ(m_pGrid->GetScrollBar(), external);
    EXPECT_EQ(external->GetParent(), m_pPanel);
    EXPECT_EQ(external->GetRect(), (CIntRect{300, 0, 315, 50})) << "the caller places and sizes it";
    EXPECT_EQ(external->GetMaximum(), float(12 * 16 - 80));
    EXPECT_EQ(m_pGrid->GetWidth(), 200);
}

TEST_F(GridWindow, SelectingTheLastRowScrollsItIntoViewInSteps)
{
    m_pGrid->SetRowCount(10);
    m_pGrid->SelectRow(9, false);
    EXPECT_EQ(m_pGrid->GetScrollTarget(), 96);
    // The hook has already run here, before any frame is drawn; only the view lags behind the
    // selection.
    EXPECT_EQ(m_pGrid->m_Hooks, (std::vector<std::string>{"selected 9"}));
    std::vector<int32_t> offsets;
    for (int32_t i = 0; i < 7; ++i) {
        m_Input.Draw();
        offsets.push_back(m_pGrid->GetScrollY());
    }
    // The first frame jumps to 16 pixels short of the target of 96, and the following ones close
    // in by 4 each until the offset rests there.
    EXPECT_EQ(offsets, (std::vector<int32_t>{80, 84, 88, 92, 96, 96, 96}));
    EXPECT_EQ(m_pGrid->GetScrollBar()->GetPosition(), 96.0f);
    EXPECT_EQ(m_pGrid->GetScrollTarget(), 96);
    // The bar stays at the right edge of what is on show.
    EXPECT_EQ(m_pGrid->GetScrollBar()->GetRect().top, 96);
    // Only the rows in view were drawn at the end, both columns each.
    m_pGrid->m_Cells.clear();
    m_Input.Draw();
    // An offset of 96 is six rows of 16, so rows 6 to 9 fill the 64 pixels. The order is row by
    // row, with the columns from left to right inside each.
    EXPECT_EQ(m_pGrid->m_Cells, (std::vector<std::pair<int32_t, int32_t>>{
                                    {6, 0}, {6, 1}, {7, 0}, {7, 1}, {8, 0}, {8, 1}, {9, 0}, {9, 1}}));
}

TEST_F(GridWindow, KeysMoveWithinTheRowsAndEnterActivates)
{
    m_pGrid->SetRowCount(3);
    struct CStep
    {
        uint32_t m_Key;
        int32_t m_Selection;
    };
    // The steps share one grid, so each starts from the selection the last one left. The repeated
    // up and down keys show that the ends hold and do not wrap: up stays at 0, and down stays at
    // 2.
    const CStep steps[] = {{kKeyUp, 0}, {kKeyUp, 0}, {kKeyDown, 1}, {kKeyEnd, 2}, {kKeyDown, 2}, {5, 0}};
    for (const CStep& step : steps) {
        EXPECT_TRUE(m_pGrid->KeyPressed(step.m_Key));
        EXPECT_EQ(m_pGrid->GetSelection(), step.m_Selection) << "key " << step.m_Key;
    }
    m_Input.Log().Clear();
    m_pGrid->m_Hooks.clear();
    // This time Enter goes through the scripted input and not straight into KeyPressed. An
    // activation reaches the panel as notice 0, whereas a changed selection is notice 1.
    EXPECT_EQ(Notices(Run({{{Type(kKeyEnter)}}})), (Calls{"P.notify Grid Control 0"}));
    EXPECT_EQ(m_pGrid->m_Hooks, (std::vector<std::string>{"activated 0"}));
}

TEST_F(GridWindow, TheWheelMovesTheTargetTwentyFivePixelsANotchWithinTheContent)
{
    m_pGrid->SetRowCount(10);
    m_pGrid->MouseWheel(1, {});
    EXPECT_EQ(m_pGrid->GetScrollTarget(), 0);
    m_pGrid->MouseWheel(-1, {});
    EXPECT_EQ(m_pGrid->GetScrollTarget(), 25);
    // Ten more notches would give 25 + 250 = 275, which is cut to the largest offset of 96.
    m_pGrid->MouseWheel(-10, {});
    EXPECT_EQ(m_pGrid->GetScrollTarget(), 96);
    m_pGrid->SetRowCount(2);
    m_pGrid->MouseWheel(-1, {});
    EXPECT_EQ(m_pGrid->GetScrollTarget(), 0) << "content lower than the grid does not scroll";
}

TEST_F(GridWindow, PressesSelectRowsAndAMiddleDragScrolls)
{
    m_pGrid->SetRowCount(10);
    // The press is at y 65, 35 pixels below the grid's top, and 35 / 16 is row 2.
    Run({{{MoveTo(40, 30 + 16 * 2 + 3), Press(0)}}, {{Release(0)}}});
    EXPECT_EQ(m_pGrid->GetSelection(), 2);
    // Dragging from y 80 up to 50 pulls the content along by 30 pixels. The target has to move
    // with the offset, or later frames would ease the view back.
    Run({{{MoveTo(40, 80), Press(2)}}, {{MoveTo(40, 50)}}, {{Release(2)}}});
    EXPECT_EQ(m_pGrid->GetScrollY(), 30);
    EXPECT_EQ(m_pGrid->GetScrollTarget(), 30) << "a grab leaves the view where it is";
    EXPECT_EQ(m_pGrid->GetScrollBar()->GetPosition(), 30.0f);
    // The claim of a double-click activates the selected row and is not pressed again.
    m_pGrid->m_Hooks.clear();
    // With the view scrolled by 30, y 60 lies over row 3 (30 + 30 = 60, and 60 / 16 is 3). Row 2
    // is activated all the same, so the selection counts here and not the pointer.
    EXPECT_EQ(Notices(Run({{{MoveTo(40, 60), DoubleClick(0)}}, {{Release(0)}}})), (Calls{"P.notify Grid Control 0"}));
    EXPECT_EQ(m_pGrid->m_Hooks, (std::vector<std::string>{"activated 2"}));
}

TEST_F(GridWindow, FewerRowsMoveTheSelectionToTheNewLastRow)
{
    m_pGrid->SetRowCount(10);
    m_pGrid->SelectRow(8, true);
    m_Input.Log().Clear();
    // Row 8 no longer exists among five rows, so the selection falls to row 4 and the panel gets a
    // single notice of it.
    m_pGrid->SetRowCount(5);
    EXPECT_EQ(m_pGrid->GetSelection(), 4);
    EXPECT_EQ(Notices(m_Input.Log().Take()), (Calls{"P.notify Grid Control 1"}));
    m_pGrid->SetRowCount(0);
    EXPECT_EQ(m_pGrid->GetSelection(), -1);
    // An empty grid still reports a content height of 1, not 0, while the selection and the row
    // under a point are both -1.
    EXPECT_EQ(m_pGrid->GetContentHeight(), 1);
    EXPECT_EQ(m_pGrid->GetScrollY(), 0);
    EXPECT_EQ(m_pGrid->RowAt({40, 40}), -1);
    m_pGrid->SelectRow(3, false);
    EXPECT_EQ(m_pGrid->GetSelection(), -1);
}

TEST_F(GridWindow, ARowHeightOfZeroIsTakenAsOne)
{
    m_pGrid->SetRowHeight(0);
    EXPECT_EQ(m_pGrid->GetRowHeight(), 1u);
    m_pGrid->SetRowCount(100);
    // RowAt takes the point in the panel's coordinates: y 40 is 10 pixels below the grid's top,
    // which is row 10 at one pixel a row.
    EXPECT_EQ(m_pGrid->RowAt({40, 40}), 10);
    m_Input.Draw();
    EXPECT_EQ(m_pGrid->GetVisibleRows(), 64u);
}

TEST_F(GridWindow, HeaderChangesReachTheGrid)
{
    m_pHeader->SetColumnWidth(0, 80);
    EXPECT_EQ(m_pGrid->m_ColumnChanges, 1);
}

TEST_F(GridWindow, AHeaderDestroyedFirstIsForgotten)
{
    m_pGrid->SetRowCount(10);
    delete m_pHeader;
    EXPECT_EQ(m_pGrid->GetHeader(), nullptr);
    // Resizing and drawing are the places where the grid would turn to its header, so both must
    // work with none. Without columns there are no cells to draw.
    m_pGrid->SetRect({20, 30, 300, 94});
    m_pGrid->m_Cells.clear();
    m_Input.Draw();
    EXPECT_TRUE(m_pGrid->m_Cells.empty());
    // The grid's destructor must also cope with a header that is already gone.
    delete m_pGrid;
}

TEST_F(GridWindow, AGridDestroyedFirstTakesItsCallbackBack)
{
    delete m_pGrid;
    EXPECT_EQ(m_pHeader->GetColumnsChangedCallback(), nullptr);
    // Under the sanitizer a callback left behind would call into the freed grid here.
    m_pHeader->SetColumnWidth(0, 80);
    EXPECT_EQ(m_pHeader->GetColumnWidth(0), 80);
}

// The grid may take back only the callback it installed itself. Clearing whatever the header holds
// would silently cut off the later owner.
TEST_F(GridWindow, AGridKeepsACallbackTheHeaderWasGivenSince)
{
    int32_t calls = 0;
    // The header keeps the address of the local counter, so no column may change once this test's
    // scope has ended.
    m_pHeader->SetColumnsChangedCallback(new CFunctionCallback(
        [](intptr_t counter) {
            ++*reinterpret_cast<int32_t*>(counter);
            return 0;
        },
        reinterpret_cast<intptr_t>(&calls)));
    delete m_pGrid;
    m_pHeader->SetColumnWidth(0, 80);
    EXPECT_EQ(calls, 1);
}

// A grid that fills each row with the colour it shows, keyed by that colour (or not at
// all).
class CColourGrid : public CGridWindow
{
public:
    using CGridWindow::CGridWindow;

    void DrawCell(int32_t row, int32_t, CFrameInterface* frame, const CIntRect& rowRect) override
    {
        ++m_Draws;
        frame->FillRect(rowRect, ColourOf(row));
    }
    // The colour is all that a row shows here, so it is all the key needs. Returning false says
    // that the key cannot stand for the row, which forces a draw in every frame.
    bool AddRowToKey(int32_t row, CDrawKey& key) override
    {
        key << ColourOf(row).GetValue();
        return m_Keyed;
    }
    // The colours repeat every three rows, so row 4 shows entry 1. The list must not be empty and
    // the row must not be negative.
    CColor ColourOf(int32_t row) const { return m_Colours[size_t(row) % m_Colours.size()]; }

    std::vector<CColor> m_Colours = {CColor(200, 40, 40, 255), CColor(40, 200, 40, 255), CColor(40, 40, 200, 255)};
    bool m_Keyed = true;
    int32_t m_Draws = 0;
};

// Over a menu session's back buffer (changes compared, the restore deferred) the rows
// are drawn again only when what they show, the selection or the scroll changed, and
// every frame when a row cannot be keyed; the copy out shows each row's colour all the
// same.
TEST(GridWindowRows, AreDrawnAgainOnlyWhenWhatTheyShowChanges)
{
    // The back buffer is declared before the input that draws on its screen, so it is destroyed
    // after it.
    CSessionBackBuffer back(320, 200, 0x5a);
    CFrame& output = back.Output();
    CScriptedInput input(&back.Screen(), nullptr);
    auto* header = new CJHeader(&input.Screen());
    input.Screen().AddChild(header, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    header->SetRect({20, 10, 220, 30});
    header->AddColumn("Game", 200, nullptr, 0, 1, 0);
    auto* grid = new CColourGrid(&input.Screen(), header);
    input.Screen().AddChild(grid, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    grid->SetRowHeight(16);
    grid->SetRect({20, 30, 220, 94});
    grid->SetRowCount(10);

    // One frame as a session draws it; the rows drawn, and each row in view checked in
    // the copy out (inside the row, clear of its grid line).
    int32_t frames = 0;
    const auto frame = [&]() {
        SCOPED_TRACE("frame " + std::to_string(++frames));
        const int32_t before = grid->m_Draws;
        input.Draw();
        back.EndFrame();
        // At offset 16 this runs over rows 1 to 4, and row 1 is sampled at y 30 + 16 - 16 + 8 =
        // 38, the middle of the first row in view.
        for (int32_t row = grid->GetScrollY() / 16; row < (grid->GetScrollY() + 64) / 16; ++row) {
            uint16_t pixel = 0;
            // The two bytes are copied because the pixel pointer need not be a properly typed
            // 16-bit one.
            std::memcpy(&pixel, PixelAt(output, 30, 30 + row * 16 - grid->GetScrollY() + 8), 2);
            EXPECT_EQ(pixel, grid->ColourOf(row).m_Rgb565) << "row " << row;
        }
        return grid->m_Draws - before;
    };
    EXPECT_GT(frame(), 0) << "the first frame";
    EXPECT_EQ(frame(), 0) << "nothing changed";
    // Entry 1 colours row 1 among the rows in view, 0 to 3, so one changed row is enough to cause
    // a draw.
    grid->m_Colours[1] = CColor(240, 220, 30, 255);
    EXPECT_GT(frame(), 0) << "a row shows another colour";
    EXPECT_EQ(frame(), 0);
    grid->SelectRow(2, true);
    EXPECT_GT(frame(), 0) << "another row is selected";
    EXPECT_EQ(frame(), 0);
    // Both values are set so that the view is at rest at once. With the target left at 0 the
    // offset would move again in the next frame, and the check for no draws would fail.
    grid->SetScrollTarget(16);
    grid->SetScrollY(16);
    EXPECT_GT(frame(), 0) << "scrolled";
    EXPECT_EQ(frame(), 0);
    grid->m_Keyed = false;
    EXPECT_GT(frame(), 0) << "rows that cannot be keyed";
    // A second frame without any change still draws, unlike every earlier repeat.
    EXPECT_GT(frame(), 0);
}

} // namespace
