// The text operations of CFont: lines, justified and in fixed cells, text split at line
// breaks, word-wrapped paragraphs with their indents, and the measuring that sizes
// windows for them. Measuring walks exactly the steps of drawing, so a layout is as
// wide and as tall as what it draws.
#include "graphics/text/Font.h"

#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint16_t kLineBreak = '\n';
constexpr uint16_t kSpace = ' ';

// Characters of a narrow or wide text without copying them: bytes, or UTF-16 units
// that may lie unaligned (as in a CStr).
struct CTextSpan
{
    const char* m_pData = nullptr;
    uint32_t m_Length = 0;
    bool m_Wide = false;

    static CTextSpan Of(const CStr& text) { return {text.GetText(), text.GetLength(), text.IsWide()}; }
    static CTextSpan Narrow(const char* text, uint32_t length) { return {text ? text : "", length, false}; }

    uint16_t At(uint32_t i) const
    {
        if (!m_Wide)
            return static_cast<uint8_t>(m_pData[i]);
        uint16_t unit;
        std::memcpy(&unit, m_pData + 2 * size_t(i), sizeof unit);
        return unit;
    }
    bool IsEmpty() const { return m_Length == 0; }
    CTextSpan Sub(uint32_t start, uint32_t count) const
    {
        start = std::min(start, m_Length);
        count = std::min(count, m_Length - start);
        return {m_pData + (m_Wide ? 2 * size_t(start) : start), count, m_Wide};
    }
    // The position of the next line break at or after start, or the length.
    uint32_t FindLineBreak(uint32_t start) const
    {
        if (!m_Wide) {
            const void* found = start < m_Length ? std::memchr(m_pData + start, '\n', m_Length - start) : nullptr;
            return found ? uint32_t(static_cast<const char*>(found) - m_pData) : m_Length;
        }
        for (uint32_t i = start; i < m_Length; ++i) {
            if (At(i) == kLineBreak)
                return i;
        }
        return m_Length;
    }
    // Appends the characters to a string, narrow or wide as they are.
    void AppendTo(CStr& out) const
    {
        if (!m_Wide) {
            if (m_Length) {
                MakeRoom(out, m_Length);
                out.Append(m_pData, m_Length);
            }
            return;
        }
        for (uint32_t i = 0; i < m_Length; ++i) {
            // The first unit above 255 makes the string wide in a block of exactly its
            // length: room is made again after it.
            if (out.GetFreeCapacity() == 0)
                MakeRoom(out, m_Length - i);
            out.AppendChar(At(i));
        }
    }

    // Room for more characters at the end of a string, grown by half again when it
    // runs out, so that a text appended piece by piece is copied only a few times. The
    // growth stops short of what a wide block can count.
    static void MakeRoom(CStr& out, uint32_t more)
    {
        const uint64_t length = out.GetLength();
        const uint64_t capacity = out.GetCapacity();
        if (capacity - length >= more)
            return;
        const uint64_t room = std::max(length + more, std::min<uint64_t>(capacity + capacity / 2, INT32_MAX));
        out.Reserve(unsigned(room));
    }
};

bool IsSeparator(uint16_t code) { return code == kSpace || code == kLineBreak; }

// Where the run of characters at a position ends (at the next space or line break) and
// where the next line break is. Each end is found once and holds for every later
// position up to it, so a long word broken across many lines is scanned once, not
// once per line.
class CTextScan
{
public:
    explicit CTextScan(const CTextSpan& text) : m_Text(text) {}

    const CTextSpan& Text() const { return m_Text; }

    // The first space or line break at or after the position, or the length.
    uint32_t RunEnd(uint32_t position)
    {
        if (position < m_RunFrom || position > m_RunEnd) {
            m_RunFrom = position;
            m_RunEnd = position;
            while (m_RunEnd < m_Text.m_Length && !IsSeparator(m_Text.At(m_RunEnd)))
                ++m_RunEnd;
        }
        return m_RunEnd;
    }
    // The first line break at or after the position, or the length.
    uint32_t LineBreak(uint32_t position)
    {
        if (position < m_BreakFrom || position > m_Break) {
            m_BreakFrom = position;
            m_Break = m_Text.FindLineBreak(position);
        }
        return m_Break;
    }

private:
    CTextSpan m_Text;
    uint32_t m_RunFrom = UINT32_MAX;
    uint32_t m_RunEnd = 0;
    uint32_t m_BreakFrom = UINT32_MAX;
    uint32_t m_Break = 0;
};

uint32_t Width(CFont& font, uint16_t code)
{
    const CFrame* glyph = font.GetPrintableGlyph(code);
    return glyph ? uint32_t(glyph->GetWidth()) : 0;
}

uint32_t SpanWidth(CFont& font, const CTextSpan& text)
{
    uint32_t width = 0;
    for (uint32_t i = 0; i < text.m_Length; ++i)
        width += Width(font, text.At(i));
    return width;
}

uint32_t CountPrintable(const CTextSpan& text)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < text.m_Length; ++i)
        count += text.At(i) >= 32 ? 1 : 0;
    return count;
}

// Positions wrap as unsigned values, as the widths they are made of do: an indent wider
// than the layout moves the line far away instead of overflowing.
int32_t Offset(int32_t x, uint32_t delta) { return int32_t(uint32_t(x) + delta); }
int32_t Back(int32_t x, uint32_t delta) { return int32_t(uint32_t(x) - delta); }

void DrawGlyph(CFrameInterface* frame, CFrame* glyph, int32_t x, int32_t y, CBlitType* blitType)
{
    // A glyph whose edges would leave the coordinate range lies outside every frame.
    CIntRect bounds;
    glyph->GetBounds(bounds);
    if (int64_t(x) + bounds.left < INT32_MIN || int64_t(x) + bounds.right > INT32_MAX ||
        int64_t(y) + bounds.top < INT32_MIN || int64_t(y) + bounds.bottom > INT32_MAX)
        return;
    frame->DrawFrameAt(glyph, x, y, blitType);
}

// One line; the width without cells is known when the caller measured it already.
void DrawSpanLine(CFont& font, CFrameInterface* frame, int32_t x, int32_t y, const CTextSpan& text,
                  int32_t justification, uint32_t fixedWidthCode, const uint32_t* knownWidth)
{
    const bool cells = fixedWidthCode != 0;
    const int32_t cell = cells ? font.GetCharWidth(fixedWidthCode) : 0;
    if (text.IsEmpty() || !frame)
        return;
    if (justification == kJustifyCenter || justification == kJustifyRight) {
        const uint32_t width = cells          ? uint32_t(cell) * CountPrintable(text)
                               : knownWidth ? *knownWidth
                                              : SpanWidth(font, text);
        x = Back(x, justification == kJustifyCenter ? width / 2 : width);
    }
    CBlitType* blitType = font.GetBlitType();
    for (uint32_t i = 0; i < text.m_Length; ++i) {
        const uint16_t code = text.At(i);
        if (code < CFont::kFirstPrintableCode)
            continue;
        CFrame* glyph = font.GetGlyph(code);
        const int32_t width = glyph ? glyph->GetWidth() : 0;
        if (cells) {
            if (glyph)
                DrawGlyph(frame, glyph, Offset(x, uint32_t((cell - width) / 2)), y, blitType);
            x = Offset(x, uint32_t(cell));
        } else {
            if (glyph)
                DrawGlyph(frame, glyph, x, y, blitType);
            x = Offset(x, uint32_t(width));
        }
    }
}

struct CFit
{
    uint32_t m_Count = 0;
    uint32_t m_Width = 0;
};

// How much of the text from start to end fits on one line of the width: narrow text by
// words (a word with the space or line break after it, or a lone space), the running
// sum always below the width and a line break ending the line; failing that, and
// always for wide text, character by character when breaking inside words is allowed.
// The width is what the fitted characters measure.
CFit FitSpan(CFont& font, CTextScan& scan, uint32_t start, uint32_t end, uint32_t width, bool breakInsideWords)
{
    const CTextSpan& text = scan.Text();
    CFit fit;
    bool lineBreak = false;
    if (!text.m_Wide && start < end) {
        // Sums in 64 bits: a total near the top of the range must not wrap into a fit.
        uint64_t total = 0;
        uint32_t position = start;
        uint32_t chunkLength = 0;
        uint64_t chunkWidth = 0;
        for (;;) {
            if (total + chunkWidth >= width)
                break;
            fit.m_Count += chunkLength;
            position += chunkLength;
            total += chunkWidth;
            if (lineBreak)
                break;
            if (position >= end)
                break;
            uint32_t chunkEnd = position;
            if (text.At(chunkEnd) == kSpace) {
                ++chunkEnd;
                chunkWidth = Width(font, kSpace);
            } else {
                // A word is measured while it can fit; past that, only its end is
                // looked for.
                const uint64_t room = width - total;
                chunkWidth = 0;
                while (chunkEnd < end && chunkWidth < room && !IsSeparator(text.At(chunkEnd)))
                    chunkWidth += Width(font, text.At(chunkEnd++));
                if (chunkEnd < end && !IsSeparator(text.At(chunkEnd)))
                    chunkEnd = std::min(scan.RunEnd(chunkEnd), end);
                if (chunkEnd < end) {
                    if (text.At(chunkEnd) == kSpace)
                        chunkWidth += Width(font, kSpace);
                    else
                        lineBreak = true;
                    ++chunkEnd;
                }
            }
            chunkLength = chunkEnd - position;
        }
        fit.m_Width = uint32_t(total);
        if (fit.m_Count > 0 || lineBreak)
            return fit;
    }
    if (!breakInsideWords && !text.m_Wide)
        return CFit{};
    uint64_t total = 0;
    uint32_t count = 0;
    for (; start + count < end; ++count) {
        const uint32_t charWidth = Width(font, text.At(start + count));
        if (total + charWidth >= width)
            break;
        total += charWidth;
    }
    return CFit{count, uint32_t(total)};
}

// Where a line of that width starts for its justification inside the available width.
int32_t LineX(int32_t x, int32_t justification, uint32_t available, int32_t leftIndent)
{
    uint32_t offset = uint32_t(leftIndent);
    if (justification == kJustifyCenter)
        offset += available / 2;
    else if (justification == kJustifyRight)
        offset += available;
    return Offset(x, offset);
}

// Where a drawn line ends, from the layout's left edge. A centred line is drawn from
// its centre less half its width, so it ends at that point plus its whole width.
uint32_t LineExtent(int32_t justification, uint32_t available, int32_t leftIndent, uint32_t lineWidth)
{
    const uint32_t left = uint32_t(leftIndent);
    if (justification == kJustifyCenter)
        return available / 2 - lineWidth / 2 + lineWidth + left;
    if (justification == kJustifyRight)
        return available + left;
    return lineWidth + left;
}

// One paragraph, drawn when there is a frame, measured when there is a widest extent;
// y advances by its height. The number of lines.
//
// A first line too narrow for anything (its words are not broken, as it is narrower
// than the others) stays empty, and the paragraph goes on at the other lines' width.
// A line is drawn and measured without the spaces it was broken after; a line left
// empty by that still counts, but has no extent.
int32_t LayOutParagraph(CFont& font, CFrameInterface* frame, int32_t x, int32_t& y, const CTextSpan& paragraph,
                        const CTextLayoutParams& params, uint32_t* widest)
{
    uint32_t available =
        params.m_Width - uint32_t(params.m_FirstLeftIndent) - uint32_t(params.m_FirstRightIndent);
    const uint32_t otherAvailable =
        params.m_Width - uint32_t(params.m_OtherLeftIndent) - uint32_t(params.m_OtherRightIndent);
    int32_t justification = params.m_FirstJustification;
    int32_t leftIndent = params.m_FirstLeftIndent;
    const uint32_t advance = uint32_t(font.GetLineHeight()) + uint32_t(params.m_LineSpacing);
    uint32_t offset = 0;
    uint32_t skipLimit = paragraph.m_Length;
    uint32_t position = 0;
    int32_t lines = 0;
    CTextScan scan(paragraph);
    for (;;) {
        while (skipLimit > 0 && position < paragraph.m_Length && paragraph.At(position) == kSpace) {
            ++position;
            --skipLimit;
        }
        const uint32_t fittedTo = available;
        const CFit fit = FitSpan(font, scan, position, paragraph.m_Length, available, available >= otherAvailable);
        skipLimit = fit.m_Count;
        if (fit.m_Count > 0 || available < otherAvailable) {
            if (fit.m_Count > 0) {
                // The spaces a line was broken after are not part of it: right and
                // centred lines align on their last word.
                uint32_t kept = fit.m_Count;
                uint32_t width = fit.m_Width;
                while (kept > 0 && paragraph.At(position + kept - 1) == kSpace) {
                    --kept;
                    width -= Width(font, kSpace);
                }
                // A line of spaces only draws nothing and so reaches nowhere: placed by
                // its justification and indent, it would widen the layout past its glyphs.
                if (frame)
                    DrawSpanLine(font, frame, LineX(x, justification, available, leftIndent), Offset(y, offset),
                                 paragraph.Sub(position, kept), justification, 0, &width);
                if (widest && kept > 0)
                    *widest = std::max(*widest, LineExtent(justification, available, leftIndent, width));
                position += fit.m_Count;
            }
            ++lines;
            offset += advance;
            justification = params.m_OtherJustification;
            leftIndent = params.m_OtherLeftIndent;
            available = otherAvailable;
        }
        if (fit.m_Count == 0 && fittedTo >= otherAvailable)
            break;
    }
    y = Offset(y, offset);
    return lines;
}

// Every paragraph of the text (cut at each '\n'; a final '\n' opens none), one after
// the other.
int32_t LayOutText(CFont& font, CFrameInterface* frame, int32_t x, int32_t y, const CTextSpan& text,
                   const CTextLayoutParams& params, uint32_t* widest)
{
    int32_t lines = 0;
    uint32_t start = 0;
    while (start < text.m_Length) {
        const uint32_t end = text.FindLineBreak(start);
        lines += LayOutParagraph(font, frame, x, y, text.Sub(start, end - start), params, widest);
        start = end + 1;
    }
    return lines;
}

CTextLayoutParams MakeParams(uint32_t width, int32_t lineSpacing, int32_t firstJustification,
                             int32_t firstLeftIndent, int32_t firstRightIndent, int32_t otherJustification,
                             int32_t otherLeftIndent, int32_t otherRightIndent)
{
    return {width, lineSpacing, firstJustification, firstLeftIndent, firstRightIndent, otherJustification,
            otherLeftIndent, otherRightIndent};
}

uint32_t TerminatedLength(const char* text, int32_t count)
{
    if (!text)
        return 0;
    return uint32_t(count < 0 ? std::strlen(text) : strnlen(text, size_t(count)));
}

uint32_t WidestLine(CFont& font, const CTextSpan& text)
{
    uint32_t widest = 0;
    uint32_t start = 0;
    while (start < text.m_Length) {
        const uint32_t end = text.FindLineBreak(start);
        widest = std::max(widest, SpanWidth(font, text.Sub(start, end - start)));
        start = end + 1;
    }
    return widest;
}

int32_t LinesHeight(CFont& font, const CTextSpan& text, int32_t lineSpacing)
{
    uint32_t lines = 1;
    for (uint32_t i = text.FindLineBreak(0); i < text.m_Length; i = text.FindLineBreak(i + 1))
        ++lines;
    return int32_t(lines * uint32_t(font.GetLineHeight()) + (lines - 1) * uint32_t(lineSpacing));
}

int32_t DrawSpanLines(CFont& font, CFrameInterface* frame, int32_t x, int32_t y, const CTextSpan& text,
                      int32_t lineSpacing, int32_t justification)
{
    int32_t lines = 0;
    uint32_t start = 0;
    while (start < text.m_Length) {
        const uint32_t end = text.FindLineBreak(start);
        DrawSpanLine(font, frame, x, y, text.Sub(start, end - start), justification, 0, nullptr);
        ++lines;
        y = Offset(y, uint32_t(font.GetLineHeight()) + uint32_t(lineSpacing));
        start = end + 1;
    }
    return lines;
}

CStr WrapSpan(CFont& font, const CTextSpan& text, uint32_t width)
{
    CStr result;
    CTextScan scan(text);
    uint32_t position = 0;
    for (;;) {
        CFit fit = FitSpan(font, scan, position, text.m_Length, width, true);
        if (fit.m_Count == 0) {
            // A word wider than the width that ends at a line break is broken between
            // characters like any other word, instead of ending the text there.
            const uint32_t lineEnd = scan.LineBreak(position);
            if (lineEnd == position || lineEnd >= text.m_Length)
                break;
            fit = FitSpan(font, scan, position, lineEnd, width, true);
            if (fit.m_Count == 0)
                break;
        }
        uint32_t kept = fit.m_Count;
        while (kept > 0 && (text.At(position + kept - 1) == kSpace || text.At(position + kept - 1) == kLineBreak))
            --kept;
        text.Sub(position, kept).AppendTo(result);
        position += fit.m_Count;
        if (position < text.m_Length) {
            CTextSpan::MakeRoom(result, 1);
            result += '\n';
        }
    }
    return result;
}

} // namespace

uint32_t CFont::GetTextWidth(const CStr& text, int32_t count)
{
    const CTextSpan span = CTextSpan::Of(text);
    return SpanWidth(*this, count < 0 ? span : span.Sub(0, uint32_t(count)));
}

uint32_t CFont::GetTextWidthNarrow(const char* text, int32_t count)
{
    return SpanWidth(*this, CTextSpan::Narrow(text, TerminatedLength(text, count)));
}

uint32_t CFont::GetTextWidthWide(const char16_t* text, int32_t count)
{
    uint32_t width = 0;
    for (uint32_t i = 0; text && text[i] && (count < 0 || i < uint32_t(count)); ++i)
        width += Width(*this, text[i]);
    return width;
}

uint32_t CFont::CountPrintableChars(const CStr& text) { return CountPrintable(CTextSpan::Of(text)); }

void CFont::DrawLine(CFrameInterface* frame, int32_t x, int32_t y, const CStr& text, int32_t justification,
                     uint32_t fixedWidthCode)
{
    DrawSpanLine(*this, frame, x, y, CTextSpan::Of(text), justification, fixedWidthCode, nullptr);
}

void CFont::DrawLineSz(CFrameInterface* frame, int32_t x, int32_t y, const char* text, int32_t justification,
                       uint32_t fixedWidthCode)
{
    DrawSpanLine(*this, frame, x, y, CTextSpan::Narrow(text, TerminatedLength(text, -1)), justification,
                 fixedWidthCode, nullptr);
}

int32_t CFont::DrawLines(CFrameInterface* frame, int32_t x, int32_t y, const CStr& text, int32_t lineSpacing,
                         int32_t justification)
{
    return DrawSpanLines(*this, frame, x, y, CTextSpan::Of(text), lineSpacing, justification);
}

int32_t CFont::DrawLinesSz(CFrameInterface* frame, int32_t x, int32_t y, const char* text, int32_t lineSpacing,
                           int32_t justification)
{
    return DrawSpanLines(*this, frame, x, y, CTextSpan::Narrow(text, TerminatedLength(text, -1)), lineSpacing,
                         justification);
}

int32_t CFont::GetLinesHeight(const CStr& text, int32_t lineSpacing)
{
    return LinesHeight(*this, CTextSpan::Of(text), lineSpacing);
}

int32_t CFont::GetLinesHeightSz(const char* text, int32_t lineSpacing)
{
    return LinesHeight(*this, CTextSpan::Narrow(text, TerminatedLength(text, -1)), lineSpacing);
}

uint32_t CFont::GetWidestLine(const CStr& text) { return WidestLine(*this, CTextSpan::Of(text)); }

uint32_t CFont::GetWidestLineSz(const char* text)
{
    return WidestLine(*this, CTextSpan::Narrow(text, TerminatedLength(text, -1)));
}

CStr CFont::CutLinesToHeight(const CStr& text, int32_t height, int32_t lineSpacing, uint32_t width)
{
    static constexpr char kEllipsis[] = "...";
    const CTextSpan span = CTextSpan::Of(text);
    const int64_t step = int64_t(GetLineHeight()) + lineSpacing;
    const int64_t fitting = step > 0 ? (int64_t(height) + lineSpacing) / step : INT64_MAX;
    const int64_t kept = std::clamp<int64_t>(fitting, 1, UINT32_MAX);
    // The start and end of the last line kept.
    uint32_t start = 0;
    uint32_t end = span.FindLineBreak(0);
    for (int64_t line = 1; line < kept && end < span.m_Length; ++line) {
        start = end + 1;
        end = span.FindLineBreak(start);
    }
    // No line is left out (a final '\n' starts none).
    if (end + 1 >= span.m_Length)
        return text;
    CStr cut;
    span.Sub(0, start).AppendTo(cut);
    const uint32_t ellipsis = GetTextWidthNarrow(kEllipsis);
    CTextScan scan(span);
    uint32_t count = width > ellipsis ? FitSpan(*this, scan, start, end, width - ellipsis, true).m_Count : 0;
    while (count > 0 && span.At(start + count - 1) == kSpace)
        --count;
    span.Sub(start, count).AppendTo(cut);
    cut += kEllipsis;
    return cut;
}

uint32_t CFont::FitWordsToWidth(const CStr& text, uint32_t width, CStr* output, bool breakInsideWords)
{
    const CTextSpan span = CTextSpan::Of(text);
    CTextScan scan(span);
    const CFit fit = FitSpan(*this, scan, 0, span.m_Length, width, breakInsideWords);
    if (output)
        span.Sub(0, fit.m_Count).AppendTo(*output);
    return fit.m_Count;
}

CStr CFont::WrapToString(const CStr& text, uint32_t width) { return WrapSpan(*this, CTextSpan::Of(text), width); }

CStr CFont::WrapToStringSz(const char* text, uint32_t width)
{
    return WrapSpan(*this, CTextSpan::Narrow(text, TerminatedLength(text, -1)), width);
}

int32_t CFont::DrawWrapped(CFrameInterface* frame, int32_t x, int32_t y, const CStr& text, uint32_t width,
                           int32_t lineSpacing, int32_t firstJustification, int32_t firstLeftIndent,
                           int32_t firstRightIndent, int32_t otherJustification, int32_t otherLeftIndent,
                           int32_t otherRightIndent)
{
    return DrawWrapped(frame, x, y, text,
                       MakeParams(width, lineSpacing, firstJustification, firstLeftIndent, firstRightIndent,
                                  otherJustification, otherLeftIndent, otherRightIndent));
}

int32_t CFont::DrawWrappedSz(CFrameInterface* frame, int32_t x, int32_t y, const char* text, uint32_t width,
                             int32_t lineSpacing, int32_t firstJustification, int32_t firstLeftIndent,
                             int32_t firstRightIndent, int32_t otherJustification, int32_t otherLeftIndent,
                             int32_t otherRightIndent)
{
    return LayOutText(*this, frame, x, y, CTextSpan::Narrow(text, TerminatedLength(text, -1)),
                      MakeParams(width, lineSpacing, firstJustification, firstLeftIndent, firstRightIndent,
                                 otherJustification, otherLeftIndent, otherRightIndent),
                      nullptr);
}

int32_t CFont::DrawWrapped(CFrameInterface* frame, int32_t x, int32_t y, const CStr& text,
                           const CTextLayoutParams& params)
{
    return LayOutText(*this, frame, x, y, CTextSpan::Of(text), params, nullptr);
}

int32_t CFont::DrawWrappedParagraph(CFrameInterface* frame, int32_t x, int32_t& y, const CStr& paragraph,
                                    const CTextLayoutParams& params)
{
    return LayOutParagraph(*this, frame, x, y, CTextSpan::Of(paragraph), params, nullptr);
}

int32_t CFont::MeasureWrappedParagraph(const CStr& paragraph, const CTextLayoutParams& params, uint32_t* widest)
{
    int32_t y = 0;
    uint32_t unused = 0;
    return LayOutParagraph(*this, nullptr, 0, y, CTextSpan::Of(paragraph), params, widest ? widest : &unused);
}

void CFont::ComputeLayout()
{
    m_LayoutWidth = 0;
    m_LayoutText = *m_pLayoutIdentity;
    ++m_LayoutComputeCount;
    const uint32_t lines =
        uint32_t(LayOutText(*this, nullptr, 0, 0, CTextSpan::Of(m_LayoutText), m_LayoutParams, &m_LayoutWidth));
    m_LayoutLines = lines;
    const uint32_t spacing = lines ? (lines - 1) * uint32_t(m_LayoutParams.m_LineSpacing) : 0;
    m_LayoutHeight = int32_t(lines * uint32_t(GetLineHeight()) + spacing);
}

void CFont::LookUpLayout(const CStr& text, const CTextLayoutParams& params)
{
    // A copy that still shares the text's block holds the same text.
    if (m_pLayoutIdentity == &text && params == m_LayoutParams &&
        (text.GetText() == m_LayoutText.GetText() || text == m_LayoutText))
        return;
    m_pLayoutIdentity = &text;
    m_LayoutParams = params;
    ComputeLayout();
}

int32_t CFont::GetLayoutHeight(const CStr& text, const CTextLayoutParams& params)
{
    LookUpLayout(text, params);
    return m_LayoutHeight;
}

uint32_t CFont::GetLayoutWidth(const CStr& text, const CTextLayoutParams& params)
{
    LookUpLayout(text, params);
    return m_LayoutWidth;
}

int32_t CFont::GetLayoutHeight(const CStr& text, uint32_t width, int32_t lineSpacing, int32_t firstJustification,
                               int32_t firstLeftIndent, int32_t firstRightIndent, int32_t otherJustification,
                               int32_t otherLeftIndent, int32_t otherRightIndent)
{
    return GetLayoutHeight(text, MakeParams(width, lineSpacing, firstJustification, firstLeftIndent,
                                            firstRightIndent, otherJustification, otherLeftIndent,
                                            otherRightIndent));
}

int32_t CFont::GetLayoutHeightSz(const char* text, uint32_t width, int32_t lineSpacing, int32_t firstJustification,
                                 int32_t firstLeftIndent, int32_t firstRightIndent, int32_t otherJustification,
                                 int32_t otherLeftIndent, int32_t otherRightIndent)
{
    const CStr temporary(text);
    return GetLayoutHeight(temporary, MakeParams(width, lineSpacing, firstJustification, firstLeftIndent,
                                                 firstRightIndent, otherJustification, otherLeftIndent,
                                                 otherRightIndent));
}

uint32_t CFont::GetLayoutWidth(const CStr& text, uint32_t width, int32_t lineSpacing, int32_t firstJustification,
                               int32_t firstLeftIndent, int32_t firstRightIndent, int32_t otherJustification,
                               int32_t otherLeftIndent, int32_t otherRightIndent)
{
    return GetLayoutWidth(text, MakeParams(width, lineSpacing, firstJustification, firstLeftIndent,
                                           firstRightIndent, otherJustification, otherLeftIndent,
                                           otherRightIndent));
}

uint32_t CFont::GetLayoutWidthSz(const char* text, uint32_t width, int32_t lineSpacing, int32_t firstJustification,
                                 int32_t firstLeftIndent, int32_t firstRightIndent, int32_t otherJustification,
                                 int32_t otherLeftIndent, int32_t otherRightIndent)
{
    const CStr temporary(text);
    return GetLayoutWidth(temporary, MakeParams(width, lineSpacing, firstJustification, firstLeftIndent,
                                                firstRightIndent, otherJustification, otherLeftIndent,
                                                otherRightIndent));
}
