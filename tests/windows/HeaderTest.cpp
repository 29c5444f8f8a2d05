/*
 * Scripted mouse input and direct calls change a header's columns, and the tests compare widths,
 * left edges, sort state and the number of callbacks. A press near a divider starts a resize,
 * while a press and release on the same title sorts. The two callbacks set up by the fixture feed
 * separate counters, so a test can tell a width change from a sort change. Positions passed to the
 * header are local to it, and those of the mouse are on the screen.
 */
#include "windows/Header.h"

#include "graphics/sequences/Sequence.h"
#include "runtime/messages/Callback.h"
#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The argument carries the address of an int32_t counter, so that counter must live as long as the
// callback may be called.
int32_t CountCall(intptr_t counter)
{
    ++*reinterpret_cast<int32_t*>(counter);
    return 0;
}

// A header at (100, 50) in a panel that logs its notices, with columns of 50, 60 and
// 70 pixels.
class Header : public CScriptedInputTest
{
protected:
    // The callbacks are set after the columns are added, so the counters hold only what a test
    // itself causes.
    void SetUp() override
    {
        m_pPanel = Add("P", {0, 0, 600, 400});
        m_pPanel->m_LogNotify = true;
        m_pHeader = new CJHeader(m_pPanel);
        m_pPanel->AddChild(m_pHeader, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        m_pHeader->SetRect({100, 50, 400, 70});
        for (int32_t width : {50, 60, 70})
            m_pHeader->AddColumn("Title", width, nullptr, 0, 1, 0);
        m_pHeader->SetColumnsChangedCallback(new CFunctionCallback(CountCall, reinterpret_cast<intptr_t>(&m_Changes)));
        m_pHeader->SetSortChangedCallback(new CFunctionCallback(CountCall, reinterpret_cast<intptr_t>(&m_Sorts)));
    }

    // Widths and left edges are read separately, because a resize changes one width but moves each
    // column to its right.
    std::vector<int32_t> Widths() const
    {
        std::vector<int32_t> widths;
        for (uint32_t i = 0; i < m_pHeader->GetColumnCount(); ++i)
            widths.push_back(m_pHeader->GetColumnWidth(int32_t(i)));
        return widths;
    }
    std::vector<int32_t> Lefts() const
    {
        std::vector<int32_t> lefts;
        for (uint32_t i = 0; i < m_pHeader->GetColumnCount(); ++i)
            lefts.push_back(m_pHeader->GetColumnLeft(int32_t(i)));
        return lefts;
    }
    // A click on a title: press and release at header-local x.
    Calls Click(int32_t pressX, int32_t releaseX)
    {
        // Adding 100 turns a header-local x into a screen x, and y 60 is halfway down the header.
        // The move comes between press and release, so a click can end on another title than it
        // began on.
        return Run({{{MoveTo(100 + pressX, 60), Press(0)}}, {{MoveTo(100 + releaseX, 60)}}, {{Release(0)}}});
    }

    CProbeWindow* m_pPanel = nullptr;
    CJHeader* m_pHeader = nullptr;
    int32_t m_Changes = 0;
    int32_t m_Sorts = 0;
};

TEST_F(Header, ColumnsLieSideBySideAndADividerDragResizesOne)
{
    EXPECT_EQ(Lefts(), (std::vector<int32_t>{0, 50, 110}));
    EXPECT_EQ(m_pHeader->DividerAt(47), 0) << "within 4 pixels of the divider at 49";
    // The point 45 is 4 pixels from the divider and misses, while 47 is 2 away and hits, so the
    // reach on this side is less than 4 pixels.
    EXPECT_EQ(m_pHeader->DividerAt(45), -1);
    // Hit testing and layout differ by one here: column 1 starts at 50, yet x 50 still belongs to
    // column 0.
    EXPECT_EQ(m_pHeader->ColumnAt(50), 0) << "a column ends at the sum of the widths";
    EXPECT_EQ(m_pHeader->ColumnAt(51), 1);
    EXPECT_EQ(m_pHeader->ColumnAt(181), -1);

    // The press is at local x 47 and the drag covers 10 pixels, so the width grows from 50 to 60.
    // The distance moved counts, not the pointer's position of 57. The columns to the right keep
    // their widths and slide along.
    const Calls calls = Run({{{MoveTo(147, 60), Press(0)}}, {{MoveTo(157, 60)}}, {{Release(0)}}});
    EXPECT_EQ(Widths(), (std::vector<int32_t>{60, 60, 70}));
    EXPECT_EQ(Lefts(), (std::vector<int32_t>{0, 60, 120}));
    // The parent hears of a width change twice, the callback once.
    EXPECT_EQ(Notices(calls), (Calls{"P.notify ~CJHeader 1", "P.notify ~CJHeader 1"}));
    EXPECT_EQ(m_Changes, 1);
    EXPECT_EQ(m_pHeader->GetDraggedDivider(), -1);
    // A press that grabs a divider must not count as a click on the title beneath it.
    EXPECT_EQ(m_Sorts, 0);
}

TEST_F(Header, WidthsStayAboveZero)
{
    for (int32_t width : {0, -5, INT32_MIN}) {
        m_pHeader->SetColumnWidth(1, width);
        EXPECT_EQ(m_pHeader->GetColumnWidth(1), 1);
    }
    // Adding INT32_MAX to the width of 70 would overflow, so the result stops at the largest
    // value.
    m_pHeader->ResizeColumnBy(2, INT32_MAX);
    EXPECT_EQ(m_pHeader->GetColumnWidth(2), INT32_MAX);
    m_pHeader->AddColumn("Zero", 0, nullptr, 0, 1, 0);
    EXPECT_EQ(m_pHeader->GetColumnWidth(3), 1);
    // Columns that do not exist answer 0 and change nothing.
    m_pHeader->SetColumnWidth(7, 10);
    m_pHeader->SetSortDescending(-1, 1);
    EXPECT_EQ(m_pHeader->GetColumnWidth(7), 0);
    EXPECT_EQ(m_pHeader->GetSortDescending(7), 0);
    EXPECT_FALSE(m_pHeader->IsNumericColumn(7));
}

TEST_F(Header, TitleClicksChooseTheSortColumnAndASecondClickReversesIt)
{
    struct CCase
    {
        const char* m_Name;
        int32_t m_PressX;
        int32_t m_ReleaseX;
        int32_t m_SortColumn;
        std::vector<int32_t> m_Descending;
        int32_t m_Sorts;
    };
    // The cases run in order on one header, so the order flags and the count of sort callbacks
    // carry over. The x values 20, 80 and 150 lie in columns 0, 1 and 2, well away from the
    // dividers.
    const CCase cases[] = {
        {"a click on the sorted title reverses it", 20, 20, 0, {1, 0, 0}, 1},
        {"again, and it is back", 20, 25, 0, {0, 0, 0}, 2},
        {"another title becomes the sort column, its order kept", 80, 80, 1, {0, 0, 0}, 3},
        {"then reverses", 80, 80, 1, {0, 1, 0}, 4},
        {"a release away from the title changes nothing", 150, 80, 1, {0, 1, 0}, 4},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        Click(c.m_PressX, c.m_ReleaseX);
        EXPECT_EQ(m_pHeader->GetSortColumn(), c.m_SortColumn);
        std::vector<int32_t> descending;
        // Reading all three flags also catches a click that reverses the wrong column.
        for (int32_t i = 0; i < 3; ++i)
            descending.push_back(m_pHeader->GetSortDescending(i));
        EXPECT_EQ(descending, c.m_Descending);
        EXPECT_EQ(m_Sorts, c.m_Sorts);
    }
    EXPECT_EQ(m_Changes, 0);
}

TEST_F(Header, AFillWidthWidensTheLastColumnOnly)
{
    CJHeader* header = new CJHeader(m_pPanel);
    m_pPanel->AddChild(header, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    header->AddColumn("A", 50, nullptr, 0, 1, 0);
    header->AddColumn("B", 60, nullptr, 0, 1, 0);
    // With the first column 50 wide, the last one must grow from 60 to 150 to reach 200.
    header->SetFillWidth(200);
    header->Relayout();
    EXPECT_EQ(header->GetColumnWidth(1), 150);
    // The last column now starts at 250, beyond the fill width of 200. It keeps its 150 pixels and
    // does not go back to the 60 it was added with.
    header->SetColumnWidth(0, 250);
    EXPECT_EQ(header->GetColumnWidth(1), 150) << "a fill width before the last column's left leaves it alone";
    EXPECT_EQ(header->GetColumnLeft(1), 250);
}

TEST_F(Header, ALockedHeaderIgnoresPressesAndShowsThePlainCursor)
{
    CSequence overDivider;
    // The cursor table is global and would keep the address of this local sequence, so the entry
    // is cleared before the test ends.
    SetCursorFrame(7, &overDivider);
    EXPECT_EQ(m_pHeader->GetCursor({49, 5}), &overDivider);
    m_pHeader->SetLocked(true);
    EXPECT_EQ(m_pHeader->GetCursor({49, 5}), GetCursorFrame(0));
    // These are the same gestures that resize and sort an unlocked header in the tests above, so
    // unchanged widths and order come from the lock.
    Run({{{MoveTo(147, 60), Press(0)}}, {{MoveTo(157, 60)}}, {{Release(0)}}});
    Click(20, 20);
    EXPECT_EQ(Widths(), (std::vector<int32_t>{50, 60, 70}));
    EXPECT_EQ(m_pHeader->GetSortDescending(0), 0);
    SetCursorFrame(7, nullptr);
}

TEST_F(Header, WatchedPointersAreClearedWhenTheHeaderGoes)
{
    CJHeader* first = m_pHeader;
    CJHeader* second = m_pHeader;
    m_pHeader->Watch(&first);
    m_pHeader->Watch(&second);
    // Two watchers show that Unwatch removes just the address it is given: first is still cleared,
    // and second keeps its old value. After the delete, second may be compared with null but not
    // followed.
    m_pHeader->Unwatch(&second);
    delete m_pHeader;
    m_pHeader = nullptr;
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(second, nullptr);
}

} // namespace
