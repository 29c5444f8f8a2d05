/*
 * Checks that copy runs, one cell row high, are stacked into taller blocks so that fewer copies
 * are drawn. A copy is one Begin, an Add for each run from the top row down, and a Finish, with
 * blocks handed out through the callback given to Add and Finish. The tests collect those blocks
 * and compare them with the expected ones without regard to order.
 */
#include "graphics/frames/CopyBlockMerger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

std::ostream& operator<<(std::ostream& out, const CIntRect& r)
{
    return out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

// GoogleTest finds this function by the argument's type and uses it to print blocks in failure
// messages.
void PrintTo(const CCopyBlock& b, std::ostream* out) { *out << b.m_Source << "->" << b.m_Target; }

namespace {

struct CRun
{
    int32_t m_Row;
    CIntRect m_Source;
    CIntRect m_Target;
};

// Runs of 8-pixel cell rows, the target the source moved by (dx, dy).
CRun RowRun(int32_t row, int32_t left, int32_t right, int32_t dx = 0, int32_t dy = 0)
{
    // Right and bottom are exclusive: row 2 covers y from 16 up to 24, so the next row starts
    // exactly where it ends.
    const CIntRect source{left, row * 8, right, row * 8 + 8};
    return {row, source, CIntRect{left + dx, row * 8 + dy, right + dx, row * 8 + 8 + dy}};
}

CCopyBlock Block(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t dx = 0, int32_t dy = 0)
{
    return {CIntRect{left, top, right, bottom}, CIntRect{left + dx, top + dy, right + dx, bottom + dy}};
}

// Plays one whole copy. The merger comes from the caller, so that a test can use the same one for
// several copies.
std::vector<CCopyBlock> Merge(CCopyBlockMerger& merger, const std::vector<CRun>& runs)
{
    std::vector<CCopyBlock> drawn;
    const auto draw = [&drawn](const CCopyBlock& block) { drawn.push_back(block); };
    merger.Begin();
    for (const CRun& run : runs)
        merger.Add(run.m_Row, CCopyBlock{run.m_Source, run.m_Target}, draw);
    // Blocks still open after the last run come out here; without this call they would be missing.
    merger.Finish(draw);
    return drawn;
}

struct CMergeCase
{
    const char* m_Name;
    std::vector<CRun> m_Runs;
    std::vector<CCopyBlock> m_Drawn;
};

TEST(CopyBlockMerger, StacksRunsOfOneWidthIntoOneBlock)
{
    // A run extends a block only if it lies in the next row, has the same left and right edges,
    // and its target follows on as its source does. In the last case the source goes on at 8 but
    // the target starts at 9 under a bottom of 8, so two blocks are drawn.
    const CMergeCase cases[] = {
        {"nothing", {}, {}},
        {"one run", {RowRun(0, 0, 32)}, {Block(0, 0, 32, 8)}},
        {"three rows of one width", {RowRun(0, 8, 40), RowRun(1, 8, 40), RowRun(2, 8, 40)}, {Block(8, 0, 40, 24)}},
        {"a wider run below ends the block",
         {RowRun(0, 8, 40), RowRun(1, 8, 48)},
         {Block(8, 0, 40, 8), Block(8, 8, 48, 16)}},
        {"a skipped row ends the block", {RowRun(0, 0, 16), RowRun(2, 0, 16)}, {Block(0, 0, 16, 8), Block(0, 16, 16, 24)}},
        {"two columns each stacked",
         {RowRun(0, 0, 16), RowRun(0, 32, 48), RowRun(1, 0, 16), RowRun(1, 32, 48)},
         {Block(0, 0, 16, 16), Block(32, 0, 48, 16)}},
        {"a run that joins the right block only",
         {RowRun(0, 0, 16), RowRun(0, 32, 48), RowRun(1, 32, 48)},
         {Block(0, 0, 16, 8), Block(32, 0, 48, 16)}},
        {"a moved target stacks as its source does",
         {RowRun(0, 0, 16, 5, 7), RowRun(1, 0, 16, 5, 7)},
         {Block(0, 0, 16, 16, 5, 7)}},
        // Clipped by the output, a target below may not follow on from the one above.
        {"a target that does not follow on ends the block",
         {CRun{0, {0, 0, 16, 8}, {0, 0, 16, 8}}, CRun{1, {0, 8, 16, 16}, {0, 9, 16, 16}}},
         {Block(0, 0, 16, 8), CCopyBlock{{0, 8, 16, 16}, {0, 9, 16, 16}}}},
    };
    // One merger serves all cases, so a block left over from one would show up as an extra in the
    // next.
    CCopyBlockMerger merger;
    for (const CMergeCase& c : cases) {
        const std::vector<CCopyBlock> drawn = Merge(merger, c.m_Runs);
        // The search below finds only missing blocks; the count catches surplus ones.
        EXPECT_EQ(drawn.size(), c.m_Drawn.size()) << c.m_Name;
        // Every pixel is drawn once: the same blocks in any order.
        for (const CCopyBlock& expected : c.m_Drawn) {
            bool found = false;
            for (const CCopyBlock& block : drawn)
                found = found || block == expected;
            EXPECT_TRUE(found) << c.m_Name << ": " << ::testing::PrintToString(expected) << " not drawn";
        }
    }
}

// A merger used again starts from nothing: no block of the last copy is drawn or
// extended.
TEST(CopyBlockMerger, EachCopyBeginsAnew)
{
    CCopyBlockMerger merger;
    // Leaves off at y 16 with the same columns as the run that follows. If the block survived, row
    // 2 would extend it to (0, 0, 16, 24).
    Merge(merger, {RowRun(0, 0, 16), RowRun(1, 0, 16)});
    EXPECT_EQ(Merge(merger, {RowRun(2, 0, 16)}), (std::vector<CCopyBlock>{Block(0, 16, 16, 24)}));
}

} // namespace
