/*
 * Runs both packing functions over all 256 x 256 x 256 channel triples and compares them with
 * fields rounded one at a time by Field. Literal examples fix the rounding limits and the place of
 * each channel, and the last two tests cover the way back, from 5-bit and 6-bit fields to bytes.
 */
#include "blit/PixelPacking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A channel rounded to its field: v x (2^bits - 1) / 255 would round differently, the
// packing adds half a step of the field and cuts, then holds at the top.
uint32_t Field(uint32_t value, uint32_t bits)
{
    const uint32_t shift = 8 - bits;
    // 130 in 6 bits is (130 + 2) >> 2 = 33. 255 in 5 bits is (255 + 4) >> 3 = 32, which min holds
    // at 31; without it the carry would run into the next field.
    return std::min((value + (1u << (shift - 1))) >> shift, (1u << bits) - 1);
}

TEST(PixelPacking, Rgb565IndexForEveryChannelValue)
{
    for (uint32_t r = 0; r < 256; ++r)
        for (uint32_t g = 0; g < 256; ++g)
            for (uint32_t b = 0; b < 256; ++b)
                ASSERT_EQ(Rgb565Index(r, g, b), (Field(r, 5) << 11) | (Field(g, 6) << 5) | Field(b, 5))
                    << r << "," << g << "," << b;
}

TEST(PixelPacking, Rgb555IndexForEveryChannelValue)
{
    for (uint32_t r = 0; r < 256; ++r)
        for (uint32_t g = 0; g < 256; ++g)
            for (uint32_t b = 0; b < 256; ++b)
                ASSERT_EQ(Rgb555Index(r, g, b), (Field(r, 5) << 10) | (Field(g, 5) << 5) | Field(b, 5))
                    << r << "," << g << "," << b;
}

TEST(PixelPacking, Examples)
{
    EXPECT_EQ(Rgb565Index(255, 255, 255), 0xffffu);
    EXPECT_EQ(Rgb565Index(0, 130, 0), 0x420u);
    EXPECT_EQ(Rgb565Index(3, 1, 3), 0u);
    EXPECT_EQ(Rgb565Index(252, 0, 0), 0xf800u);
    EXPECT_EQ(Rgb555Index(4, 4, 4), 0x0421u);
    EXPECT_EQ(Rgb555Index(255, 255, 255), 0x7fffu);
    // Values above a byte are held at the field's top.
    EXPECT_EQ(Rgb565Index(1000, 300, 0), 0xffe0u);
}

TEST(PixelPacking, ExpansionTables)
{
    const uint32_t start5[] = {0, 8, 16, 25, 33, 41, 49, 58};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(g_Expand5To8[i], start5[i]);
    for (uint32_t i = 0; i < 32; ++i) {
        const uint32_t rounded = uint32_t(std::lround(i * 255.0 / 31.0));
        // Entry 11 is the one exception to plain rounding: 11 x 255 / 31 is 90.48, yet the table
        // holds 91.
        EXPECT_EQ(g_Expand5To8[i], i == 11 ? 91u : rounded) << i;
    }
    EXPECT_EQ(g_Expand5To8[31], 255u);
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(g_Expand6To8[i], uint32_t(std::lround(i * 255.0 / 63.0))) << i;
    EXPECT_EQ(g_Expand6To8[1], 4u);
    EXPECT_EQ(g_Expand6To8[63], 255u);
}

TEST(PixelPacking, Expand565GivesBlueGreenRed)
{
    EXPECT_EQ(Expand565(0xffff), 0xffffffu);
    // Each field of 0x0821 is 1, which expands to 8 in five bits but to 4 in six.
    EXPECT_EQ(Expand565(0x0821), 0x080408u);
    // 0x5800 is red 11 alone, so the exceptional entry 91 must come through in bits 16 to 23.
    EXPECT_EQ((Expand565(0x5800) >> 16) & 255, 91u);
    EXPECT_EQ(Expand565(0x001f), 0x0000ffu);
    EXPECT_EQ(Expand565(0x07e0), 0x00ff00u);
    EXPECT_EQ(Expand565(0xf800), 0xff0000u);
}

} // namespace
