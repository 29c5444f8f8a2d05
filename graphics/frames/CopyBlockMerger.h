#pragma once

#include "graphics/frames/IntRect.h"
#include "runtime/strings/ValueArray.h"

#include <cstdint>

// A rectangle of the back buffer and where it goes in the output. As a block of a
// copy, one that the runs of the next cell row may extend downwards: runs of the same
// width stacked over several cell rows become one draw, and a block that a longer one
// below took over is left empty. (Two rectangles and no more, so that copies of it stay
// plain register moves.)
struct CCopyBlock
{
    CIntRect m_Source;
    CIntRect m_Target;
    bool operator==(const CCopyBlock& other) const = default;
};

// Joins the runs of a copy into blocks, drawn once each. The runs come row by row of
// cells, each row's from left to right; a block open from the row above is extended by
// a run just below it with the same left and right edges (source and target alike), and
// is drawn once no run of the next row extends it. A block that cannot be kept (no
// memory) is drawn at once.
class CCopyBlockMerger
{
public:
    // A new copy: nothing open.
    void Begin();
    // The next run, in the given cell row; draw(block) takes each block that is done.
    template <typename Draw>
    void Add(int32_t row, const CCopyBlock& run, Draw&& draw);
    // The copy's last run was added: the blocks still open are drawn.
    template <typename Draw>
    void Finish(Draw&& draw)
    {
        EndRow(draw);
        EndRow(draw);
    }

private:
    template <typename Draw>
    void EndRow(Draw& draw);
    template <typename Draw>
    void Keep(const CCopyBlock& block, Draw& draw);

    // The blocks open from the cell row above and those of the current row, in turns.
    CValueArray<CCopyBlock> m_Blocks[2];
    int32_t m_Open = 0;
    int32_t m_Row = -2;
    uint32_t m_Scan = 0;
};

template <typename Draw>
void CCopyBlockMerger::EndRow(Draw& draw)
{
    for (const CCopyBlock& block : m_Blocks[m_Open])
        if (!block.m_Source.IsEmpty())
            draw(block);
    m_Blocks[m_Open].RemoveAll();
    m_Open ^= 1;
}

template <typename Draw>
void CCopyBlockMerger::Keep(const CCopyBlock& block, Draw& draw)
{
    CValueArray<CCopyBlock>& next = m_Blocks[m_Open ^ 1];
    if (next.Add(block) == next.GetCount())
        draw(block);
}

template <typename Draw>
void CCopyBlockMerger::Add(int32_t row, const CCopyBlock& run, Draw&& draw)
{
    if (row != m_Row) {
        EndRow(draw);
        if (row != m_Row + 1)
            EndRow(draw);
        m_Row = row;
        m_Scan = 0;
    }
    CValueArray<CCopyBlock>& above = m_Blocks[m_Open];
    while (m_Scan < above.GetCount() && above[m_Scan].m_Source.left < run.m_Source.left)
        ++m_Scan;
    if (m_Scan < above.GetCount()) {
        CCopyBlock& block = above[m_Scan];
        if (block.m_Source.left == run.m_Source.left && block.m_Source.right == run.m_Source.right &&
            block.m_Source.bottom == run.m_Source.top && block.m_Target.left == run.m_Target.left &&
            block.m_Target.right == run.m_Target.right && block.m_Target.bottom == run.m_Target.top) {
            CCopyBlock longer = block;
            longer.m_Source.bottom = run.m_Source.bottom;
            longer.m_Target.bottom = run.m_Target.bottom;
            block.m_Source.bottom = block.m_Source.top;
            Keep(longer, draw);
            ++m_Scan;
            return;
        }
    }
    Keep(run, draw);
}
