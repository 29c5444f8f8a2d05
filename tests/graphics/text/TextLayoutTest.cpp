/*
 * Checks how a font measures, justifies, fits, cuts, wraps and caches text, using glyphs of fixed
 * widths so that the expected numbers can be added up by hand. Text is drawn into a recording
 * frame, and two helpers turn its record into bare x positions or into lines, which the tests
 * compare with tables of cases. The wrapped layouts run as one parameterised test that draws and
 * measures each case and expects both to agree. Fitting and wrapping treat the width as an
 * exclusive limit: a run of glyphs fits only while its sum stays below it.
 */
#include "graphics/text/Font.h"

#include "objects/lists/StaticNameList.h"
#include "tests/graphics/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

namespace {

// One drawn line: where its first glyph went and the characters drawn.
struct CLine
{
    // The position of the first recorded glyph; the glyphs after it in the same row add only their
    // characters.
    int32_t m_X;
    int32_t m_Y;
    std::string m_Text;
    // Lets EXPECT_EQ compare whole vectors of lines in one step.
    bool operator==(const CLine&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print a mismatch as
// readable lines instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const CLine& line)
{
    return out << "(" << line.m_X << ", " << line.m_Y << ", \"" << line.m_Text << "\")";
}

// The recorded glyphs as lines, one per hot-spot row, in drawing order.
std::vector<CLine> LinesOf(const CRecordingFrame& frame, const CFixedMetricsFont& font)
{
    std::vector<CLine> lines;
    for (const CRecordingFrame::CDrawn& drawn : frame.m_Drawn) {
        // A new entry starts only when the row changes, so a line without glyphs leaves no trace:
        // "ab\n\ncd" gives rows 0 and 20 and nothing for row 10.
        if (lines.empty() || lines.back().m_Y != drawn.m_Y)
            lines.push_back({drawn.m_X, drawn.m_Y, ""});
        // The frame remembers the glyph's source and not its character, so the font passed in must
        // be the one that drew the frame.
        lines.back().m_Text += char(font.CodeOf(drawn.m_pSource));
    }
    return lines;
}

// Where each glyph's hot spot went.
std::vector<int32_t> XsOf(const CRecordingFrame& frame)
{
    std::vector<int32_t> xs;
    for (const CRecordingFrame::CDrawn& drawn : frame.m_Drawn)
        xs.push_back(drawn.m_X);
    return xs;
}

// The length is passed explicitly, counted in UTF-16 units.
CStr Wide(const std::u16string& text) { return CStr(text.c_str(), unsigned(text.size())); }

class TextLayout : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the font starts with no cached layout and
    // a compute count of zero. The tests rely on these widths: 5 for a, b and c, 2 for 'i' and
    // '.', 3 for a space, 7 for '8' and 9 for 'W'; '#' has no glyph.
    CFixedMetricsFont m_Font{SimpleWidths()};
};

TEST_F(TextLayout, TextWidthsSumTheGlyphsOfPrintableCodes)
{
    const struct
    {
        CStr m_Text;
        // -1 takes the whole text and a count beyond the end stops at the end, so "abc" with 10 is
        // still 15 wide.
        int32_t m_Count;
        // Control codes and characters without a glyph add nothing: "a#b" is 5 + 5 = 10, and "W
        // i." is 9 + 3 + 2 + 2 = 16.
        uint32_t m_Width;
    } cases[] = {
        {CStr("abc"), -1, 15},     {CStr("abc"), 2, 10},        {CStr("abc"), 0, 0},
        {CStr("abc"), 10, 15},     {CStr("a\tb\rc\n"), -1, 15}, {CStr("W i."), -1, 16},
        {CStr(""), -1, 0},         {CStr("a#b"), -1, 10},       {Wide(u"ab\u0416"), -1, 10},
        {CStr("\x14"), -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Font.GetTextWidth(c.m_Text, c.m_Count), c.m_Width) << c.m_Text.GetText() << " " << c.m_Count;
    EXPECT_EQ(m_Font.GetTextWidthNarrow("abc", 1), 5u);
    EXPECT_EQ(m_Font.GetTextWidthNarrow("ab", 7), 10u);
    // A null text measures as empty.
    EXPECT_EQ(m_Font.GetTextWidthNarrow(nullptr), 0u);
    EXPECT_EQ(m_Font.GetTextWidthWide(u"abW", -1), 19u);
    EXPECT_EQ(m_Font.GetTextWidthWide(u"abW", 2), 10u);
    // The space counts as printable, the tab and \x14 do not, which leaves a, b, space and c. The
    // literal is split because the hex escape would otherwise take in the 'c' as another digit.
    EXPECT_EQ(CFont::CountPrintableChars(CStr("a\tb \x14" "c")), 4u);
}

TEST_F(TextLayout, ALineStartsEndsOrCentresAtX)
{
    const struct
    {
        const char* m_Text;
        int32_t m_Justification;
        int32_t m_X;
        // 0 lets each glyph take its own width; any other code here gives every cell the width of
        // that character's glyph.
        uint32_t m_FixedWidthCode;
        // Worked for "i8W" ending at 100: three cells of 7 start at 79, so 'i' goes to 79 + (7 -
        // 2) / 2 = 81, '8' to 86, and 'W', 2 pixels wider than its cell, to 93 - 1 = 92.
        std::vector<int32_t> m_Xs;
    } cases[] = {
        {"ab", kJustifyLeft, 10, 0, {10, 15}},
        {"ab", kJustifyRight, 30, 0, {20, 25}},
        {"Wabcdi", kJustifyCenter, 100, 0, {85, 94, 99, 104, 109, 114}}, // 31 pixels wide
        {"abc.", kJustifyCenter, 50, 0, {42, 47, 52, 57}},               // 17: half is 8
        {"ab", 7, 10, 0, {10, 15}},                                       // unknown: left
        {"a\tb\rc", kJustifyLeft, 0, 0, {0, 5, 10}},
        {"a#b", kJustifyLeft, 0, 0, {0, 5}},                              // no glyph, no room
        // Cells as wide as '8' (7): each glyph centred in its cell, a wider one
        // reaching out by half its surplus, rounded toward zero.
        {"i8W", kJustifyLeft, 0, '8', {2, 7, 13}},
        {"i8W", kJustifyRight, 100, '8', {81, 86, 92}},
        {"i8W", kJustifyCenter, 100, '8', {92, 97, 103}},
        // Control codes take no cell and draw nothing.
        {"i\t8", kJustifyLeft, 0, '8', {2, 7}},
        {"", kJustifyCenter, 0, '8', {}},
    };
    for (const auto& c : cases) {
        // A new frame for each case, since the recorded glyphs add up over the calls that draw
        // into it.
        CRecordingFrame frame;
        m_Font.DrawLineSz(&frame, c.m_X, 7, c.m_Text, c.m_Justification, c.m_FixedWidthCode);
        EXPECT_EQ(XsOf(frame), c.m_Xs) << c.m_Text << " " << c.m_Justification;
        for (const CRecordingFrame::CDrawn& drawn : frame.m_Drawn)
            EXPECT_EQ(drawn.m_Y, 7);
    }
}

TEST_F(TextLayout, AFixedWidthLineWithJustificationTwoEndsAtX)
{
    CRecordingFrame frame;
    m_Font.DrawLine(&frame, 100, 0, CStr("8888"), kJustifyRight, '8');
    ASSERT_EQ(frame.m_Drawn.size(), 4u);
    // Four cells of 7 start at 72, so the last '8' sits at 93 and its right edge falls exactly on
    // 100.
    EXPECT_EQ(frame.m_Drawn.back().m_X + m_Font.GetCharWidth('8'), 100);
}

TEST_F(TextLayout, LinesSplitAtLineBreaks)
{
    const struct
    {
        const char* m_Text;
        int32_t m_Spacing;
        // The text after the last break counts only when there is some: "ab\n" gives 1 and the
        // empty text 0, while "\n" gives 1 although it draws no glyph.
        int32_t m_Count;
        std::vector<CLine> m_Lines;
        // The height, unlike the count, includes the line after a final break: "\n" with spacing 5
        // is 10 + 5 + 10 = 25, and an empty text still takes one line of 10.
        int32_t m_Height;
        uint32_t m_Widest;
    } cases[] = {
        {"ab\ncde", 2, 2, {{0, 0, "ab"}, {0, 12, "cde"}}, 22, 15},
        {"ab\n", 2, 1, {{0, 0, "ab"}}, 22, 10},
        {"a\n", 0, 1, {{0, 0, "a"}}, 20, 5},
        {"ab\n\ncd", 0, 3, {{0, 0, "ab"}, {0, 20, "cd"}}, 30, 10},
        {"", 5, 0, {}, 10, 0},
        {"\n", 5, 1, {}, 25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Text);
        CRecordingFrame frame;
        EXPECT_EQ(m_Font.DrawLinesSz(&frame, 0, 0, c.m_Text, c.m_Spacing, kJustifyLeft), c.m_Count);
        EXPECT_EQ(LinesOf(frame, m_Font), c.m_Lines);
        EXPECT_EQ(m_Font.GetLinesHeightSz(c.m_Text, c.m_Spacing), c.m_Height);
        EXPECT_EQ(m_Font.GetWidestLineSz(c.m_Text), c.m_Widest);
        EXPECT_EQ(m_Font.GetWidestLine(CStr(c.m_Text)), c.m_Widest);
    }
}

TEST(TextFit, WordsFitWhileTheRunningSumStaysBelowTheWidth)
{
    // "abc " is 20 pixels wide and "def" 18.
    CFixedMetricsFont font({{'a', 5}, {'b', 5}, {'c', 7}, {' ', 3}, {'d', 6}, {'e', 6}, {'f', 6}});
    const struct
    {
        CStr m_Text;
        // Exclusive: all of "abc def" is 20 + 18 = 38 pixels, so it needs a width of 39, and at 38
        // only "abc " fits.
        uint32_t m_Width;
        // Applies when not even the first word fits. "abcdef" in 35 then gives 5 characters,
        // because 17 + 6 + 6 = 29 is below the width and the sixth would bring the sum to 35.
        bool m_BreakInsideWords;
        // The number of characters taken, including a space after the last word and the line break
        // that ends the line.
        uint32_t m_Fit;
    } cases[] = {
        {CStr("abc def"), 38, false, 4},
        {CStr("abc def"), 39, false, 7},
        {CStr("abc def"), 20, false, 0},
        {CStr("abc def"), 20, true, 3},   // the space would reach the width
        {CStr("abcdef"), 35, false, 0},
        {CStr("abcdef"), 35, true, 5},
        {CStr("abcdef"), 36, false, 6},
        {CStr("abc\ndef"), 17, true, 0},  // a line break was marked: no characters
        {CStr("abc\ndef"), 18, false, 4},
        {CStr("abc def\nabc"), 100, false, 8},
        {CStr("abc  def"), 24, false, 5}, // a lone space is a word of its own
        {CStr(" "), 10, false, 1},
        {CStr(""), 10, true, 0},
        {CStr("abc"), 0, true, 0},
        {Wide(u"abc def"), 20, false, 3}, // wide text: always by characters
        {Wide(u"a\nb c"), 100, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_Text.ToNarrowText().GetText() << " " << c.m_Width);
        EXPECT_EQ(font.FitWordsToWidth(c.m_Text, c.m_Width, nullptr, c.m_BreakInsideWords), c.m_Fit);
        // The output starts with a character of its own to show that the fitted text is appended
        // and does not replace what was there.
        CStr output(">");
        EXPECT_EQ(font.FitWordsToWidth(c.m_Text, c.m_Width, &output, c.m_BreakInsideWords), c.m_Fit);
        CStr expected(">");
        expected.Append(c.m_Text.Mid(0, c.m_Fit));
        EXPECT_EQ(output, expected);
    }
}

TEST(TextFit, WrappingBreaksAtWordsAndKeepsLineBreaks)
{
    CFixedMetricsFont font({{'a', 5}, {'b', 5}, {'c', 7}, {' ', 3}, {'d', 6}, {'e', 6}, {'f', 6}});
    const struct
    {
        CStr m_Text;
        uint32_t m_Width;
        // Spaces at a break are dropped, spaces at the start are kept. In a width of 30, "abc
        // def" reaches 17 + 9 = 26 with its spaces, "def" would bring it to 44, and the line ends
        // after "abc". When not even one character fits, as with 'a' in a width of 5, the result
        // is empty.
        CStr m_Wrapped;
    } cases[] = {
        {CStr("abc def abc"), 30, CStr("abc\ndef\nabc")},
        {CStr("abc def abc"), 100, CStr("abc def abc")},
        {CStr("abc\n\ndef"), 100, CStr("abc\n\ndef")},
        {CStr("abc\n"), 100, CStr("abc")},
        {CStr("  abc  "), 100, CStr("  abc")},
        {CStr("abc   def"), 30, CStr("abc\ndef")},
        {CStr("abcdefabc"), 20, CStr("abc\ndef\nabc")},
        // A long word before a line break is broken like any other.
        {CStr("abcdef\nabc"), 20, CStr("abc\ndef\nabc")},
        {CStr("abc"), 5, CStr("")},
        {Wide(u"abcdef"), 20, Wide(u"abc\ndef")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_Text.ToNarrowText().GetText() << " " << c.m_Width);
        EXPECT_EQ(font.WrapToString(c.m_Text, c.m_Width), c.m_Wrapped);
        // WrapToStringSz takes narrow text, so the wide case goes through the CStr form only.
        if (!c.m_Text.IsWide()) {
            EXPECT_EQ(font.WrapToStringSz(c.m_Text.GetText(), c.m_Width), c.m_Wrapped);
        }
    }
}

// A word broken across many lines is looked at a few times per character, not once
// more for every line it gives: measuring the whole rest of the word for each line
// made laying it out quadratic in its length.
// Lines 10 pixels high, 2 apart: n lines take 12n - 2 pixels. The lines that do not
// fit are left out and the last one kept ends in "..." (6 pixels) within the width.
TEST(TextFit, LinesBeyondAHeightAreLeftOutTheLastKeptEndingInAnEllipsis)
{
    CFixedMetricsFont font(SimpleWidths());
    const struct
    {
        const char* m_Text;
        // Three lines need 3 * 12 - 2 = 34, so 33 drops the last one. A height too small for a
        // single line still keeps the first, and a final line break does not count as a further
        // line.
        int32_t m_Height;
        // Exclusive here too: "cd..." is 10 + 6 = 16 pixels, so a width of 16 leaves "c...". The
        // ellipsis itself is kept even when it does not fit, as at width 6.
        uint32_t m_Width;
        // Shortening drops whole words where it can: "one two three" loses all of "three", and
        // only a line made of a single word is cut inside it.
        const char* m_Kept;
    } cases[] = {
        {"ab\ncd\nef", 34, 100, "ab\ncd\nef"},
        {"ab\ncd\nef", 33, 100, "ab\ncd..."},
        {"ab\ncd\nef", 33, 16, "ab\nc..."},
        {"ab\ncd\nef", 33, 6, "ab\n..."},
        {"ab\ncd\nef", 5, 100, "ab..."},
        {"ab\ncd\n", 22, 100, "ab\ncd\n"},
        {"ab\ncd\n\n", 22, 100, "ab\ncd..."},
        {"one two three\nfour", 10, 60, "one two..."},
        {"", 0, 100, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.m_Text) + " in " + std::to_string(c.m_Width) + " x " + std::to_string(c.m_Height));
        EXPECT_STREQ(font.CutLinesToHeight(CStr(c.m_Text), c.m_Height, 2, c.m_Width).GetText(), c.m_Kept);
    }
}

TEST(TextFit, ALongWordTakesAFewGlyphLookUpsPerCharacter)
{
    const std::string word(10000, 'a');
    // Five letters of 5 pixels fit below 30: the word makes 2000 lines.
    const struct
    {
        std::string m_Text;
        uint32_t m_Lines;
        // The letters alone; the spaces around the long word fall at breaks and are not drawn.
        uint32_t m_Glyphs;
    } cases[] = {
        {word, 2000, 10000},
        {word + "\nbb", 2001, 10002},
        {"bb " + word + " bb", 2002, 10004},
    };
    const CTextLayoutParams params{30};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Lines);
        const CStr text(c.m_Text.c_str());
        // A limit that grows in step with the text: 40000 requests for the word of 10000 letters.
        // Measuring the whole remaining word for each of its 2000 lines would take millions.
        const uint32_t bound = 4 * text.GetLength();

        // Each operation gets a font of its own, so that its requests are counted apart and no
        // layout cached by another one lowers them.
        CFixedMetricsFont measuring(SimpleWidths());
        EXPECT_EQ(measuring.GetLayoutHeight(text, params), int32_t(10 * c.m_Lines));
        EXPECT_LT(measuring.Requests(), bound);

        CFixedMetricsFont drawing(SimpleWidths());
        CRecordingFrame frame;
        EXPECT_EQ(drawing.DrawWrapped(&frame, 0, 0, text, params), int32_t(c.m_Lines));
        EXPECT_EQ(frame.m_Drawn.size(), c.m_Glyphs);
        // Drawing asks for each glyph once more than measuring does, hence the added glyph count.
        EXPECT_LT(drawing.Requests(), bound + c.m_Glyphs);

        CFixedMetricsFont wrapping(SimpleWidths());
        const CStr wrapped = wrapping.WrapToString(text, 30);
        EXPECT_EQ(wrapped.CountLines(), c.m_Lines);
        // One line break stands between neighbouring lines, which makes one fewer than there are
        // lines.
        EXPECT_EQ(wrapped.GetLength(), c.m_Glyphs + c.m_Lines - 1);
        EXPECT_LT(wrapping.Requests(), bound);
    }
}

// A wrapped layout case: the eight parameters, the text, the lines drawn at (0, 0),
// the measured width and height.
struct CLayoutCase
{
    const char* m_Name;
    // In order: width, line spacing, then justification, left and right indent of a paragraph's
    // first line, then the same three for its other lines. Values left out behave as zero.
    CTextLayoutParams m_Params;
    const char* m_Text;
    // Only lines with glyphs are listed, so there can be fewer of them than m_LineCount says.
    std::vector<CLine> m_Lines;
    int32_t m_LineCount;
    // The right edge of the widest line counted from the layout's left edge, indents included:
    // centred "ab i" is 15 wide, starts at 25 - 7 = 18 and gives 33.
    uint32_t m_Width;
    int32_t m_Height;
};

void PrintTo(const CLayoutCase& c, std::ostream* out) { *out << c.m_Name; }

// Letters are 5 pixels, spaces 3; "aaaa " is 23 and a line is 10 high.
const CLayoutCase kLayoutCases[] = {
    // A line is drawn and measured without the spaces it was broken after.
    {"two lines", {50}, "aaaa bbbb cccc", {{0, 0, "aaaa bbbb"}, {0, 10, "cccc"}}, 2, 43, 20},
    {"spacing", {50, 4}, "aaaa bbbb cccc", {{0, 0, "aaaa bbbb"}, {0, 14, "cccc"}}, 2, 43, 24},
    {"right", {50, 0, kJustifyRight, 0, 0, kJustifyRight}, "aaaa bbbb cccc",
     {{7, 0, "aaaa bbbb"}, {30, 10, "cccc"}}, 2, 50, 20},
    {"centred", {51, 0, kJustifyCenter, 0, 0, kJustifyCenter}, "aaaa bbbb cccc",
     {{4, 0, "aaaa bbbb"}, {15, 10, "cccc"}}, 2, 47, 20},
    // A centred line of odd width in an even width ends where it is drawn.
    {"centred odd", {50, 0, kJustifyCenter}, "ab i", {{18, 0, "ab i"}}, 1, 33, 10},
    {"indents", {60, 0, kJustifyLeft, 10, 5, kJustifyLeft, 2, 0}, "aaaa bbbb cccc dddd eeee",
     {{10, 0, "aaaa"}, {2, 10, "bbbb cccc"}, {2, 20, "dddd eeee"}}, 3, 45, 30},
    {"right with indents", {60, 0, kJustifyRight, 10, 5, kJustifyRight, 2, 0}, "aaaa bbbb cccc",
     {{35, 0, "aaaa"}, {17, 10, "bbbb cccc"}}, 2, 60, 20},
    // The first line is too narrow for a word: it stays empty, the rest follows.
    {"narrow first line", {50, 0, kJustifyLeft, 20, 20, kJustifyLeft, 0, 0}, "aaaa bbbb",
     {{0, 10, "aaaa bbbb"}}, 2, 43, 20},
    {"paragraphs", {50}, "aaaa\nbbbb bbbb\n\ncccc\n", {{0, 0, "aaaa"}, {0, 10, "bbbb bbbb"}, {0, 20, "cccc"}}, 3,
     43, 30},
    {"empty paragraph under a narrow first line", {50, 0, kJustifyLeft, 30, 0}, "\n", {}, 1, 0, 10},
    {"spaces only", {50}, "     ", {}, 0, 0, 0},
    {"leading spaces", {50}, "   aaaa", {{0, 0, "aaaa"}}, 1, 20, 10},
    {"spaces at a break", {30}, "aaaa    bbbb", {{0, 0, "aaaa"}, {0, 10, "bbbb"}}, 2, 20, 20},
    {"spaces after the fit", {30}, "aaaa    ", {{0, 0, "aaaa"}}, 1, 20, 10},
    // Spaces are skipped only as many as the last line held: the rest is a line.
    {"more spaces than a line holds", {30}, "aaaa            ", {{0, 0, "aaaa"}}, 2, 20, 20},
    // Such a line of spaces draws nothing, so it is as wide as nothing, whatever its
    // justification and indent.
    {"a line of spaces at the right", {30, 0, kJustifyLeft, 0, 0, kJustifyRight}, "aaaa            ",
     {{0, 0, "aaaa"}}, 2, 20, 20},
    {"a centred line of spaces", {30, 0, kJustifyLeft, 0, 0, kJustifyCenter}, "aa                ",
     {{0, 0, "aa"}}, 2, 10, 20},
    {"an indented line of spaces", {30, 0, kJustifyLeft, 0, 0, kJustifyLeft, 25, 0}, "aaaa            ",
     {{0, 0, "aaaa"}}, 2, 20, 20},
    {"long word", {30}, "abcdefghjklmnopq", {{0, 0, "abcde"}, {0, 10, "fghjk"}, {0, 20, "lmnop"}, {0, 30, "q"}},
     4, 25, 40},
    // Indents wider than the layout wrap the available width around: nothing wraps.
    {"indent wider than the layout", {20, 0, kJustifyLeft, 30, 0}, "aaaa bbbb cccc", {{30, 0, "aaaa bbbb cccc"}},
     1, 96, 10},
    {"empty", {50}, "", {}, 0, 0, 0},
};

// Adds the case parameter to the fixed-width font. Each case runs on its own fixture, so no layout
// is carried over from the case before.
class WrappedLayout : public TextLayout, public ::testing::WithParamInterface<CLayoutCase>
{
};

TEST_P(WrappedLayout, DrawsAndMeasuresTheSameLines)
{
    const CLayoutCase& c = GetParam();
    const CTextLayoutParams& p = c.m_Params;
    CRecordingFrame frame;
    // An indent is taken off before words are fitted, and the space after a word counts towards
    // the limit: in "indents" the first line has 60 - 10 - 5 = 45 pixels, "aaaa bbbb " needs 46,
    // and so only "aaaa" stays there.
    EXPECT_EQ(m_Font.DrawWrapped(&frame, 0, 0, CStr(c.m_Text), p), c.m_LineCount);
    EXPECT_EQ(LinesOf(frame, m_Font), c.m_Lines);
    CRecordingFrame sz;
    // The same layout with its parameters passed one by one; they must stay in the order of the
    // fields of CTextLayoutParams.
    EXPECT_EQ(m_Font.DrawWrappedSz(&sz, 0, 0, c.m_Text, p.m_Width, p.m_LineSpacing, p.m_FirstJustification,
                                   p.m_FirstLeftIndent, p.m_FirstRightIndent, p.m_OtherJustification,
                                   p.m_OtherLeftIndent, p.m_OtherRightIndent),
              c.m_LineCount);
    EXPECT_EQ(LinesOf(sz, m_Font), c.m_Lines);
    // Without a frame nothing is drawn, but the lines are still laid out and counted.
    EXPECT_EQ(m_Font.DrawWrapped(nullptr, 0, 0, CStr(c.m_Text), p), c.m_LineCount);

    const CStr text(c.m_Text);
    EXPECT_EQ(m_Font.GetLayoutHeight(text, p), c.m_Height);
    EXPECT_EQ(m_Font.GetLayoutWidth(text, p), c.m_Width);
    EXPECT_EQ(m_Font.GetLayoutHeightSz(c.m_Text, p.m_Width, p.m_LineSpacing, p.m_FirstJustification,
                                       p.m_FirstLeftIndent, p.m_FirstRightIndent, p.m_OtherJustification,
                                       p.m_OtherLeftIndent, p.m_OtherRightIndent),
              c.m_Height);
    EXPECT_EQ(m_Font.GetLayoutWidthSz(c.m_Text, p.m_Width, p.m_LineSpacing, p.m_FirstJustification,
                                      p.m_FirstLeftIndent, p.m_FirstRightIndent, p.m_OtherJustification,
                                      p.m_OtherLeftIndent, p.m_OtherRightIndent),
              c.m_Width);

    // The drawn lines end within the measured width.
    for (const CLine& line : c.m_Lines)
        EXPECT_LE(line.m_X + int32_t(m_Font.GetTextWidth(CStr(line.m_Text.c_str()))), int32_t(c.m_Width));
}

INSTANTIATE_TEST_SUITE_P(Cases, WrappedLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) {
                             std::string name = info.param.m_Name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them to be unique, so two cases must not differ in
                             // punctuation alone. The cast below keeps a negative char away from
                             // isalnum, for which it would be undefined.
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(TextLayout, AParagraphAdvancesYByItsHeight)
{
    const CTextLayoutParams params{50, 3};
    CRecordingFrame frame;
    int32_t y = 100;
    EXPECT_EQ(m_Font.DrawWrappedParagraph(&frame, 5, y, CStr("aaaa bbbb cccc"), params), 2);
    // Every line moves y on by 10 + 3, the last one included, so that the next paragraph can
    // follow directly. GetLayoutHeight leaves the spacing after the last line out.
    EXPECT_EQ(y, 126);
    EXPECT_EQ(LinesOf(frame, m_Font), (std::vector<CLine>{{5, 100, "aaaa bbbb"}, {5, 113, "cccc"}}));
    // The measured width may only raise this value, which lets a caller collect the maximum over
    // several paragraphs: 47 stays, while 0 below becomes 43.
    uint32_t widest = 47;
    EXPECT_EQ(m_Font.MeasureWrappedParagraph(CStr("aaaa bbbb cccc"), params, &widest), 2);
    EXPECT_EQ(widest, 47u);
    widest = 0;
    m_Font.MeasureWrappedParagraph(CStr("aaaa bbbb cccc"), params, &widest);
    EXPECT_EQ(widest, 43u);
}

TEST_F(TextLayout, TheLayoutCacheMeasuresOnceForTheSameStringAndParameters)
{
    const CStr text("aaaa bbbb cccc");
    const CTextLayoutParams params{50};
    EXPECT_EQ(m_Font.GetLayoutHeight(text, params), 20);
    EXPECT_EQ(m_Font.GetLayoutComputeCount(), 1u);
    // The single-value form with the same eight parameters shares the cached result, and one
    // measurement serves both width and height.
    EXPECT_EQ(m_Font.GetLayoutWidth(text, 50, 0, 0, 0, 0, 0, 0, 0), 43u);
    EXPECT_EQ(m_Font.GetLayoutHeight(text, 50, 0, 0, 0, 0, 0, 0, 0), 20);
    EXPECT_EQ(m_Font.GetLayoutComputeCount(), 1u);

    // Any other parameter, another string object or a changed text measures again.
    EXPECT_EQ(m_Font.GetLayoutHeight(text, CTextLayoutParams{50, 0, 0, 0, 0, 0, 0, 1}), 20);
    EXPECT_EQ(m_Font.GetLayoutComputeCount(), 2u);
    // Equal characters in a separate string object are not a hit.
    const CStr same(text.GetText());
    EXPECT_EQ(m_Font.GetLayoutHeight(same, params), 20);
    EXPECT_EQ(m_Font.GetLayoutComputeCount(), 3u);
    CStr changing("aaaa");
    EXPECT_EQ(m_Font.GetLayoutHeight(changing, params), 10);
    // Assigning to the string makes the layout cached for its old text unusable although the
    // object is the same; otherwise the height would stay at 10.
    changing = "aaaa bbbb cccc dddd eeee";
    EXPECT_EQ(m_Font.GetLayoutHeight(changing, params), 30);
    EXPECT_EQ(m_Font.GetLayoutComputeCount(), 5u);
    // A copy sharing the cached text's block is still compared by its identity.
    CStr copy = changing;
    EXPECT_EQ(m_Font.GetLayoutWidth(copy, params), 43u);
    EXPECT_EQ(m_Font.GetLayoutComputeCount(), 6u);
    EXPECT_EQ(m_Font.GetLayoutWidth(copy, params), 43u);
    EXPECT_EQ(m_Font.GetLayoutComputeCount(), 6u);
}

TEST_F(TextLayout, PositionsAtTheEdgesOfTheRangeWrapInsteadOfOverflowing)
{
    CRecordingFrame frame;
    // The second glyph would lie at INT32_MAX + 2, so its position has to wrap to the negative
    // end.
    m_Font.DrawLineSz(&frame, INT32_MAX - 3, INT32_MAX, "ab", kJustifyLeft, 0);
    m_Font.DrawLineSz(&frame, INT32_MIN + 1, 0, "ab", kJustifyRight, '8');
    m_Font.DrawLineSz(&frame, INT32_MAX, 0, "iW", kJustifyLeft, '8');
    // 9 is the width of 'W', the widest glyph used here. The sum is taken in 64 bits so that the
    // check cannot overflow itself.
    for (const CRecordingFrame::CDrawn& drawn : frame.m_Drawn)
        EXPECT_LE(int64_t(drawn.m_X) + 9, int64_t(INT32_MAX));
    // The width left for the first line wraps as unsigned: 50 + 7 + 2147483648 = 2147483705
    // pixels, which holds the whole text and makes one line.
    EXPECT_EQ(m_Font.DrawWrappedSz(&frame, INT32_MAX, INT32_MAX - 5, "aaaa bbbb cccc", 50, INT32_MAX, kJustifyRight,
                                   -7, INT32_MIN, kJustifyCenter, INT32_MAX, 3),
              1);
    // Modulo 2^32 this is 30 - 2 = 28: three lines and two spacings, each spacing one less than
    // 2^31.
    EXPECT_EQ(m_Font.GetLinesHeightSz("a\nb\nc", INT32_MAX), int32_t(uint32_t(30) + 2u * uint32_t(INT32_MAX)));
    EXPECT_EQ(m_Font.GetLayoutHeightSz("aaaa bbbb cccc", 50, INT32_MAX, 0, 0, 0, 0, 0, 0),
              int32_t(20u + uint32_t(INT32_MAX)));
}

TEST(Justification, TheNamesOfTheThreeCodes)
{
    CStaticNameList& names = GetJustificationNameList();
    ASSERT_EQ(names.GetCount(), 3u);
    EXPECT_STREQ(names.GetItemName(kJustifyLeft), "Justify Left");
    EXPECT_STREQ(names.GetItemName(kJustifyCenter), "Justify Center");
    EXPECT_STREQ(names.GetItemName(kJustifyRight), "Justify Right");
    // The lookup ignores case, and the index it returns is the justification code itself.
    EXPECT_EQ(names.Find("justify center"), kJustifyCenter);
}

} // namespace
