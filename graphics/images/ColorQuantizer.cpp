/*
 * Reduces a colour histogram to a small palette by repeatedly cutting boxes of the colour cube in
 * two. QuantizeHistogram starts with one box around all used cells and keeps the boxes that can
 * still be cut in a heap ordered by squared error. Each round splits the top box in place, puts
 * its upper part in the next free array element and repairs the heap. The heap stores indices and
 * reads keys from the same box array, so a changed key must be followed by a sift before the heap
 * is used again. At the end, the mean of each box becomes a palette colour.
 */
#include "graphics/images/ColorQuantizer.h"

#include "graphics/frames/Frame.h"
#include "graphics/images/RawPixels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kDimensions = 3;

// The moments of the cells of a box. Counts of a whole image reach 2^32 and squared
// coordinate sums pass it, so all of them are 64-bit.
struct CBoxSums
{
    // Three pixels in cell (1, 2, 0) give a count of 3, sums of 3, 6 and 0, and squares of 3 x 1 +
    // 3 x 4 = 15. The squares of all dimensions share one total because only the combined error is
    // needed.
    uint64_t m_Count = 0;
    uint64_t m_SumOfSquares = 0;
    uint64_t m_Sum[kDimensions] = {};

    void AddCell(uint64_t count, const int32_t coordinate[kDimensions])
    {
        m_Count += count;
        for (int32_t d = 0; d < kDimensions; ++d) {
            m_Sum[d] += count * uint64_t(coordinate[d]);
            m_SumOfSquares += count * uint64_t(coordinate[d]) * uint64_t(coordinate[d]);
        }
    }
    // The other box must lie inside this one, or the unsigned subtractions wrap.
    CBoxSums Minus(const CBoxSums& other) const
    {
        CBoxSums result;
        result.m_Count = m_Count - other.m_Count;
        result.m_SumOfSquares = m_SumOfSquares - other.m_SumOfSquares;
        for (int32_t d = 0; d < kDimensions; ++d)
            result.m_Sum[d] = m_Sum[d] - other.m_Sum[d];
        return result;
    }
    // The box's squared error, truncated and taken as an unsigned 32-bit value; an
    // empty box has none.
    uint32_t Error() const
    {
        if (m_Count == 0)
            return 0;
        double squares = 0.0;
        for (uint64_t sum : m_Sum)
            squares += double(sum) * double(sum);
        // Sum of squares less the squared sums over the count. One pixel at (0, 0, 0) and one at
        // (2, 0, 0) give 4 - 4 / 2 = 2, which is each pixel's squared distance of 1 from the mean,
        // added up.
        const double error = double(m_SumOfSquares) - squares / double(m_Count);
        return uint32_t(int64_t(std::trunc(error)));
    }
};

// An inclusive range of cells per dimension with its moments. QuantizeHistogram takes boxes from
// calloc without running constructors, so the defaults of these fields have to stay all zero bits.
struct CColorBox
{
    uint32_t m_Key = 0;
    CBoxSums m_Sums;
    int32_t m_Lower[kDimensions] = {};
    int32_t m_Upper[kDimensions] = {};

    bool IsSingleCell() const
    {
        for (int32_t d = 0; d < kDimensions; ++d)
            if (m_Lower[d] != m_Upper[d])
                return false;
        return true;
    }
};

class CQuantizer
{
public:
    explicit CQuantizer(const uint32_t* histogram) : m_pHistogram(histogram) {}

    uint32_t CellCount(const int32_t c[kDimensions]) const
    {
        // Has to agree with HistogramCell: coordinate 0 is blue, 1 green, 2 red. Cell (1, 2, 3) is
        // at 4096 + 128 + 3 = 4227.
        return m_pHistogram[uint32_t(c[0]) * kHistogramSide * kHistogramSide + uint32_t(c[1]) * kHistogramSide +
                            uint32_t(c[2])];
    }

    // Calls visit(coordinates, count) for every non-empty cell of the box.
    template <typename F>
    void ForEachCell(const CColorBox& box, F visit) const
    {
        int32_t c[kDimensions];
        for (c[0] = box.m_Lower[0]; c[0] <= box.m_Upper[0]; ++c[0])
            for (c[1] = box.m_Lower[1]; c[1] <= box.m_Upper[1]; ++c[1])
                for (c[2] = box.m_Lower[2]; c[2] <= box.m_Upper[2]; ++c[2])
                    if (const uint32_t count = CellCount(c))
                        visit(c, count);
    }

    bool PlaneIsEmpty(const CColorBox& box, int32_t dimension, int32_t plane) const
    {
        CColorBox slab = box;
        slab.m_Lower[dimension] = slab.m_Upper[dimension] = plane;
        bool empty = true;
        ForEachCell(slab, [&](const int32_t*, uint32_t) { empty = false; });
        return empty;
    }

    // Shrinks the box to the tightest bounds that hold its non-empty cells.
    void Shrink(CColorBox& box) const
    {
        for (int32_t d = 0; d < kDimensions; ++d) {
            // Stops at one plane, so the bounds never cross, even in a box without pixels. Later
            // dimensions are tested within the bounds already tightened, which leaves fewer cells
            // to walk.
            while (box.m_Lower[d] < box.m_Upper[d] && PlaneIsEmpty(box, d, box.m_Lower[d]))
                ++box.m_Lower[d];
            while (box.m_Upper[d] > box.m_Lower[d] && PlaneIsEmpty(box, d, box.m_Upper[d]))
                --box.m_Upper[d];
        }
    }

    CBoxSums SumBox(const CColorBox& box) const
    {
        CBoxSums sums;
        ForEachCell(box, [&](const int32_t* c, uint32_t count) { sums.AddCell(count, c); });
        return sums;
    }

    // Splits the box at the cut of least total error into itself (the lower part) and
    // the upper part.
    void Split(CColorBox& box, CColorBox& upper) const
    {
        // The moments of each slab of the box, per dimension.
        CBoxSums slabs[kDimensions][kHistogramSide];
        // One walk over the cells fills the slabs of all three dimensions, so trying a cut below
        // costs one addition of a slab and not another walk.
        ForEachCell(box, [&](const int32_t* c, uint32_t count) {
            for (int32_t d = 0; d < kDimensions; ++d)
                slabs[d][c[d]].AddCell(count, c);
        });
        int32_t cut[kDimensions];
        uint64_t cost[kDimensions];
        for (int32_t d = 0; d < kDimensions; ++d) {
            // No cut along a dimension of one plane.
            cost[d] = UINT64_MAX;
            cut[d] = box.m_Lower[d];
            CBoxSums lower;
            // The cut plane belongs to the lower part, so the last plane is not tried: it would
            // leave the upper part empty.
            for (int32_t c = box.m_Lower[d]; c < box.m_Upper[d]; ++c) {
                const CBoxSums& slab = slabs[d][c];
                lower.m_Count += slab.m_Count;
                lower.m_SumOfSquares += slab.m_SumOfSquares;
                for (int32_t k = 0; k < kDimensions; ++k)
                    lower.m_Sum[k] += slab.m_Sum[k];
                const uint32_t total = lower.Error() + box.m_Sums.Minus(lower).Error();
                // A 32-bit total is below the starting cost, so the first cut tried is always
                // taken. On a tie the lowest plane stays.
                if (total < cost[d]) {
                    cost[d] = total;
                    cut[d] = c;
                }
            }
        }
        // Ties go to the lower dimension. A dimension of one plane keeps the maximum cost and
        // cannot win against one that can be cut.
        int32_t dimension = cost[1] < cost[0] ? 1 : 0;
        if (cost[2] < cost[dimension])
            dimension = 2;
        // Saved before the lower part's sums overwrite it, since the upper part is found by
        // subtraction from it.
        const CBoxSums parent = box.m_Sums;
        upper = box;
        box.m_Upper[dimension] = cut[dimension];
        upper.m_Lower[dimension] = cut[dimension] + 1;
        Shrink(box);
        Shrink(upper);
        box.m_Sums = SumBox(box);
        // Exact, because the moments are integers and the two parts share the parent's pixels
        // between them; it saves walking the upper box.
        upper.m_Sums = parent.Minus(box.m_Sums);
        box.m_Key = box.m_Sums.Error();
        upper.m_Key = upper.m_Sums.Error();
    }

private:
    const uint32_t* m_pHistogram;
};

// A max-heap of box indices on the boxes' keys, 1-based.
class CBoxHeap
{
public:
    CBoxHeap(int32_t* slots, const CColorBox* boxes) : m_pSlots(slots), m_pBoxes(boxes) {}

    int32_t GetSize() const { return m_Size; }
    int32_t Top() const { return m_pSlots[1]; }
    void ReplaceTop(int32_t box)
    {
        m_pSlots[1] = box;
        SiftDown(1);
    }
    void SiftTopDown() { SiftDown(1); }
    void Insert(int32_t box)
    {
        m_pSlots[++m_Size] = box;
        SiftUp(m_Size);
    }
    void RemoveTop()
    {
        // The last element moves to the root and sinks from there. With a single element it is
        // copied onto itself and the heap is empty. The heap must not be empty on entry.
        m_pSlots[1] = m_pSlots[m_Size--];
        if (m_Size > 0)
            SiftDown(1);
    }

private:
    uint32_t Key(int32_t slot) const { return m_pBoxes[m_pSlots[slot]].m_Key; }

    void SiftDown(int32_t slot)
    {
        // The element is held aside while larger children move up, and is written once at its
        // final slot. Keys 3, 9, 7 from the root down become 9, 3, 7.
        const int32_t element = m_pSlots[slot];
        const uint32_t key = m_pBoxes[element].m_Key;
        for (;;) {
            int32_t child = 2 * slot;
            if (child > m_Size)
                break;
            // The bound test covers a last parent with only one child.
            if (child + 1 <= m_Size && Key(child) < Key(child + 1))
                ++child;
            if (Key(child) <= key)
                break;
            m_pSlots[slot] = m_pSlots[child];
            slot = child;
        }
        m_pSlots[slot] = element;
    }
    void SiftUp(int32_t slot)
    {
        const int32_t element = m_pSlots[slot];
        const uint32_t key = m_pBoxes[element].m_Key;
        // Relies on the rest of the heap being in order already. An equal key stays below its
        // parent.
        while (slot > 1 && Key(slot / 2) < key) {
            m_pSlots[slot] = m_pSlots[slot / 2];
            slot /= 2;
        }
        m_pSlots[slot] = element;
    }

    int32_t* m_pSlots;
    const CColorBox* m_pBoxes;
    int32_t m_Size = 0;
};

} // namespace

void ClearHistogram(uint32_t* histogram) { std::memset(histogram, 0, kHistogramCells * sizeof(uint32_t)); }

bool AddFrameToHistogram(uint32_t* histogram, const CFrame& frame)
{
    if (!IsRawFrame(frame) || (frame.GetBitDepth() != 24 && frame.GetBitDepth() != 32))
        return false;
    // Pixel bytes lie blue, green, red, while HistogramCell takes red first. Counts are added to
    // what is there, so several frames can share one histogram until ClearHistogram is called.
    ForEachRawPixel(frame, [histogram](const uint8_t* pixel) { ++histogram[HistogramCell(pixel[2], pixel[1], pixel[0])]; });
    return true;
}

int32_t QuantizeHistogram(const uint32_t* histogram, int32_t colorCount, uint8_t* output, int32_t* made)
{
    if (made)
        *made = 0;
    if (colorCount <= 0)
        return 0;
    auto* boxes = static_cast<CColorBox*>(std::calloc(size_t(colorCount), sizeof(CColorBox)));
    // One slot more than the colours, for the heap's unused slot 0.
    auto* slots = static_cast<int32_t*>(std::calloc(size_t(colorCount) + 1, sizeof(int32_t)));
    if (!boxes || !slots) {
        // Either pointer may be null here, which free accepts.
        std::free(boxes);
        std::free(slots);
        return 1;
    }
    const CQuantizer quantizer(histogram);
    CColorBox& first = boxes[0];
    for (int32_t d = 0; d < kDimensions; ++d)
        first.m_Upper[d] = int32_t(kHistogramSide) - 1;
    first.m_Sums = quantizer.SumBox(first);
    int32_t boxCount = 0;
    CBoxHeap heap(slots, boxes);
    // An empty histogram leaves no box, so the loops below do nothing and the division by a count
    // is not reached.
    if (first.m_Sums.m_Count != 0) {
        quantizer.Shrink(first);
        // A placeholder: this box is alone in the heap, and Split replaces the key with a real
        // error.
        first.m_Key = 1;
        boxCount = 1;
        if (!first.IsSingleCell())
            heap.Insert(0);
    }
    while (boxCount < colorCount && heap.GetSize() > 0) {
        const int32_t top = heap.Top();
        // The loop condition keeps this index inside the box array.
        const int32_t upper = boxCount++;
        // Rewrites the key of the box at the top, so the heap is out of order until one of the
        // branches below has run.
        quantizer.Split(boxes[top], boxes[upper]);
        const bool lowerSplits = !boxes[top].IsSingleCell();
        const bool upperSplits = !boxes[upper].IsSingleCell();
        if (lowerSplits && upperSplits) {
            // The root has to sink first, because Insert compares keys along a path that must
            // already be in order.
            heap.SiftTopDown();
            heap.Insert(upper);
        } else if (upperSplits) {
            // The lower part is a single cell and cannot be cut again, so the upper part takes its
            // slot. A box that leaves the heap stays in the array and still yields a colour.
            heap.ReplaceTop(upper);
        } else if (lowerSplits) {
            heap.SiftTopDown();
        } else {
            heap.RemoveTop();
        }
    }
    for (int32_t i = 0; i < boxCount; ++i) {
        const CBoxSums& sums = boxes[i].m_Sums;
        // Four times the mean cell coordinate, rounded: the cell's channel value.
        for (int32_t d = 0; d < kDimensions; ++d)
            output[3 * i + d] = uint8_t((sums.m_Count / 2 + 4 * sums.m_Sum[d]) / sums.m_Count);
    }
    if (made)
        *made = boxCount;
    std::free(boxes);
    std::free(slots);
    return 0;
}
