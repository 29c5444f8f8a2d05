#include "graphics/text/Font.h"

#include "tests/graphics/text/FontFixtures.h"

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
    "Pack my box with five dozen liquor jugs.\nSphinx of black quartz, judge my vow!\n\nHow vexingly quick daft "
    "zebras jump; the job requires extra pluck and zeal from every young wage earner.",
    "Incomprehensibilities notwithstanding, antidisestablishmentarianism persists   in  spaced   text.",
    "   Leading spaces, trailing spaces   ",
    "Gyp jig fly, quay jog: descenders and ascenders hang below and above every line of text here.",
};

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
                    const int32_t lines = font.DrawWrapped(&frame, 40, 30, text, layout);
                    // The extent reaches the right edge of the rightmost glyph frame.
                    int32_t right = 40;
                    std::vector<int32_t> rows;
                    for (const CRecordingFrame::CDrawn& drawn : frame.m_Drawn) {
                        right = std::max(right, drawn.m_X + drawn.m_pSource->GetWidth());
                        if (rows.empty() || rows.back() != drawn.m_Y)
                            rows.push_back(drawn.m_Y);
                    }
                    EXPECT_EQ(int32_t(font.GetLayoutWidth(text, layout)), right - 40);
                    EXPECT_GE(lines, int32_t(rows.size()));
                    const int32_t advance = font.GetLineHeight() + layout.m_LineSpacing;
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
            font.DrawLine(&frame, 500, 0, text, justification);
            ASSERT_FALSE(frame.m_Drawn.empty());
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

} // namespace
