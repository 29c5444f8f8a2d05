/*
 * Exercises a back buffer that tracks its changed areas in a grid of 32-pixel cells and turns them
 * into update rectangles and copies to an output. A frame runs in a fixed cycle: draw or mark,
 * optionally list with BuildUpdateRects, copy with CopyDirtyToOutput, then close with EndFrame.
 * EndFrame moves the marks into a history, which is listed together with new marks until it ages
 * out. A separate restore grid, emptied by Clear, holds what the background must repaint.
 * Rectangles are half open: right and bottom lie just outside the area.
 */
#include "graphics/frames/DirtyRectFrame.h"

#include "blit/NormalBlitType.h"
#include "blit/PixelAccess.h"
#include "blit/Rgb555OutputBlitType.h"
#include "blit/ScaledBlitType.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/IntRect.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/PaletteFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rects = std::vector<CIntRect>;

// Takes a copy as a plain vector, so a test can compare it with a literal and keep it whatever the
// frame does to its own list afterwards.
Rects ListOf(const CValueArray<CIntRect>& list) { return Rects(list.begin(), list.end()); }

// A back buffer of the size with every mark cleared.
void MakeClean(CDirtyRectFrame& frame, int32_t width, int32_t height)
{
    // Resizing marks the whole buffer, so the marks have to be worn off before a test can see its
    // own.
    frame.Resize(width, height, 16);
    CFrame sink;
    sink.Create(width, height, 16);
    // It takes two rounds: the first EndFrame moves the full marks into the history, where they
    // would still be listed, and the second lets them drop out.
    frame.CopyDirtyToOutput(sink, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    frame.CopyDirtyToOutput(sink, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    // EndFrame leaves the restore grid alone. Without this Clear the whole buffer would still wait
    // for a restore, and tests that read GetRestoreGrid would find more than their own drawing.
    frame.Clear();
}

// Lists against a throwaway output. The default 400x300 is larger than the buffers used here, so
// clipping shows only in tests that pass a smaller size or an offset. Listing does not use up the
// marks, so a test may call this repeatedly.
Rects UpdateRects(CDirtyRectFrame& frame, int32_t outputWidth = 400, int32_t outputHeight = 300, int32_t offsetX = 0,
                  int32_t offsetY = 0)
{
    CFrame output;
    output.Create(outputWidth, outputHeight, 16);
    return ListOf(frame.BuildUpdateRects(output, offsetX, offsetY));
}

struct CMarkCase
{
    const char* m_Name;
    int32_t m_Width;
    int32_t m_Height;
    // Passed to MarkRect in order, in buffer coordinates; they may be empty or reach outside the
    // buffer.
    Rects m_Marks;
    // Compared in order: by cell row from the top, then from left to right, with the offset
    // already added.
    Rects m_Expected;
    int32_t m_OffsetX = 0;
    int32_t m_OffsetY = 0;
};

// GoogleTest picks this overload up to print a failing parameter by its name instead of as raw
// bytes.
void PrintTo(const CMarkCase& c, std::ostream* out) { *out << c.m_Name; }

class DirtyRectMarks : public ::testing::TestWithParam<CMarkCase>
{
};

TEST_P(DirtyRectMarks, ListTheMergedRunsOfTheMarkedCells)
{
    const CMarkCase& c = GetParam();
    CDirtyRectFrame frame;
    MakeClean(frame, c.m_Width, c.m_Height);
    for (const CIntRect& mark : c.m_Marks)
        frame.MarkRect(mark);
    EXPECT_EQ(UpdateRects(frame, 400, 300, c.m_OffsetX, c.m_OffsetY), c.m_Expected);
}

// Each cell keeps one bounding box. Neighbours in a cell row join into a run only if the left box
// reaches its cell's right edge, the next starts at its left edge and both cover the same rows. In
// the second case x 60-70 crosses the cell border at 64: the left cell grows from 40-41 by 10-11
// to 40-64 by 5-11, the right one gets 64-70 by 5-6, and the differing rows keep them apart. Runs
// never cross a cell row, so y 20-40 splits at 32.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyRectMarks,
    ::testing::Values(
        CMarkCase{"one pixel", 128, 64, {{40, 10, 41, 11}}, {{40, 10, 41, 11}}},
        CMarkCase{"a second mark widens the cell; the cell beside it has other rows",
                  128,
                  64,
                  {{40, 10, 41, 11}, {60, 5, 70, 6}},
                  {{40, 5, 64, 11}, {64, 5, 70, 6}}},
        CMarkCase{"a band over three full-width cells is one rectangle", 128, 64, {{0, 32, 96, 40}}, {{0, 32, 96, 40}}},
        CMarkCase{"full cells of rows 0-8 and 0-9 stay two", 128, 64, {{0, 0, 32, 8}, {32, 0, 64, 9}},
                  {{0, 0, 32, 8}, {32, 0, 64, 9}}},
        CMarkCase{"a cell short of its right edge ends the run", 128, 64, {{0, 0, 31, 8}, {32, 0, 64, 8}},
                  {{0, 0, 31, 8}, {32, 0, 64, 8}}},
        CMarkCase{"the next cell must start at its left edge", 128, 64, {{0, 0, 32, 8}, {33, 0, 64, 8}},
                  {{0, 0, 32, 8}, {33, 0, 64, 8}}},
        CMarkCase{"two cell rows give a run each", 128, 64, {{10, 20, 50, 40}}, {{10, 20, 50, 32}, {10, 32, 50, 40}}},
        CMarkCase{"the last cell column of a 100-wide buffer ends at 100", 100, 50, {{90, 10, 120, 20}},
                  {{90, 10, 100, 20}}},
        CMarkCase{"a mark beside a partial last cell marks nothing", 100, 50, {{110, 5, 111, 6}}, {}},
        CMarkCase{"a mark below a partial last row marks nothing", 100, 50, {{10, 60, 20, 70}}, {}},
        CMarkCase{"a mark outside the buffer marks nothing", 100, 50, {{-10, -10, -1, -1}}, {}},
        CMarkCase{"an empty mark marks nothing", 100, 50, {{20, 20, 20, 30}}, {}},
        CMarkCase{"offsets move the rectangles", 128, 64, {{0, 0, 32, 32}}, {{10, 20, 42, 52}}, 10, 20}));

TEST(DirtyRectGrid, MarksWidenTheCellsTheyTouch)
{
    CDirtyRectGrid grid;
    grid.Resize(128, 64);
    EXPECT_EQ(grid.GetColumns(), 4);
    EXPECT_EQ(grid.GetRows(), 2);
    grid.MarkRect({40, 10, 41, 11});
    // The pointer is read again after later marks, the merge and ClearAll, so it shows the cell as
    // those calls change it in place.
    const CDirtyCell* cell = grid.GetCell(1, 0);
    ASSERT_NE(cell, nullptr);
    // Extents are relative to the cell. Cell 1 starts at x 32, so the mark at 40-41 is stored as
    // 8-9, the maximum being exclusive.
    EXPECT_EQ((std::vector<int>{cell->m_Dirty, cell->m_MinX, cell->m_MinY, cell->m_MaxX, cell->m_MaxY}),
              (std::vector<int>{1, 8, 10, 9, 11}));
    // Spans two cells: 60-64 is 28-32 in cell 1 and widens 8-9 to 8-32, while 64-70 becomes 0-6 in
    // cell 2.
    grid.MarkRect({60, 5, 70, 6});
    EXPECT_EQ((std::vector<int>{cell->m_MinX, cell->m_MinY, cell->m_MaxX, cell->m_MaxY}),
              (std::vector<int>{8, 5, 32, 11}));
    const CDirtyCell* next = grid.GetCell(2, 0);
    EXPECT_EQ((std::vector<int>{next->m_Dirty, next->m_MinX, next->m_MinY, next->m_MaxX, next->m_MaxY}),
              (std::vector<int>{1, 0, 5, 6, 6}));
    EXPECT_FALSE(grid.IsDirty(0, 0));
    EXPECT_FALSE(grid.IsDirty(4, 0)) << "outside the grid";
    EXPECT_EQ(grid.GetCell(-1, 0), nullptr);

    CDirtyRectGrid other;
    other.Resize(128, 64);
    // Local extents 1-3 by 1-20 in cell 1, which already holds 8-32 by 5-11; the union is 1-32 by
    // 1-20. The next mark falls in column 3, row 1, which is clean in the first grid.
    other.MarkRect({33, 1, 35, 20});
    other.MarkRect({100, 40, 101, 41});
    grid.MergeFrom(other);
    EXPECT_EQ((std::vector<int>{cell->m_MinX, cell->m_MinY, cell->m_MaxX, cell->m_MaxY}),
              (std::vector<int>{1, 1, 32, 20}))
        << "both dirty: the extents of both";
    EXPECT_TRUE(grid.IsDirty(3, 1)) << "dirty only in the other: copied";
    grid.ClearAll();
    EXPECT_FALSE(grid.IsDirty(1, 0));
    // The extents of a clean cell are therefore stale and mean nothing; m_Dirty has to be checked
    // before they are read.
    EXPECT_EQ(cell->m_MaxX, 32) << "clearing keeps the extents";
}

// Every pair of extents from these, each edge on its own at 0, in between and 32: the
// merged cell has the smaller minima and the larger maxima, whichever side holds them.
TEST(DirtyRectGrid, MergingTakesTheSmallerMinimaAndTheLargerMaxima)
{
    // Values are the dirty flag, then minimum x and y, then maximum x and y. Eight entries give 64
    // ordered pairs, so each pair is also merged the other way round. For example 31,31,32,32 with
    // 5,0,6,32 has to give 5,0,32,32.
    const CDirtyCell kExtents[] = {
        {1, 0, 0, 32, 32},  {1, 0, 0, 1, 1},    {1, 31, 31, 32, 32}, {1, 5, 0, 6, 32},
        {1, 0, 17, 32, 18}, {1, 16, 16, 17, 17}, {1, 31, 0, 32, 1},  {1, 2, 30, 3, 32},
    };
    for (const CDirtyCell& a : kExtents)
        for (const CDirtyCell& b : kExtents) {
            // MergeDirty writes into its first argument, so it works on a copy and the table stays
            // intact for the next pair.
            CDirtyCell merged = a;
            CDirtyRectGrid::MergeDirty(merged, b);
            // The expected value is built edge by edge with min and max, independently of how
            // MergeDirty gets there.
            const std::vector<int> expected{1, std::min(a.m_MinX, b.m_MinX), std::min(a.m_MinY, b.m_MinY),
                                            std::max(a.m_MaxX, b.m_MaxX), std::max(a.m_MaxY, b.m_MaxY)};
            EXPECT_EQ((std::vector<int>{merged.m_Dirty, merged.m_MinX, merged.m_MinY, merged.m_MaxX, merged.m_MaxY}),
                      expected)
                << int(a.m_MinX) << "," << int(a.m_MinY) << "," << int(a.m_MaxX) << "," << int(a.m_MaxY) << " with "
                << int(b.m_MinX) << "," << int(b.m_MinY) << "," << int(b.m_MaxX) << "," << int(b.m_MaxY);
            // The 9s stand for leftover extents. If they were merged rather than replaced, the
            // entry starting at 16 would come out with a minimum of 9.
            CDirtyCell clean{0, 9, 9, 9, 9};
            CDirtyRectGrid::MergeDirty(clean, b);
            EXPECT_EQ(PackedCell(clean), PackedCell(b)) << "a clean cell takes the extents as they are";
        }
}

TEST(DirtyRectGrid, AGridWithoutCellsMarksNothing)
{
    // Not resized yet, so there are no cells: marking has to be a harmless no-op and ForEachRun
    // must not call back.
    CDirtyRectGrid grid;
    grid.MarkAll();
    grid.MarkRect({0, 0, 10, 10});
    int runs = 0;
    grid.ForEachRun([&](const CIntRect&) { ++runs; });
    EXPECT_EQ(runs, 0);
    // A negative width gives no columns, and even cell 0,0 is then a null pointer.
    grid.Resize(-5, 10);
    EXPECT_EQ(grid.GetColumns(), 0);
    EXPECT_EQ(grid.GetCell(0, 0), nullptr);
}

TEST(DirtyRectFrame, UpdateRectanglesAreClippedToTheOutputAndItsBounds)
{
    CDirtyRectFrame frame;
    MakeClean(frame, 128, 64);
    frame.MarkRect({90, 40, 120, 60});
    // The mark covers two cells that join into one run, 90-120 by 40-60, before it is cut to 100
    // by 50.
    EXPECT_EQ(UpdateRects(frame, 100, 50), (Rects{{90, 40, 100, 50}})) << "the output's width and height";
    MakeClean(frame, 128, 64);
    frame.MarkRect({60, 0, 90, 10});
    // Clipping comes after the offset: 60-90 moves to 90-120 and is cut at 100.
    EXPECT_EQ(UpdateRects(frame, 100, 50, 30, 0), (Rects{{90, 0, 100, 10}}))
        << "what the offset moves past the output is not reported";
    EXPECT_EQ(UpdateRects(frame, 100, 50, 100, 0), Rects{}) << "nothing of it on the output";
    // Negative offsets clip at the other side: x 60-90 becomes -10 to 20 and y 0-10 becomes -5 to
    // 5, leaving 0-20 by 0-5.
    EXPECT_EQ(UpdateRects(frame, 100, 50, -70, -5), (Rects{{0, 0, 20, 5}}));
}

TEST(DirtyRectFrame, ACopiedFrameIsListedOnceMoreThroughThePreviousMarks)
{
    CDirtyRectFrame frame;
    MakeClean(frame, 128, 64);
    frame.MarkRect({5, 5, 20, 10});
    CFrame output;
    output.Create(128, 64, 16);
    frame.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    // Nothing was marked since EndFrame, so this rectangle comes from the history alone.
    EXPECT_EQ(UpdateRects(frame), (Rects{{5, 5, 20, 10}}));
    frame.MarkRect({40, 5, 41, 6});
    // The new mark is listed together with the previous frame's, each in its own cell.
    EXPECT_EQ(UpdateRects(frame), (Rects{{5, 5, 20, 10}, {40, 5, 41, 6}}));
    frame.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    frame.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    EXPECT_EQ(UpdateRects(frame), Rects{}) << "two frames ended without drawing leave nothing to report";
}

// The copy only copies: a host that copies a frame twice (into two outputs) gets the
// same areas each time, and the frame's changes move on at EndFrame.
TEST(DirtyRectFrame, ACopyEndsNoFrame)
{
    CDirtyRectFrame frame;
    MakeClean(frame, 128, 64);
    frame.MarkRect({5, 5, 20, 10});
    CFrame output;
    output.Create(128, 64, 16);
    for (int copy = 0; copy < 3; ++copy) {
        frame.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
        EXPECT_EQ(UpdateRects(frame), (Rects{{5, 5, 20, 10}})) << "after copy " << copy;
    }
    // The first call moves the marks into the history, the second drops them, since nothing was
    // drawn in between.
    frame.EndFrame();
    frame.EndFrame();
    EXPECT_EQ(UpdateRects(frame), Rects{});
}

TEST(DirtyRectFrame, MarkingAllCoversTheWholeBuffer)
{
    CDirtyRectFrame frame;
    frame.Resize(100, 50, 16);
    // 100x50 needs four columns and two rows of cells, the last ones cut to 4 pixels wide and 18
    // high. Full cells join across a row but not down, hence one rectangle per cell row.
    EXPECT_EQ(UpdateRects(frame), (Rects{{0, 0, 100, 32}, {0, 32, 100, 50}})) << "a new size marks everything";
    MakeClean(frame, 100, 50);
    CFrame background;
    background.Create(100, 50, 16);
    frame.SetBackground(&background);
    EXPECT_EQ(UpdateRects(frame).size(), 2u) << "a new background marks everything";
    // Wears off the marks left by the new background, so that the next list shows the effect of
    // SetHistoryLength alone.
    MakeClean(frame, 100, 50);
    frame.SetHistoryLength(1);
    EXPECT_EQ(frame.GetHistoryLength(), 1);
    EXPECT_EQ(UpdateRects(frame), Rects{}) << "new history slots start clean";
    frame.SetHistoryLength(0);
    EXPECT_EQ(frame.GetHistoryLength(), 1) << "there is always a slot";
}

// What each drawing operation marks, and that the restore marks nothing.
struct COperationCase
{
    const char* m_Name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; whatever they
    // draw with is created inside them.
    void (*m_pDraw)(CDirtyRectFrame& frame);
    // Has to match both the update list and the restore grid.
    Rects m_Expected;
};

void PrintTo(const COperationCase& c, std::ostream* out) { *out << c.m_Name; }

class DirtyRectOperations : public ::testing::TestWithParam<COperationCase>
{
};

const CColor kRed(255, 0, 0, 255);

TEST_P(DirtyRectOperations, MarkWhatTheyTouch)
{
    CDirtyRectFrame frame;
    MakeClean(frame, 128, 64);
    GetParam().m_pDraw(frame);
    EXPECT_EQ(UpdateRects(frame), GetParam().m_Expected);
    // The same area waits for the restore.
    Rects restored;
    // The runs can be compared directly with the update list because that was built with no offset
    // and an output larger than the buffer, so neither step changed it.
    frame.GetRestoreGrid().ForEachRun([&](const CIntRect& run) { restored.push_back(run); });
    EXPECT_EQ(restored, GetParam().m_Expected);
}

// The 128x64 buffer in its two cell rows.
const Rects kEverything{{0, 0, 128, 32}, {0, 32, 128, 64}};

// Marks are clipped to the buffer: a 10x10 source at 124,-3 would cover 124-134 by -3 to 7 and
// leaves 124-128 by 0-7. Lines include both end points, so 10,12 to 3,40 marks 3-11 by 12-41,
// split at the cell border 32. The antialiased line marks a margin beyond its ends, and a NaN
// coordinate marks nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyRectOperations,
    ::testing::Values(
        COperationCase{"SetPixel", [](CDirtyRectFrame& f) { f.SetPixel(5, 6, kRed); }, {{5, 6, 6, 7}}},
        COperationCase{"Draw",
                       [](CDirtyRectFrame& f) {
                           CFrame source;
                           source.Create(10, 10, 16);
                           f.DrawFrameAt(&source, 20, 20, &GetNormalBlitType());
                       },
                       {{20, 20, 30, 30}}},
        COperationCase{"Draw clipped by the frame",
                       [](CDirtyRectFrame& f) {
                           CFrame source;
                           source.Create(10, 10, 16);
                           f.DrawFrameAt(&source, 124, -3, &GetNormalBlitType());
                       },
                       {{124, 0, 128, 7}}},
        COperationCase{"DrawLine", [](CDirtyRectFrame& f) { f.DrawLine(10, 12, 3, 40, kRed); },
                       {{3, 12, 11, 32}, {3, 32, 11, 41}}},
        COperationCase{"DrawAntialiasedLine",
                       [](CDirtyRectFrame& f) { f.DrawAntialiasedLine(10.4f, 5.6f, 20.5f, 7.0f, kRed); },
                       {{9, 5, 23, 9}}},
        COperationCase{"DrawAntialiasedLine with a NaN end",
                       [](CDirtyRectFrame& f) { f.DrawAntialiasedLine(std::nanf(""), 5.0f, 20.0f, 7.0f, kRed); }, {}},
        COperationCase{"FillRect", [](CDirtyRectFrame& f) { f.FillRect({1, 2, 3, 4}, kRed); }, {{1, 2, 3, 4}}},
        COperationCase{"FillColor", [](CDirtyRectFrame& f) { f.FillColor(kRed); }, kEverything},
        COperationCase{"FillByte", [](CDirtyRectFrame& f) { f.FillByte(7); }, kEverything},
        COperationCase{"ApplyColorTable", [](CDirtyRectFrame& f) { f.ApplyColorTable({8, 8, 16, 9}, CColorTable()); },
                       {{8, 8, 16, 9}}},
        COperationCase{"ClearRect", [](CDirtyRectFrame& f) { f.ClearRect({100, 50, 200, 60}); },
                       {{100, 50, 128, 60}}},
        COperationCase{"Clear (the restore)", [](CDirtyRectFrame& f) { f.Clear(); }, {}}));

uint32_t Pixel16(const CFrame& frame, int32_t x, int32_t y) { return P16::Load(PixelAt(frame, x, y)); }

TEST(DirtyRectFrame, TheRestorePutsTheBackgroundBackUnderWhatWasDrawn)
{
    CFrame background;
    MakeFrame16(background, 64, 40, std::vector<uint16_t>(64 * 40, 0x1234));
    CDirtyRectFrame frame;
    frame.Resize(64, 40, 16);
    frame.SetBackground(&background);
    // The new size left the whole buffer waiting for a restore, so this one call paints the
    // background right to the last pixel, 63,39.
    frame.Clear();
    EXPECT_EQ(Pixel16(frame, 63, 39), 0x1234u) << "the first restore paints the background everywhere";

    CFrame sink;
    sink.Create(64, 40, 16);
    // Two empty rounds wear off the marks from the resize and the background, so the final list
    // can hold only the fill below.
    frame.CopyDirtyToOutput(sink, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    frame.CopyDirtyToOutput(sink, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    frame.FillRect({10, 10, 20, 20}, kRed);
    P16::Store(PixelAt(frame, 40, 30), 0x0f0f); // written past the marks
    EXPECT_EQ(Pixel16(frame, 15, 15), kRed.m_Rgb565);
    frame.Clear();
    EXPECT_EQ(Pixel16(frame, 15, 15), 0x1234u);
    EXPECT_EQ(Pixel16(frame, 40, 30), 0x0f0fu) << "only marked areas are restored";
    int restoreRuns = 0;
    frame.GetRestoreGrid().ForEachRun([&](const CIntRect&) { ++restoreRuns; });
    EXPECT_EQ(restoreRuns, 0);
    EXPECT_EQ(UpdateRects(frame), (Rects{{10, 10, 20, 20}})) << "the restore does not touch the marks";
}

TEST(DirtyRectFrame, WithoutABackgroundTheRestoreIsOpaqueBlack)
{
    CDirtyRectFrame frame;
    frame.Resize(64, 40, 16);
    frame.Clear();
    // Fills with red first, so that the zeros below prove that Clear wrote them and are not just
    // the buffer's earlier content.
    frame.FillRect({0, 0, 64, 40}, kRed);
    frame.Clear();
    EXPECT_EQ(Pixel16(frame, 0, 0), 0u);
    EXPECT_EQ(Pixel16(frame, 63, 39), 0u);

    // A background smaller than the buffer: the clear colour where it does not reach.
    CFrame small;
    MakeFrame16(small, 20, 10, std::vector<uint16_t>(20 * 10, 0x4321));
    frame.SetBackground(&small);
    frame.FillColor(kRed);
    frame.Clear();
    // The background covers x 0-19 and y 0-9: this is its last pixel, the next check lies one
    // column to the right and the third below it.
    EXPECT_EQ(Pixel16(frame, 19, 9), 0x4321u);
    EXPECT_EQ(Pixel16(frame, 20, 9), 0u);
    EXPECT_EQ(Pixel16(frame, 5, 30), 0u);
}

TEST(DirtyRectFrame, TheCopyWritesTheListedAreasAndNothingElse)
{
    CDirtyRectFrame frame;
    // Larger than the 64x40 buffer, so the offset copy fits completely and leaves a border that
    // must stay untouched.
    CCanvas output(80, 60, 16, 5);
    output.Fill(0x5555);
    MakeClean(frame, 64, 40);
    frame.FillRect({3, 4, 40, 6}, kRed);
    frame.SetPixel(63, 39, kRed);
    // The fill crosses the cell border at 32 but joins into one run, 3-40 by 4-6, which the offset
    // 10,12 moves to 13-50 by 16-18. The single pixel 63,39 lands on 73,51.
    const Rects listed = ListOf(frame.BuildUpdateRects(output.Frame(), 10, 12));
    EXPECT_EQ(listed, (Rects{{13, 16, 50, 18}, {73, 51, 74, 52}}));
    frame.CopyDirtyToOutput(output.Frame(), 10, 12, &GetNormalBlitType());
    frame.EndFrame();
    // Checks each output pixel against the list: red inside a listed rectangle, the fill value
    // elsewhere. Both a missed area and a stray write fail here.
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            bool inside = false;
            for (const CIntRect& r : listed)
                inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            ASSERT_EQ(output.Get(x, y), inside ? uint32_t(kRed.m_Rgb565) : 0x5555u) << x << "," << y;
        }
    EXPECT_TRUE(output.CanariesIntact());
}

// An output that records the draws reaching it.
class CDrawCounter : public CFrame
{
public:
    CDrawCounter(int32_t width, int32_t height) { Create(width, height, 16); }
    bool Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect, CBlitType* blitType) override
    {
        // Recorded before the base call, because the rectangle comes in as a non-const reference
        // that the call could change.
        m_Draws.push_back(destinationRect);
        return CFrame::Draw(source, sourceRect, destinationRect, blitType);
    }
    // Destination rectangles in the order drawn; a test clears them before it looks at a further
    // copy.
    Rects m_Draws;
};

TEST(DirtyRectFrame, RunsOfOneWidthStackedOverCellRowsAreCopiedInOneDraw)
{
    CDirtyRectFrame frame;
    frame.Resize(100, 70, 16);
    CDrawCounter output(120, 90);
    // Listing first with the same output and offset lets the copy reuse those runs; the second
    // copy in this test has no list before it and must find its own.
    frame.BuildUpdateRects(output, 5, 6);
    frame.CopyDirtyToOutput(output, 5, 6, &GetNormalBlitType());
    frame.EndFrame();
    // Three runs, one for each cell row (0-32, 32-64 and 64-70), have the same x range and touch,
    // so they become one draw.
    EXPECT_EQ(output.m_Draws, (Rects{{5, 6, 105, 76}})) << "the whole buffer";

    MakeClean(frame, 100, 70);
    // Split at y 32 into 20-32 and 32-60, which stack back into one draw. The mark at y 65 has the
    // same x range but leaves a gap after 60, so it stays separate.
    frame.MarkRect({10, 20, 20, 60});
    frame.MarkRect({70, 40, 80, 50});
    frame.MarkRect({40, 5, 50, 10});
    frame.MarkRect({10, 65, 20, 70});
    output.m_Draws.clear();
    frame.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    // The order is checked too: the rectangle at 40,5 comes before the one at 10,20, which still
    // grows in the second cell row.
    EXPECT_EQ(output.m_Draws, (Rects{{40, 5, 50, 10}, {10, 20, 20, 60}, {70, 40, 80, 50}, {10, 65, 20, 70}}))
        << "a run below another of its width extends it; one that starts lower does not";
}

// The copy into a plain frame takes the output's bounds and the blit routine once for
// all its draws; it must write what a draw of each area through the output's own Draw
// writes (an output of a derived class, which the copy draws into that way), in every
// host format, with either frame moved by an origin, at any offset and with a scaled
// type.
struct CPlainCopyCase
{
    const char* m_Name;
    int32_t m_Depth;
    // A function rather than a reference, so the blit type is fetched when the test runs and not
    // while the case table is built.
    CBlitType& (*m_Type)();
    // The default output is larger than the 100x70 back buffer, so at offset 0 nothing is clipped.
    int32_t m_Width = 120;
    int32_t m_Height = 90;
    int32_t m_OffsetX = 0;
    int32_t m_OffsetY = 0;
    int32_t m_OriginX = 0;
    int32_t m_OriginY = 0;
    int32_t m_ScreenOriginX = 0;
    int32_t m_ScreenOriginY = 0;
};

void PrintTo(const CPlainCopyCase& c, std::ostream* out) { *out << c.m_Name; }

// These three give the getters one common function type that m_Type can point to.
CBlitType& NormalType() { return GetNormalBlitType(); }
CBlitType& Rgb555Type() { return GetRgb555OutputBlitType(); }
CBlitType& ScaledType() { return GetScaledBlitType(); }

// A frame the copy cannot take for a plain one.
class CDerivedFrame : public CFrame
{
};

// The fixture base already brings in the GoogleTest test class, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second one.
class DirtyRectPlainCopy : public CColorTablesTest, public ::testing::WithParamInterface<CPlainCopyCase>
{
};

TEST_P(DirtyRectPlainCopy, WritesWhatTheOutputsOwnDrawWrites)
{
    const CPlainCopyCase& c = GetParam();
    // An 8-bit output needs palette indices for the 16-bit pixels, so the inverse map is built
    // from a known palette before either copy.
    if (c.m_Depth == 8) {
        CColorTable palette;
        FillPalette(palette, [](int i, int& r, int& g, int& b) {
            // Six levels of each channel in steps of 51: index 100 gives red 102, green 204, blue
            // 204. From index 216 on red would pass 255 (6 * 51 = 306), and the modulo wraps it to
            // 50.
            r = i / 36 * 51 % 256;
            g = i / 6 % 6 * 51;
            b = i % 6 * 51;
        });
        g_Rgb565InverseMap.BuildRgb565InverseMap(palette);
    }
    // The same picture and marks in two back buffers, one copied into a plain frame,
    // the other into a derived one.
    const auto copy = [&c](CFrame& output) {
        CDirtyRectFrame screen;
        MakeClean(screen, 100, 70);
        auto* pixels = reinterpret_cast<uint16_t*>(screen.GetPixels());
        // Writes straight to the pixels, row after row of 100, without marking them. Multiplying
        // by a large odd number makes neighbours differ (pixel 1 is 5062, pixel 2 is 10125), so a
        // copy shifted by a pixel or a row would show.
        for (int32_t i = 0; i < 100 * 70; ++i)
            pixels[i] = uint16_t(uint32_t(i) * 40503u >> 3);
        screen.SetOrigin(c.m_ScreenOriginX, c.m_ScreenOriginY);
        // Marks overlap within cells and one passes the right edge. The copied area is larger than
        // the marks: the first two widen the top left cell to 3-32 by 4-32.
        for (const CIntRect& area :
             Rects{{3, 4, 40, 6}, {10, 20, 20, 60}, {37, 19, 101, 70}, {64, 32, 96, 64}, {0, 66, 5, 70}})
            screen.MarkRect(area);
        output.Create(c.m_Width, c.m_Height, c.m_Depth);
        // A known byte everywhere makes pixels outside the copied areas comparable as well, so a
        // stray write by either path shows up as a difference.
        std::memset(output.GetPixels(), 0xa5, size_t(c.m_Width) * size_t(c.m_Height) * size_t(c.m_Depth / 8));
        output.SetOrigin(c.m_OriginX, c.m_OriginY);
        // Same output and offset as the copy that follows, so the copy may reuse these runs.
        screen.BuildUpdateRects(output, c.m_OffsetX, c.m_OffsetY);
        screen.CopyDirtyToOutput(output, c.m_OffsetX, c.m_OffsetY, &c.m_Type());
        screen.EndFrame();
        const uint8_t* bytes = output.GetPixels();
        return std::vector<uint8_t>(bytes, bytes + size_t(c.m_Width) * size_t(c.m_Height) * size_t(c.m_Depth / 8));
    };
    CFrame plain;
    CDerivedFrame derived;
    const std::vector<uint8_t> fast = copy(plain);
    const std::vector<uint8_t> drawn = copy(derived);
    EXPECT_EQ(fast, drawn);
    // Two untouched outputs would be equal too, so at least one byte has to differ from the fill.
    // A written byte may happen to equal 0xa5, so the count is only a lower bound.
    size_t written = 0;
    for (const uint8_t byte : drawn)
        written += byte != 0xa5;
    EXPECT_GT(written, 0u) << "the areas reach the output";
}

// The numbers after the type are output size, offset, output origin and back buffer origin.
// Letterboxed puts the 100x70 buffer at 30-130 by 25-95 inside 160x120, while SmallerOutput cuts
// it at 60x40. The names go into the test names through the generator at the end, so they hold
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyRectPlainCopy,
    ::testing::Values(CPlainCopyCase{"Rgb565", 16, &NormalType}, CPlainCopyCase{"Rgb555", 16, &Rgb555Type},
                      CPlainCopyCase{"PaletteThroughTheInverseMap", 8, &NormalType},
                      CPlainCopyCase{"Bgr24", 24, &NormalType}, CPlainCopyCase{"Bgra32", 32, &NormalType},
                      CPlainCopyCase{"Letterboxed", 16, &NormalType, 160, 120, 30, 25},
                      CPlainCopyCase{"MovedPastTheTopLeft", 32, &NormalType, 120, 90, -20, -11},
                      CPlainCopyCase{"SmallerOutput", 24, &NormalType, 60, 40, 5, 3},
                      CPlainCopyCase{"OutputWithAnOrigin", 16, &NormalType, 120, 90, 0, 0, -7, 5},
                      CPlainCopyCase{"OutputWithAnOriginLetterboxed", 8, &NormalType, 120, 90, 4, 6, 12, -9},
                      CPlainCopyCase{"BackBufferWithAnOrigin", 16, &NormalType, 120, 90, 2, 1, 0, 0, 3, -2},
                      CPlainCopyCase{"ScaledType", 16, &ScaledType, 120, 90, 6, 4}),
    [](const ::testing::TestParamInfo<CPlainCopyCase>& info) { return std::string(info.param.m_Name); });

// The copy reuses the runs the list just found only for the same output bounds and
// offset, and only while nothing was drawn in between.
TEST(DirtyRectFrame, TheCopyAfterTheListFollowsNewMarksOffsetsAndOutputs)
{
    CDirtyRectFrame frame;
    MakeClean(frame, 100, 70);
    frame.MarkRect({10, 20, 20, 30});
    CDrawCounter output(120, 90);
    EXPECT_EQ(ListOf(frame.BuildUpdateRects(output, 0, 0)), (Rects{{10, 20, 20, 30}}));
    // Makes the list above out of date: reusing its runs would lose this rectangle.
    frame.MarkRect({40, 5, 50, 10});
    frame.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    EXPECT_EQ(output.m_Draws, (Rects{{10, 20, 20, 30}, {40, 5, 50, 10}})) << "a mark after the list is copied too";

    output.m_Draws.clear();
    // Nothing was marked since EndFrame; both rectangles come from the history.
    EXPECT_EQ(ListOf(frame.BuildUpdateRects(output, 0, 0)), (Rects{{10, 20, 20, 30}, {40, 5, 50, 10}}));
    // The list was built for offset 0,0, so its runs must not be reused: 10,20 has to land on
    // 17,23.
    frame.CopyDirtyToOutput(output, 7, 3, &GetNormalBlitType());
    frame.EndFrame();
    EXPECT_EQ(output.m_Draws, (Rects{{17, 23, 27, 33}, {47, 8, 57, 13}})) << "another offset";

    frame.MarkRect({90, 60, 100, 70});
    CDrawCounter small(95, 65);
    EXPECT_EQ(ListOf(frame.BuildUpdateRects(output, 0, 0)), (Rects{{90, 60, 100, 64}, {90, 64, 100, 70}}));
    // The list for the large output has two runs split at y 64. Clipped to 95x65 they are 60-64
    // and 64-65 at the same x range, so they stack into one draw.
    frame.CopyDirtyToOutput(small, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    EXPECT_EQ(small.m_Draws, (Rects{{90, 60, 95, 65}})) << "a smaller output";
}

// With change detection a marked cell is listed only while its pixels differ from the
// last frame copied out, and for as many frames more as the history holds.
struct CChangeCase
{
    const char* m_Name;
    // A change is listed in this many frames in all: with 1 only in the frame that makes it, with
    // 2 once more.
    int32_t m_History;
    // Per frame: the area filled with red (empty: only marked, pixels left alone).
    std::vector<std::pair<CIntRect, bool>> m_Frames;
    // One list per entry of m_Frames, taken after that frame's drawing and before its copy.
    std::vector<Rects> m_Expected;
};

void PrintTo(const CChangeCase& c, std::ostream* out) { *out << c.m_Name; }

class DirtyRectChanges : public ::testing::TestWithParam<CChangeCase>
{
};

TEST_P(DirtyRectChanges, ListOnlyWhatDiffersFromTheLastCopy)
{
    const CChangeCase& c = GetParam();
    CDirtyRectFrame frame;
    frame.SetChangeDetection(true);
    frame.SetHistoryLength(c.m_History);
    frame.Resize(64, 64, 16);
    CFrame output;
    output.Create(64, 64, 16);
    // Runs one round more than the history has slots, so the marks from the resize have left it
    // before the first case frame.
    for (int32_t i = 0; i <= c.m_History; ++i) {
        frame.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
        frame.EndFrame();
    }
    ASSERT_EQ(UpdateRects(frame, 64, 64), Rects{}) << "settled";
    ASSERT_EQ(c.m_Frames.size(), c.m_Expected.size());
    for (size_t i = 0; i < c.m_Frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        // The flag decides between a real change of pixels and a mark over pixels that stay as
        // they are.
        const auto& [area, fill] = c.m_Frames[i];
        if (fill)
            frame.FillRect(area, kRed);
        else
            frame.MarkRect(area);
        // Listed before the copy, because the copied frame becomes what the next one is compared
        // with.
        EXPECT_EQ(UpdateRects(frame, 64, 64), c.m_Expected[i]);
        frame.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
        frame.EndFrame();
    }
}

const CIntRect kArea{4, 4, 10, 10};
// An empty rectangle marks nothing, which stands for a frame without any drawing.
const CIntRect kNothing{0, 0, 0, 0};

// In the last case the first area is listed in frames 1 to 3 and the second, filled one frame
// later, in frames 2 to 4, so the middle two frames list both. Filling red over red changes no
// pixel and lists nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyRectChanges,
    ::testing::Values(
        CChangeCase{"a mark over unchanged pixels lists nothing", 1, {{kArea, false}}, {{}}},
        CChangeCase{"a fill is listed in the frame it changes", 1, {{kArea, true}, {kNothing, false}},
                    {{kArea}, {}}},
        CChangeCase{"the same fill again lists nothing", 1, {{kArea, true}, {kArea, true}}, {{kArea}, {}}},
        CChangeCase{"a history of 2 lists a change once more", 2,
                    {{kArea, true}, {kNothing, false}, {kNothing, false}}, {{kArea}, {kArea}, {}}},
        CChangeCase{"a history of 3 lists it twice more, merged with a new change", 3,
                    {{kArea, true}, {CIntRect{40, 40, 44, 44}, true}, {kNothing, false}, {kNothing, false}},
                    {{kArea}, {kArea, CIntRect{40, 40, 44, 44}}, {kArea, CIntRect{40, 40, 44, 44}},
                     {CIntRect{40, 40, 44, 44}}}}));

TEST(DirtyRectFrame, ChangeDetectionListsEverythingAfterMarkingAllAndAResize)
{
    CDirtyRectFrame frame;
    frame.SetChangeDetection(true);
    frame.SetHistoryLength(1);
    frame.Resize(64, 64, 16);
    CFrame output;
    output.Create(64, 64, 16);
    const Rects whole{{0, 0, 64, 32}, {0, 32, 64, 64}};
    EXPECT_EQ(UpdateRects(frame, 64, 64), whole) << "the first frame";
    // With a history of 1 a single round is enough to empty the list.
    frame.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    EXPECT_EQ(UpdateRects(frame, 64, 64), Rects{});
    // Overrides the comparison: the pixels equal the last copy, yet everything is listed for one
    // frame.
    frame.MarkAllDirty();
    EXPECT_EQ(UpdateRects(frame, 64, 64), whole) << "marked all, though nothing differs";
    frame.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
    frame.EndFrame();
    EXPECT_EQ(UpdateRects(frame, 64, 64), Rects{});
    // The new buffer is a single cell, listed whole although the output is still 64x64.
    frame.Resize(32, 32, 16);
    EXPECT_EQ(UpdateRects(frame, 64, 64), (Rects{{0, 0, 32, 32}})) << "a new size";
}

} // namespace
