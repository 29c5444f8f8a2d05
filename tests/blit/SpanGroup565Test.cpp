/*
 * Checks blends of 565 spans that take their pixels in groups of four by one rounding form,
 * Blend565Mmx, and the zero to three left over singly by another, Blend565. The group form is
 * first compared across the full range of destination values and alphas. Expected spans are then
 * built pixel by pixel and compared as whole buffers, so a stray write beside the span fails too.
 * The remaining tests go through g_SpanTables with short spans of known result. Opacity routines
 * read the global g_CurrentAlphaMap, which has to point at the wanted map before the call.
 */
#include "blit/SpanGroup565.h"

#include "blit/OpacityTables.h"
#include "blit/PixelBlends.h"
#include "blit/SpanTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

class SpanGroup565Test : public ::testing::Test
{
protected:
    // The map pointer is global and outlives a test. MappedPixelAlphaDiffersBetweenGroupAndSingle
    // counts on the 255 map without setting it, so tests that switch maps must not leave theirs
    // behind.
    void TearDown() override { g_CurrentAlphaMap = g_OpacityAlphaMaps[255].data(); }
};

std::vector<uint8_t> Bytes(const std::vector<uint16_t>& pixels)
{
    std::vector<uint8_t> bytes(pixels.size() * 2);
    std::memcpy(bytes.data(), pixels.data(), bytes.size());
    return bytes;
}

// The index counts pixels, not bytes. Copying the two bytes out avoids reading a uint16_t through
// a byte pointer.
uint16_t PixelAt(const std::vector<uint8_t>& bytes, size_t i)
{
    uint16_t pixel;
    std::memcpy(&pixel, bytes.data() + 2 * i, 2);
    return pixel;
}

TEST_F(SpanGroup565Test, GroupsEqualBlend565MmxForEveryPixelValue)
{
    // Every destination value once per alpha, against a source that runs through every
    // value too (an odd multiplier permutes them), in one span that is all groups.
    std::vector<uint16_t> destination(65536), source(65536);
    // The products stay below 2^32, and the cast keeps them modulo 65536: v = 0 gives 17, v = 1
    // gives 40520 and v = 2 gives 81023 - 65536 = 15487.
    for (uint32_t v = 0; v < 65536; ++v) {
        destination[v] = uint16_t(v);
        source[v] = uint16_t(v * 40503u + 17u);
    }
    const std::vector<uint8_t> sourceBytes = Bytes(source);
    for (uint32_t a = 0; a < 256; ++a) {
        // The blend works in place, so each alpha needs a fresh row; otherwise it would blend onto
        // the result of the alpha before.
        std::vector<uint8_t> row = Bytes(destination);
        // 65536 is a multiple of four, so no pixel falls to the single form and one formula
        // describes the whole row.
        Group565BlendRow(row.data(), sourceBytes.data(), a, 65536);
        for (uint32_t v = 0; v < 65536; ++v)
            ASSERT_EQ(PixelAt(row, v), Blend565Mmx(destination[v], source[v], a)) << v << " at alpha " << a;
    }
}

// The reference of a group span: the first 4 x floor(n / 4) pixels by the group form
// with their group alpha, the rest singly with their single alpha.
template <typename GroupAlpha, typename SingleAlpha, typename SourceAt>
std::vector<uint8_t> ReferenceSpan(std::vector<uint8_t> destination, size_t offset, uint32_t n, SourceAt sourceAt,
                                   GroupAlpha groupAlpha, SingleAlpha singleAlpha)
{
    // The destination came in by value, so the caller's buffer stays as the starting point for the
    // routine under test. Bytes outside the n pixels are returned as they were.
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t d;
        std::memcpy(&d, destination.data() + offset + 2 * i, 2);
        // Clearing the low two bits of n gives the end of the groups: n = 7 blends pixels 0 to 3
        // by group and 4 to 6 singly, n = 3 has no group at all.
        const uint16_t result = uint16_t(i < (n & ~3u) ? Blend565Mmx(d, sourceAt(i), groupAlpha(i))
                                                      : Blend565(d, sourceAt(i), singleAlpha(i)));
        std::memcpy(destination.data() + offset + 2 * i, &result, 2);
    }
    return destination;
}

// Runs the eight routines against ReferenceSpan. The fixed seed makes a failing width and offset
// reproducible.
TEST_F(SpanGroup565Test, EveryRoutineSplitsItsSpanAtAnyWidthAndAddress)
{
    std::mt19937 random(5);
    g_CurrentAlphaMap = g_OpacityAlphaMaps[201].data();
    const uint32_t* map = g_CurrentAlphaMap;
    // Widths 0 to 70 cover each remainder of four with no group, one group and many, and include
    // the empty span, which must change nothing.
    for (uint32_t n = 0; n <= 70; ++n) {
        // Offsets 1 and 7 put the 16-bit pixels at odd addresses. The furthest span ends at 7 + 2
        // x 70 = 147 of the 176 bytes, which leaves a tail where an overrun shows.
        for (size_t offset : {1u, 2u, 7u}) {
            std::vector<uint8_t> destination(2 * 80 + 16), source(2 * 80 + 16), alpha(96);
            for (auto* bytes : {&destination, &source, &alpha})
                for (uint8_t& b : *bytes)
                    b = uint8_t(random());
            // All 32 bits are random, while the reference uses the low 16 of the colour and the
            // low 8 of the alpha argument. A routine that lets higher bits through fails.
            const uint32_t color = uint32_t(random());
            const uint32_t alphaArgument = uint32_t(random());
            const uint8_t* s = source.data() + offset;
            const uint8_t* a = alpha.data() + offset;
            // Puts the pixel together low byte first, because s may be an odd address.
            const auto copied = [&](uint32_t i) { return uint32_t(s[2 * i] | (s[2 * i + 1] << 8)); };
            const auto filled = [&](uint32_t) { return color & 0xffff; };
            const auto pixelAlpha = [&](uint32_t i) { return uint32_t(a[i]); };
            // Wraps one value as a function of the pixel index, the form ReferenceSpan expects for
            // its alphas.
            const auto constant = [](uint32_t value) { return [value](uint32_t) { return value; }; };
            const uint32_t argument = alphaArgument & 255;

            // One signature serves the eight routines, in the order destination, source, alphas,
            // colour, alpha argument, count. The lambdas capture nothing, which lets them convert
            // to plain function pointers.
            struct
            {
                const char* m_Name;
                std::vector<uint8_t> m_Expected;
                void (*m_Run)(uint8_t*, const uint8_t*, const uint8_t*, uint32_t, uint32_t, uint32_t);
            } cases[] = {
                {"copy alpha", ReferenceSpan(destination, offset, n, copied, pixelAlpha, pixelAlpha),
                 [](uint8_t* d, const uint8_t* s, const uint8_t* a, uint32_t, uint32_t, uint32_t n) {
                     Group565CopyAlpha(d, s, a, n);
                 }},
                {"fill alpha", ReferenceSpan(destination, offset, n, filled, constant(argument), constant(argument)),
                 [](uint8_t* d, const uint8_t*, const uint8_t*, uint32_t c, uint32_t al, uint32_t n) {
                     Group565FillAlpha(d, c, al, n);
                 }},
                {"copy opacity", ReferenceSpan(destination, offset, n, copied, constant(map[255]), constant(map[255])),
                 [](uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t, uint32_t, uint32_t n) {
                     Group565CopyOpacity(d, s, n);
                 }},
                {"fill opacity", ReferenceSpan(destination, offset, n, filled, constant(map[255]), constant(map[255])),
                 [](uint8_t* d, const uint8_t*, const uint8_t*, uint32_t c, uint32_t, uint32_t n) {
                     Group565FillOpacity(d, c, n);
                 }},
                {"copy mapped alpha",
                 ReferenceSpan(destination, offset, n, copied, [&](uint32_t i) { return (a[i] * map[255]) >> 8; },
                               [&](uint32_t i) { return map[a[i]]; }),
                 [](uint8_t* d, const uint8_t* s, const uint8_t* a, uint32_t, uint32_t, uint32_t n) {
                     // The one case whose two alphas differ: a grouped pixel scales its alpha by
                     // map[255] and shifts down by 8, a single one looks its alpha up in the map.
                     Group565CopyAlphaOpacity(d, s, a, n);
                 }},
                {"fill mapped alpha",
                 ReferenceSpan(destination, offset, n, filled, constant(map[argument]), constant(map[argument])),
                 [](uint8_t* d, const uint8_t*, const uint8_t*, uint32_t c, uint32_t al, uint32_t n) {
                     Group565FillAlphaOpacity(d, c, al, n);
                 }},
                {"row blend", ReferenceSpan(destination, offset, n, copied, constant(argument), constant(argument)),
                 [](uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t, uint32_t al, uint32_t n) {
                     // The row forms get an alpha already cut to 0..255, unlike Group565FillAlpha
                     // above, which is handed the raw argument.
                     Group565BlendRow(d, s, al & 255, n);
                 }},
                {"row fill", ReferenceSpan(destination, offset, n, filled, constant(argument), constant(argument)),
                 [](uint8_t* d, const uint8_t*, const uint8_t*, uint32_t c, uint32_t al, uint32_t n) {
                     Group565FillRow(d, c, al & 255, n);
                 }},
            };
            for (auto& c : cases) {
                // Each routine starts from the same untouched bytes the reference started from.
                std::vector<uint8_t> actual = destination;
                c.m_Run(actual.data() + offset, s, a, color, alphaArgument, n);
                ASSERT_EQ(actual, c.m_Expected) << c.m_Name << ", " << n << " pixels at offset " << offset;
            }
        }
    }
}

// Below four pixels there is no group, so a group table has to give exactly what its single-pixel
// counterpart gives.
TEST_F(SpanGroup565Test, ShortSpansEqualTheScalarTwins)
{
    g_CurrentAlphaMap = g_OpacityAlphaMaps[90].data();
    std::mt19937 random(77);
    for (uint32_t table = kSpanGroupAlpha565; table <= kSpanGroupAlphaOpacityFill565; ++table) {
        // The two families list their tables in the same order, so one fixed distance leads from a
        // group table to its twin.
        const uint32_t twin = table - (kSpanGroupAlpha565 - kSpanAlpha565);
        for (uint32_t n = 1; n <= 3; ++n) {
            std::vector<uint8_t> destination(8), source(8), alpha(4);
            for (auto* bytes : {&destination, &source, &alpha})
                for (uint8_t& b : *bytes)
                    b = uint8_t(random());
            // Both runs need identical starting bytes, since the blends read the destination.
            std::vector<uint8_t> group = destination, scalar = destination;
            const uint32_t color = uint32_t(random()), alphaArgument = uint32_t(random());
            for (auto [which, bytes] : {std::pair{table, &group}, std::pair{twin, &scalar}}) {
                const CSpanRoutine& routine = g_SpanTables[which][n];
                // The position within the family decides which function pointer is valid and holds
                // for the twin as well: 0 and 4 take an alpha per pixel, 1 and 5 a colour with an
                // alpha, 2 a source, 3 a colour.
                switch ((table - kSpanGroupAlpha565) % 6) {
                case 0:
                case 4:
                    routine.m_pCopyAlpha(bytes->data(), source.data(), alpha.data(), n);
                    break;
                case 1:
                case 5:
                    routine.m_pFillAlpha(bytes->data(), color, alphaArgument, n);
                    break;
                case 2:
                    routine.m_pCopy(bytes->data(), source.data(), n);
                    break;
                case 3:
                    routine.m_pFill(bytes->data(), color, n);
                    break;
                }
            }
            EXPECT_EQ(group, scalar) << "table " << table << ", " << n << " pixels";
        }
    }
}

TEST_F(SpanGroup565Test, APacketOfFiveBlendsFourByGroupAndOneSingly)
{
    const std::vector<uint16_t> white(5, 0xffff);
    const std::vector<uint8_t> opaque(5, 255);
    std::vector<uint16_t> black(5, 0);
    g_SpanTables[kSpanGroupAlpha565][5].m_pCopyAlpha(reinterpret_cast<uint8_t*>(black.data()),
                                                     reinterpret_cast<const uint8_t*>(white.data()), opaque.data(), 5);
    // At alpha 255 the group form reaches full white, while the single form stops one step short
    // in each channel: 0xf7de is red 30, green 62, blue 30.
    EXPECT_EQ(black, (std::vector<uint16_t>{0xffff, 0xffff, 0xffff, 0xffff, 0xf7de}));
}

// Four pixels make one group, so this pins the group form alone. Alphas 4 to 7 are the first to
// reach green, whose alpha has six bits (4 >> 2 = 1), while the five-bit alpha of red and blue is
// still 0. 0x0020 is a single step of green.
TEST_F(SpanGroup565Test, LowAlphasLeaveChannelsUnchanged)
{
    for (uint32_t a = 0; a < 8; ++a) {
        std::vector<uint16_t> pixels(4, 0x0000);
        g_SpanTables[kSpanGroupAlphaFill565][4].m_pFillAlpha(reinterpret_cast<uint8_t*>(pixels.data()), 0xffff, a, 4);
        for (uint16_t pixel : pixels)
            EXPECT_EQ(pixel, a < 4 ? 0x0000 : 0x0020) << a;
    }
}

TEST_F(SpanGroup565Test, ZeroOpacityLeavesTheDestination)
{
    g_CurrentAlphaMap = g_OpacityAlphaMaps[0].data();
    std::vector<uint16_t> pixels(63, 0x1234);
    const std::vector<uint16_t> white(63, 0xffff);
    // The widths give only singles (3), only a group (4), and both (16 + 1 and 60 + 3). The pixels
    // are not reset in between, so a change at one width would normally still show in the final
    // comparison.
    for (uint32_t n : {3u, 4u, 17u, 63u}) {
        g_SpanTables[kSpanGroupOpacity565][n].m_pCopy(reinterpret_cast<uint8_t*>(pixels.data()),
                                                      reinterpret_cast<const uint8_t*>(white.data()), n);
        g_SpanTables[kSpanGroupOpacityFill565][n].m_pFill(reinterpret_cast<uint8_t*>(pixels.data()), 0xffff, n);
    }
    EXPECT_EQ(pixels, std::vector<uint16_t>(63, 0x1234));
}

TEST_F(SpanGroup565Test, MappedPixelAlphaDiffersBetweenGroupAndSingle)
{
    // With the identity map a grouped pixel of alpha 128 blends with 128 x 255 / 256 =
    // 127 (a5 15, a6 31), a single one with 128 (a5 16, a6 32).
    std::vector<uint16_t> pixels(5, 0x0000);
    const std::vector<uint16_t> white(5, 0xffff);
    const std::vector<uint8_t> half(5, 128);
    g_SpanTables[kSpanGroupAlphaOpacity565][5].m_pCopyAlpha(reinterpret_cast<uint8_t*>(pixels.data()),
                                                            reinterpret_cast<const uint8_t*>(white.data()), half.data(), 5);
    // Pixels 0 and 3 are the first and last of the group, pixel 4 is the one left over.
    EXPECT_EQ(pixels[0], Blend565Mmx(0, 0xffff, 127));
    EXPECT_EQ(pixels[3], Blend565Mmx(0, 0xffff, 127));
    EXPECT_EQ(pixels[4], Blend565(0, 0xffff, 128));
    // Shows that the two alphas really give different pixels; if they did not, the checks above
    // could not tell which one was used.
    EXPECT_NE(Blend565Mmx(0, 0xffff, 127), Blend565Mmx(0, 0xffff, 128));
}

// The longest span tested through the tables here: 63 & ~3 = 60 pixels reach full white, and the
// last three keep the 0xf7de of the single form.
TEST_F(SpanGroup565Test, AFillOfSixtyThreeDoesSixtyByGroupAndThreeSingly)
{
    std::vector<uint16_t> pixels(63, 0x0000);
    g_SpanTables[kSpanGroupAlphaFill565][63].m_pFillAlpha(reinterpret_cast<uint8_t*>(pixels.data()), 0xffff, 255, 63);
    for (size_t i = 0; i < 63; ++i)
        EXPECT_EQ(pixels[i], i < 60 ? 0xffff : 0xf7de) << i;
}

} // namespace
