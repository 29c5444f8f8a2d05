// The lists drawn with a real font into one 16-bit frame fenced with canaries, written
// as test-pictures/lists/lists.png for people to look at: a plain list scrolled part
// way with a selection and typed text, a tree with its lines, a list in the columns of
// a header, a grid, and a choice box with its list open.

#include "graphics/frames/Frame.h"
#include "objects/lists/FolderTree.h"
#include "objects/lists/NamedStringList.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/text/FontFixtures.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"
#include "tests/windows/ControlFixtures.h"
#include "windows/ChoiceBox.h"
#include "windows/GridWindow.h"
#include "windows/Header.h"
#include "windows/ScrollBar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr int32_t kCanvasWidth = 720;
constexpr int32_t kCanvasHeight = 420;

// Cells of "game n" and its size, right-aligned.
class CGameGrid : public CGridWindow
{
public:
    using CGridWindow::CGridWindow;

    void DrawCell(int32_t row, int32_t column, CFrameInterface* frame, const CIntRect& rowRect) override
    {
        char text[32];
        std::snprintf(text, sizeof text, column == 0 ? "Game %d" : "%d MB", column == 0 ? row + 1 : 7 * row + 3);
        const CJHeader& header = *GetHeader();
        const int32_t left = rowRect.left + header.GetColumnLeft(column);
        if (column == 0)
            m_pFont->DrawLineSz(frame, left + 4, rowRect.top + 2, text, kJustifyLeft);
        else
            m_pFont->DrawLineSz(frame, left + header.GetColumnWidth(column) - 6, rowRect.top + 2, text, kJustifyRight);
    }
};

class ListPictures : public CFontDataTest
{
protected:
    void SetUp() override
    {
        CFontDataTest::SetUp();
        Prepare(m_Font, "!default.ttf", 12);
        for (const char* name : {"Solitaire", "Mahjong", "Bubble Shooter", "Hidden Objects", "Match Three",
                                 "Word Search", "Sudoku", "Pinball", "Crosswords", "Tower Defence"})
            m_Games.Add(name, 0);
        for (const char* name : {"Cards/Solitaire", "Cards/Video Poker/Texas", "Cards/Video Poker/Omaha",
                                 "Puzzles/Match", "Puzzles/Blocks", "Arcade"})
            m_Paths.Add(name, 0);
        for (const char* name : {"Solitaire\t12\t4.5", "Mahjong\t8\t3.9", "Sudoku\t30\t4.8", "Pinball\t5\t3.1"})
            m_Rows.Add(name, 0);
    }

    static CJWindow* Add(CJWindow& parent, CJWindow* window, const CIntRect& rect)
    {
        parent.AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        window->SetRect(rect);
        return window;
    }

    CFont m_Font;
    CNamedStringList m_Games;
    CNamedStringList m_Paths;
    CNamedStringList m_Rows;
};

TEST_F(ListPictures, EveryListDrawsItsRows)
{
    CCanvas canvas(kCanvasWidth, kCanvasHeight, 16);
    CScriptedInput input(&canvas.Frame(), &m_Font);
    input.Clock().Set(1000);
    auto* panel = new CFilledWindow(&input.Screen(), CColor(70, 76, 96, 255));
    Add(input.Screen(), panel, {0, 0, kCanvasWidth, kCanvasHeight});

    // A plain list, sorted, scrolled to its typed selection.
    auto* plain = new CJListBox(panel, &m_Games, nullptr, 40, 1);
    Add(*panel, plain, {20, 20, 200, 20});
    plain->SetVisibleRows(6);
    plain->TypeKey('s');
    plain->TypeKey('u');
    plain->CenterSelection();

    // A tree, opened all the way.
    CFolderTree tree(&m_Paths);
    auto* folders = new CJListBox(panel, &tree, nullptr, 40, 1, true);
    Add(*panel, folders, {220, 20, 400, 20});
    folders->ExpandAll();
    folders->SetVisibleRows(11);
    folders->SelectKey(1, true);

    // A list in the columns of a header, sorted by its numeric second column.
    auto* header = new CJHeader(panel);
    Add(*panel, header, {420, 20, 700, 20 + header->GetHeight()});
    header->AddColumn("Game", 130, nullptr, kJustifyLeft, 1, 0);
    header->AddColumn("Levels", 70, nullptr, kJustifyRight, 0, 0);
    header->AddColumn("Rating", 80, nullptr, kJustifyCenter, 0, 1);
    header->SetSortColumn(1);
    auto* columns = new CJListBox(panel, static_cast<CListInterface*>(nullptr), nullptr, 60, 1);
    columns->SetHeader(header);
    columns->SetNamedList(&m_Rows, nullptr);
    Add(*panel, columns, {420, header->GetRect().bottom, 700, header->GetRect().bottom});
    columns->SetVisibleRows(4);
    columns->SelectIndex(2, true);

    // A grid of games under its own header, scrolled to a selected row.
    auto* gridHeader = new CJHeader(panel);
    Add(*panel, gridHeader, {20, 230, 300, 230 + gridHeader->GetHeight()});
    gridHeader->AddColumn("Title", 150, nullptr, kJustifyLeft, 1, 0);
    gridHeader->AddColumn("Download", 100, nullptr, kJustifyRight, 0, 0);
    auto* grid = new CGameGrid(panel, gridHeader);
    Add(*panel, grid, {20, gridHeader->GetRect().bottom, 300, gridHeader->GetRect().bottom + 120});
    grid->SetRowHeight(20);
    grid->SetRowCount(12);
    grid->SelectRow(7, true);

    // A choice box with its list open.
    auto* choice = new CJChoiceBox(panel, &m_Games, 60, nullptr);
    panel->AddChild(choice, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    choice->SetPosition(420, 180);
    choice->SelectItem(6, true);
    choice->OpenDropDown();

    // Enough drawings for the smooth scrolls to arrive.
    for (int32_t i = 0; i < 40; ++i)
        input.Draw();
    EXPECT_EQ(grid->GetScrollY(), grid->GetScrollTarget());
    EXPECT_TRUE(canvas.CanariesIntact());
    EXPECT_FALSE(ZmWriteTestPicture("lists/lists", canvas.Frame()).empty());

    // Every list drew over its panel.
    for (CJWindow* window : {static_cast<CJWindow*>(plain), static_cast<CJWindow*>(folders),
                             static_cast<CJWindow*>(columns), static_cast<CJWindow*>(grid),
                             static_cast<CJWindow*>(choice->GetDropDownList())}) {
        ASSERT_NE(window, nullptr);
        const CIntRect& rect = window->GetVisibleRect();
        const uint32_t background = canvas.Get(5, 5);
        int32_t drawn = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                drawn += canvas.Get(x, y) != background;
        EXPECT_GT(drawn, (rect.right - rect.left) * (rect.bottom - rect.top) / 20) << window->GetCaption();
    }
}

} // namespace
