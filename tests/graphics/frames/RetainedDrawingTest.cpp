#include "graphics/frames/RetainedDrawing.h"

#include "blit/NormalBlitType.h"
#include "graphics/frames/DirtyRectFrame.h"
#include "tests/graphics/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Rects = std::vector<CIntRect>;

const CColor kRed(255, 0, 0, 255);
const CColor kBlue(0, 0, 255, 255);
const CColor kGreen(0, 255, 0, 255);
const CIntRect kArea{10, 10, 40, 20};

// A session's back buffer: changes detected, the restore deferred, over a background
// of a gradient; each frame restores, draws, is listed and copied into the output.
class RetainedDrawingFrames : public ::testing::Test
{
protected:
    RetainedDrawingFrames()
    {
        MakeFrame32(m_Background, 64, 64, [](int32_t x, int32_t y) {
            return CBgra{uint8_t(x * 4), uint8_t(y * 4), 0x40, 255};
        });
        m_Screen.SetChangeDetection(true);
        m_Screen.SetHistoryLength(1);
        m_Screen.SetDeferredRestore(true);
        m_Screen.Resize(64, 64, 32);
        m_Screen.SetBackground(&m_Background);
        m_Output.Create(64, 64, 32);
    }

    // The kept drawing fills the area with the colour; before and after draw around
    // it. Answers whether the kept drawing stood in.
    bool Frame(const CColor& color, const std::function<void(CFrame&)>& before = {},
               const std::function<void(CFrame&)>& after = {})
    {
        m_Screen.Clear();
        if (before)
            before(m_Screen);
        bool replayed = false;
        {
            CRetainedDraw retained(&m_Screen, m_pDrawing.get());
            if (m_Page >= 0)
                retained.Key() << m_Page;
            retained.Key() << color.GetValue() << kArea;
            replayed = retained.Replay();
            if (!replayed)
                m_Screen.FillRect(kArea, color);
        }
        if (after)
            after(m_Screen);
        CFrame& output = m_pTarget ? *m_pTarget : m_Output;
        const CValueArray<CIntRect>& listed = m_Screen.BuildUpdateRects(output, 0, 0);
        m_Listed.assign(listed.begin(), listed.end());
        m_Screen.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
        m_Screen.EndFrame();
        // The same frame drawn plainly: the background, then the same drawings.
        CFrame expected;
        expected.Create(64, 64, 32);
        expected.BlitClipped(&m_Background, {0, 0, 64, 64}, {0, 0, 64, 64}, &GetNormalBlitType());
        if (before)
            before(expected);
        expected.FillRect(kArea, color);
        if (after)
            after(expected);
        m_OutputRight = FrameToRgba(output) == FrameToRgba(expected);
        return replayed;
    }

    CFrame m_Background;
    CDirtyRectFrame m_Screen;
    CFrame m_Output;
    std::unique_ptr<CRetainedDrawing> m_pDrawing = std::make_unique<CRetainedDrawing>();
    Rects m_Listed;
    bool m_OutputRight = false;
    // A page the drawing's key names first (none below 0), and an output other than
    // m_Output.
    int32_t m_Page = -1;
    CFrame* m_pTarget = nullptr;
};

TEST_F(RetainedDrawingFrames, StandInOnlyWhileTheKeyAndWhatLiesUnderAreTheSame)
{
    const auto under = [](CFrame& frame) { frame.FillRect({30, 4, 36, 12}, kGreen); };
    const auto over = [](CFrame& frame) { frame.FillRect({12, 12, 14, 14}, kGreen); };
    struct CStep
    {
        const char* m_Name;
        CColor m_Color;
        std::function<void(CFrame&)> m_Before;
        std::function<void(CFrame&)> m_After;
        bool m_Replayed;
        Rects m_Listed;
    };
    const std::vector<CStep> steps = {
        {"the first frame draws and lists everything", kRed, {}, {}, false, {{0, 0, 64, 32}, {0, 32, 64, 64}}},
        {"the same again stands in and lists nothing", kRed, {}, {}, true, {}},
        {"another key draws", kBlue, {}, {}, false, {kArea}},
        {"kept again under the new key", kBlue, {}, {}, true, {}},
        {"something new under a cell draws", kBlue, under, {}, false, {{10, 4, 40, 20}}},
        {"what is drawn plainly under it every frame is new every frame", kBlue, under, {}, false, {}},
        {"what lay under is gone: drawn again", kBlue, {}, {}, false, {{10, 4, 40, 20}}},
        {"kept once more", kBlue, {}, {}, true, {}},
        {"drawn over after standing in", kBlue, {}, over, true, {{10, 10, 32, 20}}},
        {"what was drawn over is gone", kBlue, {}, {}, true, {{10, 10, 32, 20}}},
    };
    for (const CStep& step : steps) {
        SCOPED_TRACE(step.m_Name);
        EXPECT_EQ(Frame(step.m_Color, step.m_Before, step.m_After), step.m_Replayed);
        EXPECT_EQ(m_Listed, step.m_Listed);
        EXPECT_TRUE(m_OutputRight) << "the output equals the frame drawn plainly";
    }
}

TEST_F(RetainedDrawingFrames, AForgottenDrawingOrANewBackgroundDrawsAgain)
{
    Frame(kRed);
    ASSERT_TRUE(Frame(kRed));
    m_pDrawing->Forget();
    EXPECT_FALSE(Frame(kRed)) << "forgotten";
    EXPECT_TRUE(m_OutputRight);
    EXPECT_TRUE(Frame(kRed));
    m_Background.FillRect({0, 0, 64, 64}, kGreen);
    m_Screen.SetBackground(&m_Background);
    EXPECT_FALSE(Frame(kRed)) << "a new background";
    EXPECT_TRUE(m_OutputRight);
}

// A kept drawing that goes (its window closed) leaves what it kept to the back buffer's
// pool: a new drawing of the same key over the same cells (the window made again) takes
// it and stands in without drawing, and the output is as drawn plainly; another key,
// something new under it or a new size draws.
TEST_F(RetainedDrawingFrames, ADrawingMadeAgainTakesWhatTheOneBeforeItKept)
{
    const auto under = [](CFrame& frame) { frame.FillRect({30, 4, 36, 12}, kGreen); };
    const auto again = [&](const CColor& color, const std::function<void(CFrame&)>& before = {}) {
        // The drawing before goes, kept, and a new one takes its place.
        m_pDrawing = std::make_unique<CRetainedDrawing>();
        return Frame(color, before);
    };
    Frame(kRed);
    ASSERT_TRUE(Frame(kRed));
    EXPECT_TRUE(again(kRed)) << "the same key over the same cells";
    EXPECT_TRUE(m_OutputRight);
    EXPECT_TRUE(m_Listed.empty());
    EXPECT_TRUE(Frame(kRed)) << "and keeps it";
    EXPECT_FALSE(again(kBlue)) << "another key";
    EXPECT_TRUE(m_OutputRight);
    Frame(kBlue);
    EXPECT_FALSE(again(kBlue, under)) << "something new under it";
    EXPECT_TRUE(m_OutputRight);
    Frame(kRed);
    Frame(kRed);
    m_pDrawing = std::make_unique<CRetainedDrawing>();
    m_Screen.Resize(64, 64, 32);
    m_Screen.SetBackground(&m_Background);
    EXPECT_FALSE(Frame(kRed)) << "a new size";
    EXPECT_TRUE(m_OutputRight);
}

// Pages that take turns, as a menu switches between them: each page's drawing goes
// with its page (to the pool) and the next showing of the page takes it back, over
// cells that show the other page. What is listed is what came out otherwise than the
// frame before, compared over the cells' marks, and the output is as drawn plainly,
// also with two outputs drawn in turn.
TEST_F(RetainedDrawingFrames, PagesTakingTurnsListWhatComesOutOtherwise)
{
    struct CPage
    {
        int32_t m_Id;
        CColor m_Color;
    };
    const CPage red{0, kRed};
    const CPage blue{1, kBlue};
    const CPage redAgain{2, kRed};
    // The page before goes with its drawing, and the page shown makes its own.
    const auto show = [&](const CPage& page, CFrame& output) {
        m_pDrawing = std::make_unique<CRetainedDrawing>();
        m_Page = page.m_Id;
        m_pTarget = &output;
        return Frame(page.m_Color);
    };
    struct CStep
    {
        const char* m_Name;
        const CPage* m_Page;
        bool m_Replayed;
        Rects m_Listed;
    };
    const std::vector<CStep> steps = {
        {"the first page is drawn", &red, false, {{0, 0, 64, 32}, {0, 32, 64, 64}}},
        // The cells' marks take in the frame before's, which marked them whole.
        {"the second page is drawn over it", &blue, false, {{0, 0, 64, 32}}},
        {"the first page stands in over the second", &red, true, {kArea}},
        {"the second page stands in over the first", &blue, true, {kArea}},
        {"a third page, drawn as the first", &redAgain, false, {kArea}},
        {"the first page stands in over the same pixels: nothing to list", &red, true, {}},
        {"the third page stands in over the same pixels", &redAgain, true, {}},
        {"the second page again", &blue, true, {kArea}},
    };
    for (const CStep& step : steps) {
        SCOPED_TRACE(step.m_Name);
        EXPECT_EQ(show(*step.m_Page, m_Output), step.m_Replayed);
        EXPECT_EQ(m_Listed, step.m_Listed);
        EXPECT_TRUE(m_OutputRight) << "the output equals the page drawn plainly";
    }

    // Two outputs in turn, each brought up to date with the changes of both frames.
    m_Screen.SetHistoryLength(2);
    m_Screen.MarkAllDirty();
    CFrame outputs[2];
    outputs[0].Create(64, 64, 32);
    outputs[1].Create(64, 64, 32);
    const CPage* order[] = {&red, &blue, &red, &redAgain, &blue, &blue, &red, &redAgain, &red, &blue};
    for (size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(i);
        show(*order[i], outputs[i % 2]);
        EXPECT_TRUE(m_OutputRight);
    }
}

// Pages whose drawings hold more pixels than the pool keeps of older pages (two whole
// back buffers each, one drawn over the other), each frame ending with the restore as a
// session's does: the page left last is kept whole and its next showing stands in
// whole; a page left before it goes from the pool when another one is left.
TEST_F(RetainedDrawingFrames, ThePageLeftLastStaysWholeInThePoolAndOlderPagesGo)
{
    struct CPage
    {
        int32_t m_Id;
        CColor m_Colors[2];
    };
    const CPage a{0, {kRed, kBlue}};
    const CPage b{1, {kGreen, kRed}};
    const CPage c{2, {kBlue, kGreen}};
    const CIntRect whole{0, 0, 64, 64};
    std::vector<std::unique_ptr<CRetainedDrawing>> shown;
    m_Screen.Clear();
    // The page before goes with its drawings; answers how many of the page's stood in.
    const auto show = [&](const CPage& page) {
        shown.clear();
        int replayed = 0;
        for (int32_t i = 0; i < 2; ++i) {
            shown.push_back(std::make_unique<CRetainedDrawing>());
            CRetainedDraw retained(&m_Screen, shown.back().get());
            retained.Key() << page.m_Id << i << page.m_Colors[i].GetValue() << whole;
            if (retained.Replay())
                ++replayed;
            else
                m_Screen.FillRect(whole, page.m_Colors[i]);
        }
        m_Screen.BuildUpdateRects(m_Output, 0, 0);
        m_Screen.CopyDirtyToOutput(m_Output, 0, 0, &GetNormalBlitType());
        m_Screen.EndFrame();
        m_Screen.Clear();
        CFrame expected;
        expected.Create(64, 64, 32);
        expected.FillRect(whole, page.m_Colors[1]);
        m_OutputRight = FrameToRgba(m_Output) == FrameToRgba(expected);
        return replayed;
    };
    struct CStep
    {
        const char* m_Name;
        const CPage* m_Page;
        int m_Replayed;
    };
    const std::vector<CStep> steps = {
        {"the first page is drawn", &a, 0},
        {"the second page is drawn", &b, 0},
        {"the first page, left last, stands in whole", &a, 2},
        {"the second page stands in whole", &b, 2},
        {"a third page is drawn: the first goes from the pool", &c, 0},
        {"the second page, left last, stands in whole", &b, 2},
        {"the first page is drawn again", &a, 0},
    };
    for (const CStep& step : steps) {
        SCOPED_TRACE(step.m_Name);
        EXPECT_EQ(show(*step.m_Page), step.m_Replayed);
        EXPECT_TRUE(m_OutputRight) << "the output equals the page drawn plainly";
    }
}

// Before the first restore the back buffer's cells are of unknown content: a drawing
// recorded over them is drawn (every operation of it), not kept; once the background is
// restored under it, it is kept and stands in.
TEST(RetainedDrawing, OverCellsOfUnknownContentIsDrawnAndNotKept)
{
    CDirtyRectFrame screen;
    screen.SetChangeDetection(true);
    screen.SetHistoryLength(1);
    screen.SetDeferredRestore(true);
    screen.Resize(64, 64, 32);
    CRetainedDrawing drawing;
    const auto draw = [&]() {
        CRetainedDraw retained(&screen, &drawing);
        retained.Key() << kBlue.GetValue();
        if (retained.Replay())
            return true;
        screen.FillRect(kArea, kRed);
        screen.FillRect(kArea, kBlue);
        return false;
    };
    EXPECT_FALSE(draw());
    EXPECT_FALSE(drawing.IsKept());
    EXPECT_EQ(Pixel32(screen, 20, 15), (CBgra{255, 0, 0, 255})) << "drawn whole";
    screen.Clear();
    EXPECT_FALSE(draw());
    EXPECT_TRUE(drawing.IsKept());
    screen.Clear();
    EXPECT_TRUE(draw());
    screen.Settle();
    EXPECT_EQ(Pixel32(screen, 20, 15), (CBgra{255, 0, 0, 255}));
}

// The cells of a grid that are dirty, with their packed extents, row by row.
std::vector<std::pair<int32_t, uint64_t>> DirtyCells(const CDirtyRectGrid& grid)
{
    std::vector<std::pair<int32_t, uint64_t>> cells;
    grid.ForEachDirtyCell([&](int32_t column, int32_t row, const CDirtyCell& cell) {
        cells.emplace_back(row * grid.GetColumns() + column, PackedCell(cell));
    });
    return cells;
}

// Two drawings that stand in mark the cells the same as drawing them would: over clean
// cells, over one another's (partly, or the second inside the first), over cells marked
// whole, in the frame's last partial column and row.
TEST(RetainedDrawing, StandingInMarksWhatDrawingMarks)
{
    struct CCase
    {
        const char* m_Name;
        CIntRect m_First;
        CIntRect m_Second;
        bool m_MarkAll;
    };
    const CCase cases[] = {
        {"apart", {2, 2, 10, 9}, {40, 41, 52, 50}, false},
        {"overlapping in part", {3, 5, 45, 20}, {20, 1, 70, 12}, false},
        {"the second inside the first", {0, 0, 70, 50}, {33, 34, 35, 36}, false},
        {"after everything was marked", {3, 5, 45, 20}, {20, 1, 70, 12}, true},
        {"in the partial edge cells", {60, 44, 70, 50}, {64, 40, 70, 48}, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // Both screens 70 x 50: partial cells on the right and at the bottom.
        CDirtyRectFrame retaining;
        CDirtyRectFrame plain;
        for (CDirtyRectFrame* screen : {&retaining, &plain}) {
            screen->SetChangeDetection(true);
            screen->SetHistoryLength(1);
            screen->SetDeferredRestore(true);
            screen->Resize(70, 50, 32);
        }
        CRetainedDrawing first;
        CRetainedDrawing second;
        CFrame output;
        output.Create(70, 50, 32);
        bool replayed = false;
        for (int frame = 0; frame < 3; ++frame) {
            replayed = true;
            for (CDirtyRectFrame* screen : {&retaining, &plain}) {
                screen->Clear();
                if (c.m_MarkAll && frame == 2)
                    screen->MarkAllDirty();
                for (auto [drawing, area, color] :
                     {std::tuple{&first, c.m_First, kRed}, std::tuple{&second, c.m_Second, kBlue}}) {
                    CRetainedDraw retained(screen, screen == &retaining ? drawing : nullptr);
                    retained.Key() << area << color.GetValue();
                    if (retained.Replay())
                        continue;
                    if (screen == &retaining)
                        replayed = false;
                    screen->FillRect(area, color);
                }
                screen->BuildUpdateRects(output, 0, 0);
                screen->CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
                screen->EndFrame();
            }
        }
        EXPECT_TRUE(replayed) << "both stood in in the last frame";
        EXPECT_EQ(DirtyCells(retaining.GetRestoreGrid()), DirtyCells(plain.GetRestoreGrid()));
        EXPECT_EQ(DirtyCells(retaining.GetPreviousMarks()), DirtyCells(plain.GetPreviousMarks()));
        EXPECT_FALSE(DirtyCells(plain.GetRestoreGrid()).empty());
    }
}

} // namespace
