/*
 * Tests the blit types that write 5-5-5 pixels into 16-bit frames: plain conversion, brightening
 * and darkening. The routine tables are checked first, then the scalar and MMX routines are called
 * directly on every RGB565 value and on rows of many widths, each compared with a per-pixel
 * formula. The last test draws through the frame, where depth and opacity come into play. The blit
 * types are shared objects that keep their amount between tests, so a test that changes it must
 * restore it.
 */
#include "blit/Rgb555OutputBlitType.h"

#include "blit/OpacityTables.h"
#include "blit/PaletteTables.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/IntRect.h"
#include "runtime/os/CpuInfo.h"
#include "tests/blit/BlitTestSupport.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/PaletteFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The brighten and darken amount for one test, put back to 0 when it ends.
class CAmountScope
{
public:
    CAmountScope(CSaturate16BlitType& type, int32_t amount) : m_Type(type) { type.SetAmount(amount); }
    ~CAmountScope() { m_Type.SetAmount(0); }
    // A copy would set the amount back to 0 when it died, while the first scope was still in use.
    CAmountScope(const CAmountScope&) = delete;
    CAmountScope& operator=(const CAmountScope&) = delete;

private:
    CSaturate16BlitType& m_Type;
};

TEST(Rgb555OutputBlitTypes, RegisterTheirFourLinesAndOnlyRawPairsOntoSixteenBits)
{
    // The expected 16-bit routine depends on the processor the test runs on, so the same question
    // is put to CCpuInfo here.
    const bool mmx = CCpuInfo::GetInstance().HasMmx();
    const CBlitterEntry output[] = {
        {8, 0, 16, 0, &Rgb555OutputBlit8To16},
        {16, 0, 16, 0, mmx ? &Rgb555OutputBlit16To16Mmx : &Rgb555OutputBlit16To16},
        {24, 0, 16, 0, &Rgb555OutputBlit24To16},
    };
    ExpectRoutines(GetRgb555OutputBlitType(), output);
    // Only the 16-bit line differs from the plain type: 8-bit and 24-bit sources go through the
    // same conversion routines in all three types, and the amount has no routine of its own there.
    const CBlitterEntry brighten[] = {
        {8, 0, 16, 0, &Rgb555OutputBlit8To16},
        {16, 0, 16, 0, mmx ? &AddSaturate16Blit16To16Mmx : &AddSaturate16Blit16To16},
        {24, 0, 16, 0, &Rgb555OutputBlit24To16},
    };
    ExpectRoutines(GetAddSaturate16BlitType(), brighten);
    const CBlitterEntry darken[] = {
        {8, 0, 16, 0, &Rgb555OutputBlit8To16},
        {16, 0, 16, 0, mmx ? &SubtractSaturate16Blit16To16Mmx : &SubtractSaturate16Blit16To16},
        {24, 0, 16, 0, &Rgb555OutputBlit24To16},
    };
    ExpectRoutines(GetSubtractSaturate16BlitType(), darken);
}

TEST(Rgb555OutputBlitTypes, ConversionExamples)
{
    const struct
    {
        // Green loses its lowest bit instead of being rounded: 0x0020 is green 1 and becomes 0,
        // 0x0040 is green 2 and becomes 1. Red only moves down one bit, from 0xf800 to 0x7c00.
        uint32_t m_From, m_To;
    } cases[] = {{0xffff, 0x7fff}, {0x0020, 0x0000}, {0x0040, 0x0020}, {0xf800, 0x7c00}, {0x001f, 0x001f}};
    for (const auto& c : cases)
        EXPECT_EQ(Rgb565To555(c.m_From), c.m_To) << std::hex << c.m_From;
}

// Every RGB565 value once, in one 256 x 256 frame.
class CEveryPixel
{
public:
    CEveryPixel() : m_Source(256, 256, 16), m_Destination(256, 256, 16)
    {
        // The low byte of the value is the column and the high byte the row, the same mapping that
        // Result uses to find it again.
        for (uint32_t v = 0; v < 65536; ++v)
            m_Source.Set(int32_t(v & 255), int32_t(v >> 8), v);
    }
    // The destination after the routine drew all of the source, its canaries checked.
    void Draw(DrawRoutine routine, CBlitType& type)
    {
        // Refilled before each draw, so that pixels of an earlier routine cannot pass for this
        // one's. 0xdead has its top bit set, which a converted 5-5-5 pixel never has, so a skipped
        // pixel is noticed.
        m_Destination.Fill(0xdead);
        const CIntRect rect{0, 0, 256, 256};
        routine(&m_Source.Frame(), rect, &m_Destination.Frame(), rect, &type);
        EXPECT_TRUE(m_Destination.CanariesIntact());
    }
    uint32_t Result(uint32_t v) const { return m_Destination.Get(int32_t(v & 255), int32_t(v >> 8)); }

private:
    CCanvas m_Source;
    CCanvas m_Destination;
};

TEST(Rgb555OutputBlitTypes, BothFormsConvertEveryRgb565Value)
{
    CEveryPixel every;
    for (DrawRoutine routine : {&Rgb555OutputBlit16To16, &Rgb555OutputBlit16To16Mmx}) {
        every.Draw(routine, GetRgb555OutputBlitType());
        for (uint32_t v = 0; v < 65536; ++v) {
            // The expectation is built from the bits and not with Rgb565To555, so it does not lean
            // on the function the other tests use as their measure.
            const uint32_t red = v >> 11, green = (v >> 5) & 63, blue = v & 31;
            ASSERT_EQ(every.Result(v), (red << 10) | ((green >> 1) << 5) | blue) << v;
        }
    }
}

TEST(Rgb555OutputBlitTypes, BrightenAndDarkenFormsAgreeOnEveryValueAtEveryAmount)
{
    CEveryPixel every;
    struct CForm
    {
        CSaturate16BlitType& m_Type;
        DrawRoutine m_Scalar, m_Group;
        // The per-pixel rule both routines are held to. It takes a pixel already converted to
        // 5-5-5, so the amount counts in steps of a 5-bit channel, green included.
        uint32_t (*m_Pixel)(uint32_t, uint32_t);
    };
    const CForm forms[] = {
        {GetAddSaturate16BlitType(), &AddSaturate16Blit16To16, &AddSaturate16Blit16To16Mmx, &AddSaturate555},
        {GetSubtractSaturate16BlitType(), &SubtractSaturate16Blit16To16, &SubtractSaturate16Blit16To16Mmx,
         &SubtractSaturate555},
    };
    for (const CForm& form : forms) {
        for (int32_t amount = 0; amount <= 31; ++amount) {
            // Made anew for each amount; the type is back at 0 between rounds and after a failed
            // ASSERT leaves the test early.
            CAmountScope scope(form.m_Type, amount);
            for (DrawRoutine routine : {form.m_Scalar, form.m_Group}) {
                every.Draw(routine, form.m_Type);
                for (uint32_t v = 0; v < 65536; ++v)
                    ASSERT_EQ(every.Result(v), form.m_Pixel(Rgb565To555(v), uint32_t(amount)))
                        << v << " at amount " << amount;
            }
        }
    }
}

TEST(Rgb555OutputBlitTypes, SaturatingExamples)
{
    // 5-5-5 channels 29, 30, 31 brightened by 3 all become 31; 0, 1, 2 darkened by 3
    // all become 0; the others move by 3.
    const auto all = [](uint32_t c) { return (c << 10) | (c << 5) | c; };
    for (uint32_t c : {29u, 30u, 31u})
        EXPECT_EQ(AddSaturate555(all(c), 3), all(31)) << c;
    for (uint32_t c : {0u, 1u, 2u})
        EXPECT_EQ(SubtractSaturate555(all(c), 3), 0u) << c;
    EXPECT_EQ(AddSaturate555(all(10), 3), all(13));
    EXPECT_EQ(SubtractSaturate555(all(10), 3), all(7));
    // The amount is held to 0..31.
    CAmountScope scope(GetAddSaturate16BlitType(), 99);
    EXPECT_EQ(GetAddSaturate16BlitType().GetAmount(), 31u);
    // A negative amount must end at 0 and not wrap to a huge unsigned value. The scope above still
    // sets the amount to 0 at the end.
    GetAddSaturate16BlitType().SetAmount(-4);
    EXPECT_EQ(GetAddSaturate16BlitType().GetAmount(), 0u);
}

TEST(Rgb555OutputBlitTypes, RowsOfEveryWidthAtEveryStartConvertEveryPixelAndNoMore)
{
    // Widths 0 to 33 from columns 0 to 3 (destination addresses 0, 2, 4 and 6 bytes on
    // from a row start), on rows padded past the pixels, both forms alike.
    std::mt19937 random(7);
    for (int32_t left = 0; left < 4; ++left) {
        for (int32_t width = 0; width <= 33; ++width) {
            // The source start stays at column 3 while the destination start moves, so the two
            // rows are tried at different alignments to each other. The widest case ends at column
            // 36 of 40, inside both frames.
            CCanvas source(40, 3, 16), scalar(40, 3, 16, 5), group(40, 3, 16, 5);
            source.FillRandom(random);
            scalar.FillRandom(random);
            // Both destinations start with the same random pixels, so a single copy of the old
            // contents serves to check both.
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 40; ++x)
                    group.Set(x, y, scalar.Get(x, y));
            // Must be taken before the routines run: it is the expectation for all pixels outside
            // the rectangle, and at width 0 for the whole canvas.
            const std::vector<uint32_t> before = scalar.Pixels();
            const CIntRect sourceRect{3, 0, 3 + width, 3};
            const CIntRect destinationRect{left, 0, left + width, 3};
            Rgb555OutputBlit16To16(&source.Frame(), sourceRect, &scalar.Frame(), destinationRect,
                                   &GetRgb555OutputBlitType());
            Rgb555OutputBlit16To16Mmx(&source.Frame(), sourceRect, &group.Frame(), destinationRect,
                                      &GetRgb555OutputBlitType());
            for (int32_t y = 0; y < 3; ++y) {
                for (int32_t x = 0; x < 40; ++x) {
                    const bool inside = x >= left && x < left + width;
                    const uint32_t expected =
                        inside ? Rgb565To555(source.Get(x - left + 3, y)) : before[size_t(y) * 40 + size_t(x)];
                    ASSERT_EQ(scalar.Get(x, y), expected) << left << " " << width << " " << x;
                    ASSERT_EQ(group.Get(x, y), expected) << left << " " << width << " " << x;
                }
            }
            EXPECT_TRUE(scalar.CanariesIntact());
            EXPECT_TRUE(group.CanariesIntact());
        }
    }
}

// Tests that set a display palette need this fixture. It has a suite name of its own because
// GoogleTest does not allow TEST and TEST_F in one suite.
class Rgb555OutputPalette : public CColorTablesTest
{
};

TEST_F(Rgb555OutputPalette, OtherSourcesAndOpacitiesDrawAsTheirRulesSay)
{
    CColorTable palette;
    FillGreyPalette(palette);
    SetDisplayPalette(palette);
    // Setting the display palette must also have filled the 5-5-5 table: grey 200 gives (200 + 4)
    // >> 3 = 25 in each channel.
    EXPECT_EQ(g_PaletteRgb555[200], Rgb555Index(200, 200, 200));

    // 24-bit channels are rounded, so 0xfc, 0xfd and 0xfe each reach 31, and 8 gives 1. The
    // expected value 0x1234 is the canvas's own background, meaning that nothing was drawn.
    const struct
    {
        const char* m_What;
        int32_t m_Depth;
        uint32_t m_Source;
        float m_Opacity;
        uint32_t m_Expected;
    } cases[] = {
        {"8 bits through the palette", 8, 200, 1.0f, Rgb555Index(200, 200, 200)},
        {"24 bits packed and rounded", 24, 0xfcfdfe, 1.0f, 0x7fff},
        {"24 bits, blue in the low byte", 24, 0x000008, 1.0f, 0x0001},
        {"16 bits at opacity 0.4 as at 1.0", 16, 0xffff, 0.4f, 0x7fff},
        {"32 bits are not drawn", 32, 0xffffffff, 1.0f, 0x1234},
    };
    // One table serves all three types only while the brighten and darken amounts are 0; a
    // left-over amount would change the 16-bit results.
    for (CBlitType* type : std::initializer_list<CBlitType*>{&GetRgb555OutputBlitType(), &GetAddSaturate16BlitType(),
                                                             &GetSubtractSaturate16BlitType()}) {
        for (const auto& c : cases) {
            CFrame source;
            source.Create(1, 1, c.m_Depth);
            StorePixelOf(source.GetPixels(), c.m_Source, c.m_Depth / 8);
            CCanvas canvas(1, 1, 16);
            canvas.Set(0, 0, 0x1234);
            // Remembered before the opacity is set, so the check after drawing covers both that
            // setting and the draw.
            const uint32_t* map = g_CurrentAlphaMap;
            COpacityScope opacity(*type, c.m_Opacity);
            canvas.Frame().DrawFrameAt(&source, 0, 0, type);
            EXPECT_EQ(canvas.Get(0, 0), c.m_Expected) << c.m_What;
            EXPECT_EQ(g_CurrentAlphaMap, map) << c.m_What;
        }
    }
    // Nothing onto destinations of other depths.
    CFrame source;
    source.Create(1, 1, 16);
    for (int32_t depth : {8, 24, 32}) {
        CCanvas canvas(1, 1, depth);
        // 0x12 fits even an 8-bit pixel, so the same value can be read back at each depth.
        canvas.Set(0, 0, 0x12);
        canvas.Frame().DrawFrameAt(&source, 0, 0, &GetRgb555OutputBlitType());
        EXPECT_EQ(canvas.Get(0, 0), 0x12u) << depth;
    }
}

} // namespace
