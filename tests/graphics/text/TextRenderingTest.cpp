/*
 * Checks text layout with real TrueType faces, where glyph widths are not known beforehand, by
 * comparing what the font measures with what it draws. One group of tests records glyph positions,
 * another draws into 16-bit frames and searches them for the pixels that changed. Both run sample
 * paragraphs or a single line through several justifications, and the wrapped ones through a table
 * of layouts with indents and spacing. The last test writes pictures for people to look at.
 */
#include "graphics/text/Font.h"

#include "graphics/frames/Color.h"
#include "tests/graphics/text/FontFixtures.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Paragraphs with short and long words, several spaces, a word longer than any line,
// line breaks and an empty paragraph.
const char* const kParagraphs[] = {
    "The quick brown fox jumps over the lazy dog while the five boxing wizards jump quickly.",
    ("Pack my box with five dozen liquor jugs.\nSphinx of black quartz, judge my vow!\n\nHow vexingly quick daft "
     "zebras jump; the job requires extra pluck and zeal from every young wage earner."),
    "Incomprehensibilities notwithstanding, antidisestablishmentarianism persists   in  spaced   text.",
    "   Leading spaces, trailing spaces   ",
    "Gyp jig fly, quay jog: descenders and ascenders hang below and above every line of text here.",
};

// Width, line spacing, then justification, left and right indent for the first line and again for
// the others. The last entry leaves 120 - 90 = 30 pixels for the first line, which forces early
// breaks and words moved to the next line.
const CTextLayoutParams kLayouts[] = {
    {260, 0, kJustifyLeft, 0, 0, kJustifyLeft, 0, 0},
    {260, 3, kJustifyLeft, 24, 0, kJustifyLeft, 0, 0},
    {231, 1, kJustifyRight, 0, 10, kJustifyRight, 0, 0},
    {240, 0, kJustifyCenter, 10, 10, kJustifyCenter, 0, 0},
    {300, 2, kJustifyCenter, 0, 0, kJustifyLeft, 30, 5},
    {120, 0, kJustifyLeft, 90, 0, kJustifyRight, 0, 7},
};

class TextMeasuring : public CFontDataTest
{
};

TEST_F(TextMeasuring, TheMeasuredLayoutIsWhereItsGlyphsAreDrawn)
{
    for (const char* family : {"!default.ttf", "Serif.ttf"}) {
        for (const float size : {11.0f, 16.0f}) {
            CFont font;
            Prepare(font, family, size);
            for (const char* paragraph : kParagraphs) {
                for (const CTextLayoutParams& layout : kLayouts) {
                    SCOPED_TRACE(testing::Message() << family << " " << size << " " << layout.m_Width << " "
                                                    << layout.m_FirstJustification << ": " << paragraph);
                    const CStr text(paragraph);
                    CRecordingFrame frame;
                    // The origin is away from zero, so a measurement that wrongly included it
                    // would show up; the comparisons below subtract 40 and 30 again.
                    const int32_t lines = font.DrawWrapped(&frame, 40, 30, text, layout);
                    // The extent reaches the right edge of the rightmost glyph frame.
                    int32_t right = 40;
                    // The distinct rows in drawing order. Comparing with the last entry is enough
                    // because the glyphs of one line are recorded one after another.
                    std::vector<int32_t> rows;
                    for (const CRecordingFrame::CDrawn& drawn : frame.m_Drawn) {
                        right = std::max(right, drawn.m_X + drawn.m_pSource->GetWidth());
                        if (rows.empty() || rows.back() != drawn.m_Y)
                            rows.push_back(drawn.m_Y);
                    }
                    EXPECT_EQ(int32_t(font.GetLayoutWidth(text, layout)), right - 40);
                    // A line without glyphs, such as a first line too narrow for its word, counts
                    // as a line but leaves no row.
                    EXPECT_GE(lines, int32_t(rows.size()));
                    const int32_t advance = font.GetLineHeight() + layout.m_LineSpacing;
                    // The advance includes the spacing after each line, and the one after the last
                    // line is not part of the height.
                    EXPECT_EQ(font.GetLayoutHeight(text, layout), lines * advance - layout.m_LineSpacing);
                    // Every line is drawn in its own row of the layout.
                    for (const int32_t y : rows)
                        EXPECT_EQ((y - 30) % advance, 0) << y;
                    // Lines stay inside the layout's width.
                    EXPECT_LE(right - 40, int32_t(layout.m_Width));
                }
            }
        }
    }
}

TEST_F(TextMeasuring, ALineIsAsWideAsWhatItDraws)
{
    CFont font;
    Prepare(font, "!default.ttf", 14);
    for (const char* paragraph : kParagraphs) {
        for (const int32_t justification : {kJustifyLeft, kJustifyCenter, kJustifyRight}) {
            const CStr text(paragraph);
            CRecordingFrame frame;
            // DrawLine does not wrap, and line breaks in the text neither draw nor take width, so
            // the paragraph with several lines comes out as a single row here too.
            font.DrawLine(&frame, 500, 0, text, justification);
            ASSERT_FALSE(frame.m_Drawn.empty());
            // Spaces are recorded as glyphs. The paragraph that begins and ends with spaces
            // therefore still starts at its first recorded glyph and ends at its last one.
            const int32_t left = frame.m_Drawn.front().m_X;
            const CRecordingFrame::CDrawn& last = frame.m_Drawn.back();
            const int32_t width = int32_t(font.GetTextWidth(text));
            EXPECT_EQ(last.m_X + last.m_pSource->GetWidth() - left, width);
            EXPECT_EQ(left, justification == kJustifyLeft    ? 500
                            : justification == kJustifyRight ? 500 - width
                                                             : 500 - width / 2);
        }
    }
}

// The bounds of the pixels that differ from the background, in frame pixels; empty
// when none does.
CIntRect InkedBounds(const CFrame& frame, uint32_t background)
{
    // Starts inside out, so that the first differing pixel sets all four sides.
    CIntRect ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < frame.GetHeight(); ++y) {
        for (int32_t x = 0; x < frame.GetWidth(); ++x) {
            if (frame.GetPixelValue(x, y) == background)
                continue;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            // Right and bottom lie one past the last pixel: a single pixel at (5, 7) gives 5, 7,
            // 6, 8.
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    }
    // Without any ink the rectangle is still inside out; returning a zero one keeps those extreme
    // values away from the callers' sums.
    return ink.IsEmpty() ? CIntRect{} : ink;
}

TEST_F(TextMeasuring, TheInkOfAWrappedParagraphLiesInsideItsMeasuredLayout)
{
    for (const char* family : {"!default.ttf", "Serif.ttf"}) {
        CFont font;
        Prepare(font, family, 14);
        const int32_t ascent = font.GetAscent();
        for (const char* paragraph : kParagraphs) {
            for (const CTextLayoutParams& layout : kLayouts) {
                SCOPED_TRACE(testing::Message() << family << " " << layout.m_Width << " "
                                                << layout.m_FirstJustification << ": " << paragraph);
                const CStr text(paragraph);
                CFrame frame;
                // Large enough for the widest layout, which ends at 40 + 300, because ink clipped
                // at the frame's edge would falsify the bounds.
                frame.Create(400, 400, 16);
                const int32_t lines = font.DrawWrapped(&frame, 40, 30, text, layout);
                // The new frame is not filled first, so 0 is taken as its background value.
                const CIntRect ink = InkedBounds(frame, 0);
                // Stops here when nothing was drawn, since the bounds checked below would then
                // mean nothing.
                ASSERT_FALSE(ink.IsEmpty());
                const int32_t width = int32_t(font.GetLayoutWidth(text, layout));
                const int32_t height = font.GetLayoutHeight(text, layout);
                EXPECT_GE(ink.left, 40);
                EXPECT_LE(ink.right, 40 + width);
                // The last glyph's side bearing is all that is left of the width.
                EXPECT_GE(ink.right, 40 + width - 2);
                // A line's glyphs reach from 1 - descent above its row to 1 + ascent
                // below it; the layout's height steps from one row to the next.
                const int32_t descent = 1 + ascent - font.GetLineHeight();
                EXPECT_GE(ink.top, 30 + 1 - descent);
                // The height minus one line height is the offset of the last row. With a height of
                // 50 and a line height of 16, for example, that row starts at 30 + 34 = 64.
                EXPECT_LE(ink.bottom, 30 + height - font.GetLineHeight() + 1 + ascent);
                EXPECT_EQ(height, lines * font.GetLineHeight() + (lines - 1) * layout.m_LineSpacing);
            }
        }
    }
}

TEST_F(TextMeasuring, ALineOfTextInksWithinItsWidth)
{
    CFont font;
    Prepare(font, "!default.ttf", 18);
    for (const int32_t justification : {kJustifyLeft, kJustifyCenter, kJustifyRight}) {
        CFrame frame;
        frame.Create(600, 60, 16);
        const CStr text("Jumpy wizards quiz the gnome.");
        // x lies in the middle of the frame, so the text has 300 pixels on either side and can
        // end, start or be centred there without being clipped.
        font.DrawLine(&frame, 300, 20, text, justification);
        const CIntRect ink = InkedBounds(frame, 0);
        const int32_t width = int32_t(font.GetTextWidth(text));
        // The same rule as for recorded glyphs: the line starts at x, ends at x or has half its
        // width before x.
        const int32_t left = justification == kJustifyLeft ? 300 : justification == kJustifyRight ? 300 - width
                                                                                                  : 300 - width / 2;
        EXPECT_GE(ink.left, left);
        // The ink may begin a little after the line does, because a glyph's frame can have empty
        // columns before its first inked pixel; the right side is given 3 pixels for the same
        // reason.
        EXPECT_LE(ink.left, left + 2);
        EXPECT_LE(ink.right, left + width);
        EXPECT_GE(ink.right, left + width - 3);
    }
}

// A page for people to look at: wrapped, justified paragraphs in two faces and sizes,
// each inside the outline of its layout, on a dark background.
TEST_F(TextMeasuring, ASamplePageOfWrappedAndJustifiedText)
{
    CFrame page;
    page.Create(760, 560, 16);
    const CColor background(24, 32, 56, 255);
    const CColor outline(70, 80, 110, 255);
    page.FillColor(background);

    CFont heading;
    Prepare(heading, "Serif.ttf", 26);
    // GetColor gives access to the font's own colour, so the change holds for everything this font
    // draws afterwards.
    heading.GetColor().SetRgba(255, 220, 140, 255);
    CFont body;
    Prepare(body, "!default.ttf", 13);
    CFont serif;
    Prepare(serif, "Serif.ttf", 15);
    serif.GetColor().SetRgba(200, 230, 255, 255);

    struct CBlock
    {
        // Points to one of the fonts declared above, which must outlive the blocks.
        CFont* m_pFont;
        int32_t m_X;
        int32_t m_Y;
        CTextLayoutParams m_Layout;
        const char* m_Text;
    };
    const CBlock blocks[] = {
        {&heading, 20, 24, {720, 0, kJustifyCenter, 0, 0, kJustifyCenter}, "Glyphs, Lines and Paragraphs"},
        {&body, 20, 80, {340, 4, kJustifyLeft, 24, 0, kJustifyLeft, 0, 0},
         "Left justified with a first-line indent: the quick brown fox jumps over the lazy dog, and then "
         "the five boxing wizards jump quickly over every fence in sight.\nA second paragraph starts again "
         "with the indent. Descenders (g, j, p, q, y) hang below the baseline."},
        {&body, 400, 80, {340, 4, kJustifyRight, 0, 0, kJustifyRight, 0, 0},
         "Right justified: every line of this paragraph ends at the right edge of its box, whatever the "
         "length of its last word, so the ragged edge is on the left."},
        {&serif, 20, 300, {340, 6, kJustifyCenter, 0, 0, kJustifyCenter, 0, 0},
         "Centred lines in DejaVu Serif: Sphinx of black quartz, judge my vow! How vexingly quick daft "
         "zebras jump."},
        {&serif, 400, 300, {340, 6, kJustifyLeft, 0, 0, kJustifyLeft, 36, 0},
         "A hanging indent: the first line starts at the edge and the lines after it start further in, as "
         "in a list of notes or a bibliography entry."},
    };
    for (const CBlock& block : blocks) {
        const CStr text(block.m_Text);
        // The height has to be known before drawing, because the outline goes onto the page first
        // and the text on top of it.
        const int32_t height = block.m_pFont->GetLayoutHeight(text, block.m_Layout);
        // The box is 4 pixels wider at each side and 6 higher at top and bottom than the layout:
        // the heading, 720 wide at x 20, gets an outline from 16 to 744.
        page.DrawRectOutline(CIntRect{block.m_X - 4, block.m_Y - 6, block.m_X + int32_t(block.m_Layout.m_Width) + 4,
                                      block.m_Y + height + 6},
                             outline);
        block.m_pFont->DrawWrapped(&page, block.m_X, block.m_Y, text, block.m_Layout);
    }
    // Cells as wide as '8' make the digit groups line up whatever their own widths are.
    body.DrawLine(&page, 20, 520, CStr("Fixed cells: 0123456789 | 1111111111 | 8888888888"), kJustifyLeft, '8');
    // The path that comes back is empty when the picture could not be written.
    EXPECT_FALSE(ZmWriteTestPicture("text/wrapped-and-justified", page).empty());

    // Small glyphs enlarged: descenders, accents and the spacing of narrow letters.
    CFrame close;
    close.Create(230, 44, 16);
    close.FillColor(background);
    // Each \xe9 is one byte, the Latin-1 code of an accented e. The escape ends at the 't' and at
    // the space because neither is a hex digit; a letter from a to f would be read as part of it.
    body.DrawLine(&close, 4, 4, CStr("Quigley jumps, fig \xe9t\xe9 @ 100%"), kJustifyLeft);
    serif.DrawLine(&close, 4, 24, CStr("Ill-fitting glyph jQ{}"), kJustifyLeft);
    EXPECT_FALSE(ZmWriteTestPicture("text/glyphs-enlarged", close, 4).empty());
    // The page holds 16-bit pixels, so the background is compared in its 565 form and not as four
    // separate channels.
    EXPECT_FALSE(InkedBounds(page, CColor(24, 32, 56, 255).m_Rgb565).IsEmpty());
}

} // namespace
