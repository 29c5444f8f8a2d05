/*
 * Checks the tables of span routines, where entry n handles a span of n pixels, against per-pixel
 * formulas. Each row of kCases ties a table to its call shape, its pixel sizes and a formula;
 * CSpanRun supplies random buffers with guard bytes, works out the expected bytes and makes the
 * call. The expected bytes must be taken before the call, because both start from the same
 * destination buffer. The formulas and the routines read the same global alpha map and blend
 * tables, so the fixture sets these up first. Smaller tests then pin exact bytes and the behaviour
 * without blend tables.
 */
#include "blit/SpanTables.h"

#include "blit/OpacityTables.h"
#include "blit/PaletteTables.h"
#include "blit/PixelBlends.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
#include "tests/graphics/PaletteFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Selects which function pointer of a CSpanRoutine is called and so which inputs it gets. Calling
// through the pointer of another shape would pass the wrong arguments.
enum class EShape
{
    // Reads one source pixel for each destination pixel.
    Copy,
    // Repeats one colour and has no source buffer.
    Fill,
    // Like Copy, with one alpha byte per pixel from a separate buffer.
    CopyAlpha,
    // Like Fill, with one alpha argument for the whole span.
    FillAlpha,
};

// The new destination pixel i of a span of n from the old pixel d, the source pixel s
// (the colour's pixel for fills) and the alpha a (the alpha byte, or the alpha
// argument's low byte).
using ExpectedPixel = uint32_t (*)(uint32_t d, uint32_t s, uint32_t a, uint32_t i, uint32_t n);

struct CSpanCase
{
    const char* m_Name;
    // A reference, so the checks see the real table entries, including whether two of them hold
    // the same pointer.
    const CSpanTable& m_Table;
    EShape m_Shape;
    // For fills this is how many low bytes of the colour count: 1 for a palette index, 2 for a 565
    // pixel.
    uint32_t m_SourceBytes;
    uint32_t m_DestinationBytes;
    // The result may carry more bits than the destination pixel has; StorePixel drops those above
    // m_DestinationBytes.
    ExpectedPixel m_Expected;
    // One routine that reads the count in every entry, rather than entries specialised
    // for 1 to 16 and a loop routine from 17 on.
    bool m_OneRoutine;
};

// Reads the pointer at the time of the call. kCases is built before the fixture selects its map,
// so a stored pointer would be out of date.
const uint32_t* Map() { return g_CurrentAlphaMap; }
// Looked up at each use for the same reason: the blend data exists only once the suite has set a
// display palette.
const uint8_t* TableA() { return g_BlendTableA.GetDataOfKind(CColorTable::kKindBlend); }
const uint8_t* TableB() { return g_BlendTableB.GetDataOfKind(CColorTable::kKindBlend); }
// Yields 1 for pixels in whole groups of four and 0 for the rest: with n = 6, pixels 0 to 3 are
// grouped, 4 and 5 are not.
uint32_t Grouped(uint32_t i, uint32_t n) { return i < (n & ~3u); }

// A new table needs a row here to be covered by the two tests that loop over the cases. In the
// 8-bit blends the pixel named first picks the row of 256: d = 2 and s = 3 read entry 515
// destination first, but 770 source first. The conversions to 24 bits ignore the alpha, those of
// the alpha layer to 32 bits put it in the top byte, and the plain ones set that byte to 255.
const CSpanCase kCases[] = {
    {"copy 8", g_SpanTables[kSpanCopy8], EShape::Copy, 1, 1, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return s; }, false},
    {"fill 8", g_SpanTables[kSpanFill8], EShape::Fill, 1, 1, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return s; }, false},
    {"A, destination first", g_SpanTables[kSpanBlendADestFirst8], EShape::Copy, 1, 1, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) -> uint32_t { return TableA()[d * 256 + s]; }, false},
    {"A, destination first, fill", g_SpanTables[kSpanBlendADestFirstFill8], EShape::Fill, 1, 1, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) -> uint32_t { return TableA()[d * 256 + s]; }, false},
    {"B, destination first", g_SpanTables[kSpanBlendBDestFirst8], EShape::Copy, 1, 1, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) -> uint32_t { return TableB()[d * 256 + s]; }, false},
    {"B, destination first, fill", g_SpanTables[kSpanBlendBDestFirstFill8], EShape::Fill, 1, 1, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) -> uint32_t { return TableB()[d * 256 + s]; }, false},
    {"B, source first", g_SpanTables[kSpanBlendBSourceFirst8], EShape::Copy, 1, 1, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) -> uint32_t { return TableB()[s * 256 + d]; }, false},
    {"B, source first, fill", g_SpanTables[kSpanBlendBSourceFirstFill8], EShape::Fill, 1, 1, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) -> uint32_t { return TableB()[s * 256 + d]; }, false},
    {"A, source first", g_SpanTables[kSpanBlendASourceFirst8], EShape::Copy, 1, 1, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) -> uint32_t { return TableA()[s * 256 + d]; }, false},
    {"A, source first, fill", g_SpanTables[kSpanBlendASourceFirstFill8], EShape::Fill, 1, 1, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) -> uint32_t { return TableA()[s * 256 + d]; }, false},
    {"copy 16", g_SpanTables[kSpanCopy16], EShape::Copy, 2, 2, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return s; }, false},
    {"fill 16", g_SpanTables[kSpanFill16], EShape::Fill, 2, 2, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return s; }, false},
    {"565 by pixel alpha", g_SpanTables[kSpanAlpha565], EShape::CopyAlpha, 2, 2, [](uint32_t d, uint32_t s, uint32_t a, uint32_t, uint32_t) { return Blend565(d, s, a); }, false},
    {"565 fill by alpha", g_SpanTables[kSpanAlphaFill565], EShape::FillAlpha, 2, 2, [](uint32_t d, uint32_t s, uint32_t a, uint32_t, uint32_t) { return Blend565(d, s, a); }, false},
    {"565 by opacity", g_SpanTables[kSpanOpacity565], EShape::Copy, 2, 2, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) { return Blend565(d, s, Map()[255]); }, false},
    {"565 fill by opacity", g_SpanTables[kSpanOpacityFill565], EShape::Fill, 2, 2, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) { return Blend565(d, s, Map()[255]); }, false},
    {"565 by mapped pixel alpha", g_SpanTables[kSpanAlphaOpacity565], EShape::CopyAlpha, 2, 2, [](uint32_t d, uint32_t s, uint32_t a, uint32_t, uint32_t) { return Blend565(d, s, Map()[a]); }, false},
    {"565 fill by mapped alpha", g_SpanTables[kSpanAlphaOpacityFill565], EShape::FillAlpha, 2, 2, [](uint32_t d, uint32_t s, uint32_t a, uint32_t, uint32_t) { return Blend565(d, s, Map()[a]); }, false},
    {"group 565 by pixel alpha", g_SpanTables[kSpanGroupAlpha565], EShape::CopyAlpha, 2, 2, [](uint32_t d, uint32_t s, uint32_t a, uint32_t i, uint32_t n) { return Grouped(i, n) ? Blend565Mmx(d, s, a) : Blend565(d, s, a); }, false},
    {"group 565 fill by alpha", g_SpanTables[kSpanGroupAlphaFill565], EShape::FillAlpha, 2, 2, [](uint32_t d, uint32_t s, uint32_t a, uint32_t i, uint32_t n) { return Grouped(i, n) ? Blend565Mmx(d, s, a) : Blend565(d, s, a); }, false},
    {"group 565 by opacity", g_SpanTables[kSpanGroupOpacity565], EShape::Copy, 2, 2, [](uint32_t d, uint32_t s, uint32_t, uint32_t i, uint32_t n) { return Grouped(i, n) ? Blend565Mmx(d, s, Map()[255]) : Blend565(d, s, Map()[255]); }, false},
    {"group 565 fill by opacity", g_SpanTables[kSpanGroupOpacityFill565], EShape::Fill, 2, 2, [](uint32_t d, uint32_t s, uint32_t, uint32_t i, uint32_t n) { return Grouped(i, n) ? Blend565Mmx(d, s, Map()[255]) : Blend565(d, s, Map()[255]); }, false},
    {"group 565 by mapped pixel alpha", g_SpanTables[kSpanGroupAlphaOpacity565], EShape::CopyAlpha, 2, 2, [](uint32_t d, uint32_t s, uint32_t a, uint32_t i, uint32_t n) { return Grouped(i, n) ? Blend565Mmx(d, s, (a * Map()[255]) >> 8) : Blend565(d, s, Map()[a]); }, false},
    {"group 565 fill by mapped alpha", g_SpanTables[kSpanGroupAlphaOpacityFill565], EShape::FillAlpha, 2, 2, [](uint32_t d, uint32_t s, uint32_t a, uint32_t i, uint32_t n) { return Grouped(i, n) ? Blend565Mmx(d, s, Map()[a]) : Blend565(d, s, Map()[a]); }, false},
    {"copy 24", g_SpanTables[kSpanCopy24], EShape::Copy, 3, 3, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return s; }, false},
    {"fill 24", g_SpanTables[kSpanFill24], EShape::Fill, 3, 3, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return s; }, false},
    {"24 by pixel alpha", g_SpanTables[kSpanAlpha24], EShape::CopyAlpha, 3, 3, [](uint32_t d, uint32_t s, uint32_t a, uint32_t, uint32_t) { return Blend24(d, s, a); }, false},
    {"24 fill by alpha", g_SpanTables[kSpanAlphaFill24], EShape::FillAlpha, 3, 3, [](uint32_t d, uint32_t s, uint32_t a, uint32_t, uint32_t) { return Blend24(d, s, a); }, false},
    {"24 by opacity", g_SpanTables[kSpanOpacity24], EShape::Copy, 3, 3, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) { return Blend24(d, s, Map()[255]); }, false},
    {"24 fill by opacity", g_SpanTables[kSpanOpacityFill24], EShape::Fill, 3, 3, [](uint32_t d, uint32_t s, uint32_t, uint32_t, uint32_t) { return Blend24(d, s, Map()[255]); }, false},
    {"24 by mapped pixel alpha", g_SpanTables[kSpanAlphaOpacity24], EShape::CopyAlpha, 3, 3, [](uint32_t d, uint32_t s, uint32_t a, uint32_t, uint32_t) { return Blend24(d, s, Map()[a]); }, false},
    {"24 fill by mapped alpha", g_SpanTables[kSpanAlphaOpacityFill24], EShape::FillAlpha, 3, 3, [](uint32_t d, uint32_t s, uint32_t a, uint32_t, uint32_t) { return Blend24(d, s, Map()[a]); }, false},
    {"index to 565", g_SpanIndexTo565, EShape::Copy, 1, 2, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return g_PaletteRgb565[s] & 0xffff; }, true},
    {"index to 565, fill", g_SpanIndexTo565Fill, EShape::Fill, 1, 2, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return g_PaletteRgb565[s] & 0xffff; }, true},
    {"565 to 24", g_Span565To24, EShape::Copy, 2, 3, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return Expand565(s); }, true},
    {"565 to 24, fill", g_Span565To24Fill, EShape::Fill, 2, 3, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return Expand565(s); }, true},
    {"565 alpha layer to 24", g_Span565AlphaTo24, EShape::CopyAlpha, 2, 3, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return Expand565(s); }, true},
    {"565 alpha layer to 24, fill", g_Span565AlphaTo24Fill, EShape::FillAlpha, 2, 3, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return Expand565(s); }, true},
    {"565 to 32", g_Span565To32, EShape::Copy, 2, 4, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return Expand565(s) | 0xff000000u; }, true},
    {"565 to 32, fill", g_Span565To32Fill, EShape::Fill, 2, 4, [](uint32_t, uint32_t s, uint32_t, uint32_t, uint32_t) { return Expand565(s) | 0xff000000u; }, true},
    {"565 alpha layer to 32", g_Span565AlphaTo32, EShape::CopyAlpha, 2, 4, [](uint32_t, uint32_t s, uint32_t a, uint32_t, uint32_t) { return Expand565(s) | (a << 24); }, true},
    {"565 alpha layer to 32, fill", g_Span565AlphaTo32Fill, EShape::FillAlpha, 2, 4, [](uint32_t, uint32_t s, uint32_t a, uint32_t, uint32_t) { return Expand565(s) | (a << 24); }, true},
};

// Takes the low byte first, so 0x33, 0x22, 0x11 become 0x112233. Going byte by byte also allows
// 3-byte pixels and odd addresses.
uint32_t LoadPixel(const uint8_t* p, uint32_t bytes)
{
    uint32_t value = 0;
    for (uint32_t b = 0; b < bytes; ++b)
        value |= uint32_t(p[b]) << (8 * b);
    return value;
}

// The inverse of LoadPixel. Bits above the pixel's bytes are dropped, and the bytes after it stay
// untouched.
void StorePixel(uint8_t* p, uint32_t bytes, uint32_t value)
{
    for (uint32_t b = 0; b < bytes; ++b)
        p[b] = uint8_t(value >> (8 * b));
}

// Four bytes need their own branch because shifting a 32-bit 1 by 32 is undefined. With 3 bytes
// the mask is 0xffffff, so 0xaa112233 becomes 0x112233.
uint32_t LowBytes(uint32_t value, uint32_t bytes) { return bytes >= 4 ? value : value & ((1u << (8 * bytes)) - 1); }

// Bytes kept free at both ends of each buffer, so that a write before or after the span lands in
// memory that is compared.
constexpr uint32_t kGuard = 16;

// Equal buffers, or the first byte that differs, counted from the span's start.
::testing::AssertionResult SameBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                     uint32_t offset)
{
    // Expects both buffers to have the same length. The reported position is signed: at offset 1
    // the span starts at index 17, so a stray write at index 16 is reported as byte -1.
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure() << "byte " << int64_t(i) - int64_t(kGuard + offset) << " is "
                                                 << int(actual[i]) << ", expected " << int(expected[i]);
    }
    return ::testing::AssertionSuccess();
}

// One span of n pixels at a start offset, with canaries around the destination.
struct CSpanRun
{
    std::vector<uint8_t> m_Destination;
    std::vector<uint8_t> m_Source;
    std::vector<uint8_t> m_Alpha;
    uint32_t m_Color;
    uint32_t m_AlphaArgument;
    // Shifts all three buffers alike. It counts bytes, so an odd value misaligns pixels of two or
    // four bytes.
    uint32_t m_Offset;

    CSpanRun(std::mt19937& random, uint32_t offset) : m_Offset(offset)
    {
        // Room for 64 pixels of four bytes. At offset 3 they would end at 16 + 3 + 256 = 275 of
        // 288, which still leaves 13 guard bytes behind them.
        m_Destination.resize(2 * kGuard + 64 * 4);
        m_Source.resize(2 * kGuard + 64 * 4);
        m_Alpha.resize(2 * kGuard + 64);
        for (auto* bytes : {&m_Destination, &m_Source, &m_Alpha})
            for (uint8_t& b : *bytes)
                b = uint8_t(random());
        // Full 32-bit values, so a routine that fails to cut the colour or alpha down to its low
        // bytes is noticed.
        m_Color = uint32_t(random());
        m_AlphaArgument = uint32_t(random());
    }
    // Worked out from the vector each time rather than stored, so a copied CSpanRun points into
    // its own buffers. SpecialisedEntriesEqualTheLoopRoutine depends on that.
    uint8_t* Destination() { return m_Destination.data() + kGuard + m_Offset; }
    const uint8_t* Source() const { return m_Source.data() + kGuard + m_Offset; }
    const uint8_t* Alpha() const { return m_Alpha.data() + kGuard + m_Offset; }

    // Overwrites m_Destination in place, so Expected gives the right answer only before this has
    // run. The count is passed separately from the routine, which lets a test give the loop
    // routine a short span.
    void Call(const CSpanRoutine& routine, EShape shape, uint32_t count)
    {
        switch (shape) {
        case EShape::Copy:
            routine.m_pCopy(Destination(), Source(), count);
            break;
        case EShape::Fill:
            routine.m_pFill(Destination(), m_Color, count);
            break;
        case EShape::CopyAlpha:
            routine.m_pCopyAlpha(Destination(), Source(), Alpha(), count);
            break;
        case EShape::FillAlpha:
            routine.m_pFillAlpha(Destination(), m_Color, m_AlphaArgument, count);
            break;
        }
    }

    // The destination bytes the case's arithmetic gives for a span of n.
    std::vector<uint8_t> Expected(const CSpanCase& c, uint32_t n)
    {
        // Starting from a copy of the whole buffer keeps the guards and the bytes beyond n in the
        // expectation.
        std::vector<uint8_t> expected = m_Destination;
        uint8_t* d = expected.data() + kGuard + m_Offset;
        const bool fill = c.m_Shape == EShape::Fill || c.m_Shape == EShape::FillAlpha;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t s = fill ? LowBytes(m_Color, c.m_SourceBytes) : LoadPixel(Source() + i * c.m_SourceBytes, c.m_SourceBytes);
            // Copy and Fill get the alpha buffer's byte too, but their formulas ignore it.
            const uint32_t a = c.m_Shape == EShape::FillAlpha ? m_AlphaArgument & 255 : Alpha()[i];
            uint8_t* pixel = d + i * c.m_DestinationBytes;
            // The old pixel is read from the copy just before it is replaced, and no later pixel
            // overlaps it, so each formula sees the original destination.
            StorePixel(pixel, c.m_DestinationBytes, c.m_Expected(LoadPixel(pixel, c.m_DestinationBytes), s, a, i, n));
        }
        return expected;
    }
};

// The tables' inputs: a display palette (so the palette and blend tables hold data)
// and an alpha map that is not the identity.
class SpanTablesTest : public ::testing::Test
{
protected:
    // Runs once for the suite, since the tests only read the tables derived from the palette.
    static void SetUpTestSuite()
    {
        CColorTable palette;
        FillRandomPalette(palette, 99);
        SetDisplayPalette(palette);
    }
    // Replaces the global display palette with an empty one, so that later suites do not inherit
    // the random colours or the blend tables made from them.
    static void TearDownTestSuite() { SetDisplayPalette(CColorTable()); }
    // Chosen before each test, because the map pointer is global and TearDown moves it back to the
    // 255 map.
    void SetUp() override { g_CurrentAlphaMap = g_OpacityAlphaMaps[153].data(); }
    void TearDown() override { g_CurrentAlphaMap = g_OpacityAlphaMaps[255].data(); }
};

TEST_F(SpanTablesTest, EveryEntryChangesExactlyItsLengthOfPixels)
{
    // Without blend data the 8-bit blends just copy their source, and the formulas would have no
    // table to read.
    ASSERT_TRUE(g_BlendTableA.HasData());
    std::mt19937 random(2024);
    for (const CSpanCase& c : kCases) {
        // Entry 0 is included: it must be callable and leave the buffer alone.
        for (uint32_t n = 0; n < kSpanTableLength; ++n) {
            for (uint32_t offset : {0u, 1u, 3u}) {
                CSpanRun run(random, offset);
                // Has to come before the call, which changes the destination this reads.
                const std::vector<uint8_t> expected = run.Expected(c, n);
                run.Call(c.m_Table[n], c.m_Shape, n);
                ASSERT_TRUE(SameBytes(run.m_Destination, expected, offset))
                    << c.m_Name << ", entry " << n << ", offset " << offset;
            }
        }
    }
}

// Compares the routines twice: by pointer, to see which entries share one, and by result, to see
// that sharing or not makes no difference to the pixels.
TEST_F(SpanTablesTest, SpecialisedEntriesEqualTheLoopRoutine)
{
    std::mt19937 random(7);
    for (const CSpanCase& c : kCases) {
        // The last entry stands for the loop routine, and entries from 17 on must hold the same
        // pointer.
        const CSpanRoutine& loop = c.m_Table[kSpanTableLength - 1];
        for (uint32_t n = 17; n < kSpanTableLength; ++n)
            EXPECT_EQ(c.m_Table[n].m_pCopy, loop.m_pCopy) << c.m_Name << " " << n;
        for (uint32_t n = 0; n <= 16; ++n) {
            if (c.m_OneRoutine) {
                EXPECT_EQ(c.m_Table[n].m_pCopy, loop.m_pCopy) << c.m_Name << " " << n;
            } else if (n > 0) {
                // Entry 0 is left out, so it may or may not share the loop routine; only its
                // result is checked.
                EXPECT_NE(c.m_Table[n].m_pCopy, loop.m_pCopy) << c.m_Name << " " << n;
            }
            CSpanRun viaEntry(random, 1);
            // Copied before either call, so both routines start from the same destination, source,
            // colour and alphas.
            CSpanRun viaLoop = viaEntry;
            viaEntry.Call(c.m_Table[n], c.m_Shape, n);
            // The loop routine gets the short count directly, so it must also cope with 0 to 16
            // pixels.
            viaLoop.Call(loop, c.m_Shape, n);
            ASSERT_TRUE(SameBytes(viaEntry.m_Destination, viaLoop.m_Destination, 1)) << c.m_Name << " " << n;
        }
    }
}

TEST_F(SpanTablesTest, BlendsChangeEveryPixelOfTheSpan)
{
    // White over black at full alpha moves every channel, in both rounding forms.
    for (uint32_t table = kSpanAlpha565; table <= kSpanGroupAlphaOpacityFill565; ++table) {
        for (uint32_t n = 0; n < kSpanTableLength; ++n) {
            // One extra black pixel at each end serves as a guard, so the span starts at index 1.
            std::vector<uint16_t> pixels(n + 2, 0);
            const std::vector<uint16_t> white(n, 0xffff);
            const std::vector<uint8_t> opaque(n, 255);
            uint8_t* d = reinterpret_cast<uint8_t*>(pixels.data() + 1);
            const CSpanRoutine& routine = g_SpanTables[table][n];
            // The single and the group family each have six tables in the same order, so the
            // remainder gives the call shape for both: the eighth table has distance 7, remainder
            // 1, a fill with an alpha.
            switch ((table - kSpanAlpha565) % 6) {
            case 0:
            case 4:
                routine.m_pCopyAlpha(d, reinterpret_cast<const uint8_t*>(white.data()), opaque.data(), n);
                break;
            case 1:
            case 5:
                routine.m_pFillAlpha(d, 0xffff, 255, n);
                break;
            case 2:
                routine.m_pCopy(d, reinterpret_cast<const uint8_t*>(white.data()), n);
                break;
            case 3:
                routine.m_pFill(d, 0xffff, n);
                break;
            }
            EXPECT_EQ(pixels.front(), 0);
            EXPECT_EQ(pixels.back(), 0);
            // Only a change is asked for, not a value, because the opacity tables blend with the
            // fixture's map and stay below white. The message counts pixels from the span's start,
            // hence i - 1.
            for (uint32_t i = 1; i <= n; ++i)
                EXPECT_NE(pixels[i], 0) << "table " << table << ", entry " << n << ", pixel " << i - 1;
        }
    }
}

// Each colour has set bits above its pixel size, which must not reach the destination.
TEST_F(SpanTablesTest, TheFillsUseOnlyThePixelsBytesOfTheColour)
{
    // Five 3-byte pixels and one spare byte, which must still be 0 after the fill.
    uint8_t bytes[3 * 5 + 1] = {};
    g_SpanTables[kSpanFill24][5].m_pFill(bytes, 0xaa112233, 5);
    // The low byte comes first in memory, and the top byte 0xaa of the colour is dropped.
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(bytes[3 * i], 0x33);
        EXPECT_EQ(bytes[3 * i + 1], 0x22);
        EXPECT_EQ(bytes[3 * i + 2], 0x11);
    }
    EXPECT_EQ(bytes[15], 0);
    uint16_t pixels[3] = {};
    g_SpanTables[kSpanFill16][3].m_pFill(reinterpret_cast<uint8_t*>(pixels), 0xdead1234, 3);
    EXPECT_EQ(pixels[2], 0x1234);
    uint8_t index = 0;
    g_SpanTables[kSpanFill8][1].m_pFill(&index, 0x12345678, 1);
    EXPECT_EQ(index, 0x78);
}

TEST_F(SpanTablesTest, TheLongest24BitFillRepeatsItsFirstPixel)
{
    // One byte in front and one behind the 189 bytes of the span. The odd start misaligns it for
    // wider writes.
    std::vector<uint8_t> bytes(3 * 63 + 2, 0xee);
    g_SpanTables[kSpanFill24][63].m_pFill(bytes.data() + 1, 0x00c0ffee, 63);
    // What a byte-by-byte forward copy from the span's start leaves.
    std::vector<uint8_t> expected(bytes.size(), 0xee);
    // The first pixel is written out by hand, low byte first. The loop then repeats it with a
    // distance of three bytes up to index 189, and index 190 keeps its background value.
    expected[1] = 0xee;
    expected[2] = 0xff;
    expected[3] = 0xc0;
    for (size_t i = 4; i < 1 + 3 * 63; ++i)
        expected[i] = expected[i - 3];
    EXPECT_EQ(bytes, expected);
}

TEST_F(SpanTablesTest, ConversionsOfTheAlphaLayer)
{
    // 0x5800 has only red set: 0x5800 >> 11 = 11 of 31.
    const uint16_t source[2] = {0xffff, 0x5800};
    const uint8_t alpha[2] = {7, 200};
    uint8_t to32[8] = {};
    g_Span565AlphaTo32[2].m_pCopyAlpha(to32, reinterpret_cast<const uint8_t*>(source), alpha, 2);
    EXPECT_EQ(to32[3], 7);
    // Byte 6 is the red of the second pixel. Five-bit 11 must become 91, where a plain shift by 3
    // gives 88 and repeating the top bits gives 90, so this pins the rounding of the expansion.
    EXPECT_EQ(to32[6], 91);
    EXPECT_EQ(to32[7], 200);
    // Writes over the previous result on purpose: the alpha bytes 7 and 200 must both turn into
    // 255.
    g_Span565To32[2].m_pCopy(to32, reinterpret_cast<const uint8_t*>(source), 2);
    EXPECT_EQ(to32[3], 255);
    EXPECT_EQ(to32[7], 255);
    uint8_t to24[6] = {};
    // 0x001f is full blue, which lands in the first byte of each 3-byte pixel. The alpha of 0 must
    // have no effect, as the result has nowhere to keep it.
    g_Span565AlphaTo24Fill[2].m_pFillAlpha(to24, 0x001f, 0, 2);
    EXPECT_EQ(to24[0], 255);
    EXPECT_EQ(to24[1], 0);
    EXPECT_EQ(to24[3], 255);
}

using EightBitBlendsTest = CColorTablesTest;

// Uses another fixture than the tests above, because these routines have to run while the blend
// tables are empty.
TEST_F(EightBitBlendsTest, WithoutTheirTablesTheSourceIsCopied)
{
    ASSERT_FALSE(g_BlendTableA.HasData());
    const uint8_t source[5] = {1, 2, 3, 4, 5};
    // Tables come in pairs, a copy followed by its fill, so a step of 2 visits the copies and
    // table + 1 is the matching fill.
    for (uint32_t table = kSpanBlendADestFirst8; table <= kSpanBlendASourceFirstFill8; table += 2) {
        uint8_t destination[7] = {9, 9, 9, 9, 9, 9, 9};
        g_SpanTables[table][5].m_pCopy(destination + 1, source, 5);
        EXPECT_EQ(destination[0], 9);
        // The span covers indices 1 to 5, so index 3 holds the third source byte. Indices 0 and 6
        // are guards.
        EXPECT_EQ(destination[3], 3);
        EXPECT_EQ(destination[6], 9);
        // Only the low byte 0x07 of the colour is a pixel here.
        g_SpanTables[table + 1][5].m_pFill(destination + 1, 0x1207, 5);
        EXPECT_EQ(destination[5], 7);
        EXPECT_EQ(destination[6], 9);
    }
    // A table of another kind does not count either.
    g_BlendTableA.SetKind(CColorTable::kKindRemap);
    uint8_t destination = 0;
    g_SpanTables[kSpanBlendADestFirst8][1].m_pCopy(&destination, source + 3, 1);
    EXPECT_EQ(destination, 4);
    // The table is global, so the remap kind would otherwise carry over into later tests.
    g_BlendTableA.SetKind(CColorTable::kKindNone);
}

} // namespace
