/*
 * Compares the 16-bit and 24-bit blend functions with separately written closed forms, on every
 * channel pair at every alpha. ForEveryChannelPair hands each check the packed pixels together
 * with their loose channels; the check works out the expected channels with FloorStep or
 * NearestMean, joins them with Pack and compares. Short tables of literal results then pin down
 * single cases, so a mistake shared by a blend and its closed form would still show.
 */
#include "blit/PixelBlends.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Nothing is masked here, so red and blue must lie in 0..31 and green in 0..63; a larger or
// negative channel would spill into its neighbours.
uint32_t Pack(int32_t r, int32_t g, int32_t b) { return uint32_t((r << 11) | (g << 5) | b); }

// The scalar blend's closed form: d + floor((s - d) x w / 2^bits) per channel.
int32_t FloorStep(int32_t d, int32_t s, int32_t w, int32_t bits)
{
    // floor is needed because integer division cuts towards zero: for d = 31, s = 0, w = 1 and 5
    // bits, -31/32 must become -1 and give 30, not 31.
    return d + int32_t(std::floor(double(s - d) * w / double(1 << bits)));
}

// The group form's closed form: the weighted mean, rounded to the nearest integer.
int32_t NearestMean(int32_t d, int32_t s, int32_t w, int32_t total)
{
    const int32_t numerator = s * w + d * (total - w);
    // A tie would leave "nearest" undefined. With the odd totals 31 and 63 it cannot occur, as the
    // left side is even.
    if ((2 * numerator) % (2 * total) == total)
        ADD_FAILURE() << "a mean ending in one half";
    // Adding half the divisor before dividing rounds to nearest: s = 10, d = 0, w = 18 of 31 is
    // 180/31 = 5.8, and (360 + 31) / 62 gives 6.
    return (2 * numerator + total) / (2 * total);
}

// Every pair of red (and blue) values and every pair of green values, at every alpha:
// pixel i pairs green values i % 64 and i / 64, red and blue values from i % 1024.
template <typename Check>
void ForEveryChannelPair(Check check)
{
    for (uint32_t a = 0; a < 256; ++a) {
        for (int32_t i = 0; i < 4096; ++i) {
            const int32_t gd = i % 64, gs = i / 64;
            const int32_t rd = (i % 1024) / 32, rs = i % 32;
            // Blue takes the red pair swapped, so a blend that mixed up the two channels would
            // fail.
            const int32_t bd = rs, bs = rd;
            check(a, Pack(rd, gd, bd), Pack(rs, gs, bs), rd, rs, gd, gs, bd, bs);
        }
    }
}

TEST(Blend565, EqualsItsClosedFormForAllChannelPairsAndAlphas)
{
    ForEveryChannelPair([](uint32_t a, uint32_t d, uint32_t s, int32_t rd, int32_t rs, int32_t gd, int32_t gs,
                           int32_t bd, int32_t bs) {
        // The weights end at 63/64 and 31/32, so alpha 255 stops short of the source: 0 towards 31
        // gives 31 x 31 / 32, floored to 30.
        const int32_t a6 = int32_t(a >> 2), a5 = a6 >> 1;
        const uint32_t expected =
            Pack(FloorStep(rd, rs, a5, 5), FloorStep(gd, gs, a6, 6), FloorStep(bd, bs, a5, 5));
        ASSERT_EQ(Blend565(d, s, a), expected) << a << " " << d << " " << s;
        // Only the low byte of the alpha counts.
        ASSERT_EQ(Blend565(d, s, a | 0x1200), expected);
    });
}

TEST(Blend565Mmx, EqualsTheRoundedMeanForAllChannelPairsAndAlphas)
{
    ForEveryChannelPair([](uint32_t a, uint32_t d, uint32_t s, int32_t rd, int32_t rs, int32_t gd, int32_t gs,
                           int32_t bd, int32_t bs) {
        // Here the divisors are 31 and 63, the largest weights themselves, so alpha 255 reaches
        // the source exactly.
        const int32_t a6 = int32_t(a >> 2), a5 = int32_t(a >> 3);
        const uint32_t expected =
            Pack(NearestMean(rd, rs, a5, 31), NearestMean(gd, gs, a6, 63), NearestMean(bd, bs, a5, 31));
        ASSERT_EQ(Blend565Mmx(d, s, a), expected) << a << " " << d << " " << s;
    });
}

TEST(Blend565Mmx, DiffersFromTheScalarFormByMinusOneToTwo)
{
    ForEveryChannelPair([](uint32_t a, uint32_t d, uint32_t s, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t) {
        const uint32_t group = Blend565Mmx(d, s, a), scalar = Blend565(d, s, a);
        for (const uint32_t shift : {11u, 5u, 0u}) {
            const uint32_t mask = shift == 5 ? 63 : 31;
            const int32_t difference = int32_t((group >> shift) & mask) - int32_t((scalar >> shift) & mask);
            ASSERT_GE(difference, -1);
            ASSERT_LE(difference, 2);
        }
        // Below 8 the five-bit weight is 0, so red and blue stay, while green can already move
        // from alpha 4 on.
        if (a < 8) {
            ASSERT_EQ(group & 0xf81f, d & 0xf81f);
            ASSERT_EQ(scalar & 0xf81f, d & 0xf81f);
        }
        if (a < 4) {
            ASSERT_EQ(group, d);
            ASSERT_EQ(scalar, d);
        }
    });
}

struct CBlendExample
{
    uint32_t m_D, m_S, m_A, m_Group, m_Scalar;
};

TEST(Blend565, Examples)
{
    // White over black at 128 has weights 16 and 32: the group form gives 16, 32, 16 (0x8410), the
    // scalar form floors 15.5 and 31.5 to 15, 31, 15 (0x7bef).
    const CBlendExample examples[] = {
        {0x0000, 0xffff, 255, 0xffff, 0xf7de}, {0x0000, 0xffff, 250, 0xffdf, 0xf7be},
        {0x0000, 0xffff, 128, 0x8410, 0x7bef}, {0xffff, 0x0000, 128, 0x7bef, 0x7bef},
        {0x0000, 0xffff, 8, 0x0841, 0x0020},   {0x0000, 0xffff, 4, 0x0020, 0x0000},
        {0x0000, 0xf800, 200, 0xc800, 0xc000}, {0x8410, 0xffff, 64, 0xa514, 0x9cf3},
        // A darker source rounds down: one step further for a negative difference.
        {0xffff, 0x0000, 8, 0xf7be, 0xf7be},
    };
    for (const CBlendExample& e : examples) {
        EXPECT_EQ(Blend565Mmx(e.m_D, e.m_S, e.m_A), e.m_Group) << std::hex << e.m_D << " " << e.m_S << " " << e.m_A;
        EXPECT_EQ(Blend565(e.m_D, e.m_S, e.m_A), e.m_Scalar) << std::hex << e.m_D << " " << e.m_S << " " << e.m_A;
    }
}

TEST(Blend24, EqualsItsClosedFormForAllInputs)
{
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t d = 0; d < 256; ++d)
            for (uint32_t s = 0; s < 256; ++s) {
                // Unlike the 16-bit scalar blend, this one cuts towards zero: 255 towards 0 at
                // alpha 1 is -255/256, which becomes 0 and leaves 255.
                const int32_t step = int32_t(std::trunc(double((int32_t(s) - int32_t(d)) * int32_t(a)) / 256.0));
                ASSERT_EQ(Blend24Channel(d, s, a), uint32_t(int32_t(d) + step)) << d << " " << s << " " << a;
            }
}

TEST(Blend24, Examples)
{
    EXPECT_EQ(Blend24Channel(0, 255, 255), 254u);
    EXPECT_EQ(Blend24Channel(255, 0, 255), 1u);
    EXPECT_EQ(Blend24Channel(255, 0, 1), 255u);
    EXPECT_EQ(Blend24Channel(255, 0, 2), 254u);
    // Channel by channel, blue in the low byte.
    EXPECT_EQ(Blend24(0x00ff00, 0xff00ff, 128), 0x7f807fu);
}

} // namespace
