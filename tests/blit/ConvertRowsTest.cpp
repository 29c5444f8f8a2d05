/*
 * Checks the row converters and the byte copy against per-pixel formulas. Two tests push all 65536
 * values of a 16-bit pixel through one long row. The others run short rows, or rows of many
 * lengths, at shifted start addresses and look at the bytes around them. Destinations in those are
 * prefilled with 0x5a, so a write before or after the row shows up as a changed byte. The random
 * sources use fixed seeds and repeat from run to run.
 */
#include "blit/ConvertRows.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(ConvertRows, Expand565RowGivesTheExpansionTablesForEveryPixelValue)
{
    // All 65536 values in one row, from an odd address into an odd address.
    std::vector<uint8_t> source(2 * 65536 + 1), destination(4 * 65536 + 3);
    // The vectors are one and three bytes longer than the pixels need, which makes room for the
    // shifted starts.
    for (uint32_t v = 0; v < 65536; ++v)
        P16::Store(source.data() + 1 + 2 * v, v);
    Expand565RowTo32(destination.data() + 3, source.data() + 1, 65536);
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(P32::Load(destination.data() + 3 + 4 * v), Expand565(v) | 0xff000000u) << v;
    std::vector<uint8_t> narrow(3 * 65536 + 3);
    Expand565RowTo24(narrow.data() + 1, source.data() + 1, 65536);
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(P24::Load(narrow.data() + 1 + 3 * v), Expand565(v)) << v;
}

// Widths 0 to 33 at every start offset change exactly the row's pixels.
template <typename Row>
void CheckWidths(Row row, uint32_t sourceBytes, uint32_t (*expected)(uint32_t), uint32_t destinationBytes = 4)
{
    // The largest case, width 33 at offset 3, reads 102 source bytes of 120 with three-byte pixels
    // and touches 135 destination bytes of 168, so both buffers leave room behind the row.
    std::mt19937 random(3);
    for (uint32_t width = 0; width <= 33; ++width) {
        for (uint32_t offset = 0; offset < 4; ++offset) {
            std::vector<uint8_t> source(sourceBytes * 40), destination(4 * 40 + 8, 0x5a);
            for (uint8_t& b : source)
                b = uint8_t(random());
            row(destination.data() + offset, source.data() + offset, width);
            for (uint32_t i = 0; i < width; ++i) {
                const uint32_t s = LoadPixelOf(source.data() + offset + sourceBytes * i, int32_t(sourceBytes));
                ASSERT_EQ(LoadPixelOf(destination.data() + offset + destinationBytes * i, int32_t(destinationBytes)),
                          expected(s))
                    << width << " " << i;
            }
            for (uint32_t i = 0; i < destination.size(); ++i) {
                // Width 0 makes every byte an outside byte, so such a call must write nothing.
                const bool outside = i < offset || i >= offset + destinationBytes * width;
                ASSERT_TRUE(!outside || destination[i] == 0x5a) << width << " byte " << i;
            }
        }
    }
}

// A map that tells the pixel values apart in its low bits.
uint32_t TestIndex(uint32_t pixel) { return (pixel * 7 + (pixel >> 8)) & 0xff; }

const std::vector<uint8_t>& TestMap()
{
    // Built once and kept for the whole run, so data() stays valid for the callers. The shifted
    // term makes the upper byte count: pixel 1 gives 7 and pixel 257 gives 8, where the product
    // alone would give 7 for both.
    static const std::vector<uint8_t> s_Map = [] {
        std::vector<uint8_t> map(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            map[v] = uint8_t(TestIndex(v));
        return map;
    }();
    return s_Map;
}

TEST(ConvertRows, Map565RowGivesEveryPixelValuesEntry)
{
    std::vector<uint8_t> source(2 * 65536 + 1), destination(65536 + 3, 0x5a);
    for (uint32_t v = 0; v < 65536; ++v)
        P16::Store(source.data() + 1 + 2 * v, v);
    Map565RowTo8(destination.data() + 3, source.data() + 1, 65536, TestMap().data());
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(destination[3 + v], TestIndex(v)) << v;
    // The buffer still holds the indexes of the first pass, so the zeros have to be written, not
    // merely left there.
    Map565RowTo8(destination.data() + 3, source.data() + 1, 65536, nullptr);
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(destination[3 + v], 0) << "without a map every index is 0";
}

TEST(ConvertRows, EveryWidthAndAlignmentChangesOnlyItsPixels)
{
    // The lambda supplies the map argument, so this converter fits the three-argument call in
    // CheckWidths. Its destination pixels are one byte wide, hence the final 1.
    CheckWidths([](uint8_t* d, const uint8_t* s, uint32_t count) { Map565RowTo8(d, s, count, TestMap().data()); },
                2, &TestIndex, 1);
    CheckWidths(&Expand565RowTo32, 2, [](uint32_t s) { return Expand565(s) | 0xff000000u; });
    CheckWidths(&Opaque24RowTo32, 3, [](uint32_t s) { return s | 0xff000000u; });
    CheckWidths(&Expand565RowTo24, 2, [](uint32_t s) { return Expand565(s); }, 3);
}

TEST(ConvertRows, CopyRowBytesCopiesEveryLengthExactly)
{
    // Each length on each side of the inline moves, the 16-byte loop and the library's
    // long copy, from and to each alignment; nothing around the row is written.
    std::vector<size_t> lengths;
    for (size_t bytes = 0; bytes <= 300; ++bytes)
        lengths.push_back(bytes);
    for (size_t bytes : {2047, 2048, 2049, 2063, 65535, 65536, 65537})
        lengths.push_back(bytes);
    std::mt19937 random(5);
    for (const size_t bytes : lengths) {
        for (size_t offset = 0; offset < 4; ++offset) {
            std::vector<uint8_t> source(bytes + 8), destination(bytes + 8, 0x5a);
            for (uint8_t& b : source)
                b = uint8_t(random());
            // The source start moves against the destination start: offsets 0, 1, 2 and 3 read
            // from 3, 2, 1 and 0.
            CopyRowBytes(destination.data() + offset, source.data() + 3 - offset, bytes);
            for (size_t i = 0; i < destination.size(); ++i) {
                const bool inside = i >= offset && i < offset + bytes;
                // i - offset is the position in the row and 3 - offset the row's start in the
                // source. With offset 1, destination byte 5 is row byte 4 and comes from source
                // byte 6.
                ASSERT_EQ(destination[i], inside ? source[i - offset + 3 - offset] : 0x5a)
                    << bytes << " bytes at " << offset << ", byte " << i;
            }
        }
    }
}

} // namespace
