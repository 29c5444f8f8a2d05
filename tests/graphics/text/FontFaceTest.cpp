/*
 * Drives CFontFace directly: opening and closing a face, turning coverage bitmaps into 32-bit
 * frames, rendering characters and failing to open. Every test starts with a face open at 20
 * points, whose size ascender and descent the fixture reads once as the yardstick for rows and
 * heights. The CopyGlyphBitmap tests pass hand-made bitmaps, so that each expected pixel can be
 * calculated; the RenderGlyph tests go through real font files.
 */
#include "graphics/text/FontFace.h"

#include "graphics/frames/Color.h"
#include "graphics/frames/Frame.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/text/FontFixtures.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

class FontFace : public CFontDataTest
{
protected:
    void SetUp() override
    {
        CFontDataTest::SetUp();
        m_pFace.reset(CFontFace::Open("Resources/Fonts/!default.ttf", 20));
        ASSERT_NE(m_pFace, nullptr);
        // These two are known as soon as the face is open, whereas GetAscender() stays 0 until
        // CopyGlyphBitmap has run.
        m_Ascender = m_pFace->GetSizeAscender();
        m_Descent = m_pFace->GetSizeDescent();
    }
    void TearDown() override
    {
        // The face closes before the base class empties the font list and resets the file system.
        m_pFace.reset();
        CFontDataTest::TearDown();
    }

    std::unique_ptr<CFontFace> m_pFace;
    int32_t m_Ascender = 0;
    int32_t m_Descent = 0;
    // Three different channel values, so that a swap of red and blue shows in the pixel checks.
    const CColor m_Color{200, 100, 50, 255};
};

TEST_F(FontFace, OpensAtThePointSizeWithOnePixelAPoint)
{
    EXPECT_EQ(m_pFace->GetPointSize(), 20.0f);
    EXPECT_EQ(m_pFace->GetAscender(), 0);
    // Ascender and descent together come to about 1.2 ems, 24 pixels at 20 points. At 96 dots an
    // inch they would be near 32 and fail.
    EXPECT_NEAR(m_Ascender + m_Descent, 24, 2);
    EXPECT_EQ(GetOpenFontFaceCount(), 1);
    m_pFace->Close();
    EXPECT_EQ(GetOpenFontFaceCount(), 0);
    EXPECT_FALSE(IsFreeTypeRunning());
    // A second Close must not count the face down again: the count stays 0.
    m_pFace->Close();
    EXPECT_EQ(GetOpenFontFaceCount(), 0);
}

TEST_F(FontFace, ACoverageBitmapBecomesColourWithCoverageAsAlphaBelowTheAscender)
{
    // Three columns, two rows, pitch 4; the first column lies left of the frame.
    const std::vector<uint8_t> coverage = {10, 20, 30, 0, 40, 50, 60, 0};
    CGlyphBitmap bitmap{coverage.data(), 3, 2, 4, true};
    CFrame frame;
    // The last three arguments are the advance (5), the bitmap's left edge (-1) and the height of
    // its top row above the baseline (7). The advance exceeds the 3 columns, so it sets the width.
    ASSERT_TRUE(m_pFace->CopyGlyphBitmap(frame, m_Color, bitmap, 5, -1, 7));
    EXPECT_EQ(m_pFace->GetAscender(), m_Ascender);
    ASSERT_EQ(frame.GetBitDepth(), 32);
    EXPECT_EQ(frame.GetWidth(), 5);
    EXPECT_EQ(frame.GetHeight(), m_Ascender + m_Descent);
    EXPECT_EQ(frame.GetOriginX(), 0);
    EXPECT_EQ(frame.GetOriginY(), 1 - m_Descent);
    // The baseline is at row m_Ascender, so with an ascender of 19 the two bitmap rows would land
    // on frame rows 12 and 13.
    const int32_t top = m_Ascender - 7;
    for (int32_t y = 0; y < frame.GetHeight(); ++y) {
        for (int32_t x = 0; x < frame.GetWidth(); ++x) {
            const CBgra pixel = Pixel32(frame, x, y);
            const int32_t row = y - top;
            // With the left edge at -1, frame column 0 shows bitmap column 1 (alpha 20, then 50),
            // and the coverages 10 and 40 are cut off. Frame column 2 would read the padding byte,
            // so it counts as outside.
            const int32_t column = x + 1;
            if (row >= 0 && row < 2 && column < 3) {
                EXPECT_EQ(pixel.a, coverage[size_t(row * 4 + column)]) << x << "," << y;
                EXPECT_EQ(pixel.r, 200);
                EXPECT_EQ(pixel.g, 100);
                EXPECT_EQ(pixel.b, 50);
            } else {
                EXPECT_EQ(pixel.a, 0) << x << "," << y;
                EXPECT_EQ(pixel.r, 0);
            }
        }
    }
}

TEST_F(FontFace, TheFrameIsAsLargeAsTheBitmapWhereTheBitmapIsLarger)
{
    // Three rows more than the line needs and 9 columns against an advance of 4, so the bitmap
    // decides both sides.
    const int32_t rows = m_Ascender + m_Descent + 3;
    const std::vector<uint8_t> coverage(size_t(9 * rows), 255);
    CGlyphBitmap bitmap{coverage.data(), 9, rows, 9, true};
    CFrame frame;
    ASSERT_TRUE(m_pFace->CopyGlyphBitmap(frame, m_Color, bitmap, 4, 0, m_Ascender));
    EXPECT_EQ(frame.GetWidth(), 9);
    EXPECT_EQ(frame.GetHeight(), rows);
    // Rows beyond the bitmap's start stay inside the frame: the last is drawn.
    EXPECT_EQ(Pixel32(frame, 8, rows - 1).a, 255);
}

TEST_F(FontFace, AnEmptyBitmapGivesATransparentFrameOfItsAdvanceAndAtLeastOnePixel)
{
    CFrame frame;
    ASSERT_TRUE(m_pFace->CopyGlyphBitmap(frame, m_Color, CGlyphBitmap{}, 6, 0, 0));
    EXPECT_EQ(frame.GetWidth(), 6);
    for (int32_t y = 0; y < frame.GetHeight(); ++y)
        for (int32_t x = 0; x < frame.GetWidth(); ++x)
            EXPECT_EQ(Pixel32(frame, x, y).a, 0);
    CFrame narrow;
    ASSERT_TRUE(m_pFace->CopyGlyphBitmap(narrow, m_Color, CGlyphBitmap{}, 0, 0, 0));
    EXPECT_EQ(narrow.GetWidth(), 1);
}

TEST_F(FontFace, ABitmapNotInGreyLevelsLeavesTheFrameAsItWas)
{
    const std::vector<uint8_t> coverage = {0xFF};
    // Eight columns in a pitch of one byte, that is one bit a pixel, with the grey flag off.
    CGlyphBitmap bitmap{coverage.data(), 8, 1, 1, false};
    CFrame frame;
    // A size and depth the copy would not produce, so that any change to the frame shows.
    frame.Create(3, 2, 16);
    EXPECT_FALSE(m_pFace->CopyGlyphBitmap(frame, m_Color, bitmap, 8, 0, 1));
    EXPECT_EQ(frame.GetWidth(), 3);
    EXPECT_EQ(frame.GetBitDepth(), 16);
    // The ascender is taken all the same.
    EXPECT_EQ(m_pFace->GetAscender(), m_Ascender);
}

TEST_F(FontFace, AGlyphFrameBeyondTheLargestSideIsNotMade)
{
    struct Case
    {
        const char* what;
        int32_t width, rows, advance;
        bool made;
    };
    const Case cases[] = {
        {"the largest side both ways", kMaxGlyphSide, kMaxGlyphSide, 1, true},
        {"an advance one beyond", 1, 1, kMaxGlyphSide + 1, false},
        {"a bitmap one wider", kMaxGlyphSide + 1, 1, 1, false},
        {"a bitmap one taller", 1, kMaxGlyphSide + 1, 1, false},
        {"the largest advance of all", 1, 1, INT32_MAX, false},
    };
    for (const Case& c : cases) {
        // No coverage: the frame alone is made.
        const CGlyphBitmap bitmap{nullptr, c.width, c.rows, c.width, true};
        CFrame frame;
        frame.Create(3, 2, 16);
        // The limit is inclusive and applies to the bitmap's sides and to the advance alike,
        // because the frame takes the larger of the two widths.
        EXPECT_EQ(m_pFace->CopyGlyphBitmap(frame, m_Color, bitmap, c.advance, 0, 0), c.made) << c.what;
        EXPECT_EQ(frame.GetWidth(), c.made ? std::max(c.width, c.advance) : 3) << c.what;
        EXPECT_EQ(frame.GetBitDepth(), c.made ? 32 : 16) << c.what;
    }
}

TEST_F(FontFace, RendersAnUnknownCharacterWithTheFacesMissingGlyph)
{
    CFrame missing;
    // Both codes lie in Unicode's private use area, and equal pictures show that they share one
    // glyph.
    ASSERT_TRUE(m_pFace->RenderGlyph(missing, 0xE123, m_Color));
    CFrame other;
    ASSERT_TRUE(m_pFace->RenderGlyph(other, 0xE456, m_Color));
    EXPECT_EQ(FrameToRgba(missing), FrameToRgba(other));
    EXPECT_GT(missing.GetWidth(), 1);
    // Only the low 16 bits of a code count.
    CFrame a;
    // 0x10000 + 'A' is 0x10041, whose low 16 bits are 0x41, 'A' again.
    ASSERT_TRUE(m_pFace->RenderGlyph(a, 'A', m_Color));
    CFrame high;
    ASSERT_TRUE(m_pFace->RenderGlyph(high, 0x10000u + 'A', m_Color));
    EXPECT_EQ(FrameToRgba(a), FrameToRgba(high));
}

// A damaged face whose glyphs reach thousands of ems (found by fuzzing: rendering
// them asked FreeType for gigabytes of bitmap) renders nothing for them; a glyph it
// renders is at most eight ems and 64 pixels a side.
TEST_F(FontFace, AGlyphThousandsOfEmsWideIsNotRendered)
{
    std::filesystem::copy_file(std::string(ZM_SOURCE_DIR) + "/tests/graphics/text/data/glyph-thousands-of-ems-wide.ttf",
                               FontFolder() + "/Wide.ttf");
    std::unique_ptr<CFontFace> face(CFontFace::Open("Resources/Fonts/Wide.ttf", 12));
    ASSERT_NE(face, nullptr);
    // 8 * 12 + 64 = 160 pixels.
    const int32_t limit = 8 * 12 + 64;
    bool anyRefused = false;
    // The loop runs over the literal's array, so its terminating zero is tried as a code too.
    for (char16_t code : u"Fuzz Ab!") {
        CFrame glyph;
        if (!face->RenderGlyph(glyph, code, m_Color)) {
            anyRefused = true;
            continue;
        }
        EXPECT_LE(glyph.GetWidth(), limit) << char(code);
        EXPECT_LE(glyph.GetHeight(), limit) << char(code);
    }
    // At least one refusal is required; otherwise the file would not reach the limit at all.
    EXPECT_TRUE(anyRefused);
}

// A file that is no font ends in the face's fatal report; when the box returns by
// exception (as the fuzz targets end an input), the face and its file are freed: the
// sanitizer build's leak check sees them.
TEST_F(FontFace, AFaceWhoseOpenEndsInAFatalReportIsFreedWhenTheReportThrows)
{
    m_Dir.WriteFile("Molvix/Resources/Fonts/NotAFont.ttf", "no font");
    CThrowingMessageBoxes throwing;
    // Open never returns here, so the caller gets no pointer to delete: the release has to happen
    // while the exception unwinds.
    EXPECT_THROW(CFontFace::Open("Resources/Fonts/NotAFont.ttf", 12), CMessageBoxThrown);
}

} // namespace
