/*
 * Checks the reduction of a colour histogram to a small set of entries, and the palette built from
 * one. The tests put counts into cells found by HistogramCell from red, green and blue, then read
 * back three bytes per entry in the order blue, green, red. A cell spans four values of each
 * channel, so colours come back as multiples of four unless several cells are averaged.
 */
#include "graphics/images/ColorQuantizer.h"

#include "graphics/frames/ColorTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ColorQuantizer : public ::testing::Test
{
protected:
    ColorQuantizer() : m_Histogram(kHistogramCells, 0) {}

    std::vector<uint8_t> Quantize(int32_t colors, int32_t& made)
    {
        // Sized for the colours asked for, then cut to the number made, so the tests see only the
        // entries reported.
        std::vector<uint8_t> out(size_t(colors) * 3, 0xEE);
        EXPECT_EQ(QuantizeHistogram(m_Histogram.data(), colors, out.data(), &made), 0);
        out.resize(size_t(made) * 3);
        return out;
    }

    std::vector<uint32_t> m_Histogram;
};

TEST_F(ColorQuantizer, ASingleCellGivesOneEntry)
{
    // The cell's coordinates are 10, 20 and 30, which times four give the colour back exactly.
    m_Histogram[HistogramCell(40, 80, 120)] = 7;
    int32_t made = 0;
    // Blue, green, red: four times the cell's coordinates.
    EXPECT_EQ(Quantize(16, made), (std::vector<uint8_t>{120, 80, 40}));
    EXPECT_EQ(made, 1);
}

TEST_F(ColorQuantizer, StopsWhenEveryBoxIsOneCell)
{
    m_Histogram[HistogramCell(0, 0, 0)] = 1;
    m_Histogram[HistogramCell(252, 0, 0)] = 1;
    m_Histogram[HistogramCell(0, 0, 252)] = 1;
    int32_t made = 0;
    const std::vector<uint8_t> entries = Quantize(10, made);
    EXPECT_EQ(made, 3);
    // Each entry as 0xBBGGRR.
    std::vector<uint32_t> colors;
    for (int32_t i = 0; i < made; ++i)
        colors.push_back(uint32_t(entries[3 * i]) << 16 | uint32_t(entries[3 * i + 1]) << 8 | entries[3 * i + 2]);
    // Sorted because the test does not depend on the order of the entries.
    std::sort(colors.begin(), colors.end());
    EXPECT_EQ(colors, (std::vector<uint32_t>{0x000000, 0x0000FC, 0xFC0000}));
}

TEST_F(ColorQuantizer, SplitsWhereTheErrorDropsMost)
{
    // Two tight clusters, far apart in green: two colours give their means.
    for (uint32_t d = 0; d < 2; ++d) {
        // Greens 20 and 24 average to 22, and 220 and 224 to 222. One box over all four cells
        // would give (20 * 22 + 60 * 222) / 80 = 172.
        m_Histogram[HistogramCell(100, 20 + 4 * d, 100)] = 10;
        m_Histogram[HistogramCell(100, 220 + 4 * d, 100)] = 30;
    }
    int32_t made = 0;
    const std::vector<uint8_t> entries = Quantize(2, made);
    ASSERT_EQ(made, 2);
    const uint8_t greens[2] = {entries[1], entries[4]};
    EXPECT_EQ(std::min(greens[0], greens[1]), 22);
    EXPECT_EQ(std::max(greens[0], greens[1]), 222);
    EXPECT_EQ(entries[0], 100);
    EXPECT_EQ(entries[2], 100);
}

TEST_F(ColorQuantizer, CountsOfWholeImagesDoNotOverflowTheMeans)
{
    // Sums beyond 32 bits: each cell counted nearly 2^32 times.
    m_Histogram[HistogramCell(252, 252, 252)] = 0xFFFFFFF0u;
    m_Histogram[HistogramCell(248, 252, 252)] = 0xFFFFFFF0u;
    int32_t made = 0;
    const std::vector<uint8_t> entries = Quantize(1, made);
    ASSERT_EQ(made, 1);
    EXPECT_EQ(entries[0], 252);
    EXPECT_EQ(entries[1], 252);
    // Equal counts of red 248 and 252 give 250, which lies between two cells, so the mean must not
    // be rounded to a cell first.
    EXPECT_EQ(entries[2], 250);
}

TEST_F(ColorQuantizer, AnEmptyHistogramGivesNoEntries)
{
    // Starts at -1 to show that the call writes the 0 itself.
    int32_t made = -1;
    EXPECT_TRUE(Quantize(5, made).empty());
    EXPECT_EQ(made, 0);
}

TEST_F(ColorQuantizer, PalettesFromHistogramsKeepBlackAndWhiteAtTheEnds)
{
    m_Histogram[HistogramCell(12, 34, 56)] = 3;
    CColorTable palette;
    palette.BuildPaletteFromHistogram(m_Histogram.data(), 1, 254);
    EXPECT_EQ(palette.GetKind(), CColorTable::kKindPalette);
    uint8_t r, g, b;
    palette.GetPaletteEntry(1, r, g, b);
    // Green 34 falls into cell 8 and comes back as 32; 12 and 56 are multiples of four and stay.
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{12, 32, 56}));
    palette.GetPaletteEntry(0, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    // An entry beyond the single colour made is black.
    palette.GetPaletteEntry(200, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    palette.GetPaletteEntry(255, r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);
}

} // namespace
