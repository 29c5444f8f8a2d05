// The text operations on any text and any layout parameters, as forms and skins give
// them: every call must end, stay inside the text and agree with itself. Measuring
// must equal drawing: the widest extent of a wrapped layout is where its rightmost
// glyph ends, and drawing, counting and measuring give the same number of lines.
//
// Input: 8 layout parameters of 4 bytes each (little-endian), the x, y and fixed-width
// code of a line (4 bytes each), a flag byte (bit 0: wide text), then the text (bytes,
// or 16-bit units little-endian).
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/text/Font.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace {

// Glyphs of widths 1 to 13 by code, none for codes that are a multiple of 17; spaces
// are 3 wide.
class CFuzzFont : public CFont
{
public:
    CFuzzFont() { m_Ascent = 9; }
    ~CFuzzFont() override
    {
        for (auto& [code, frame] : m_Frames)
            delete frame;
    }
    CFrame* GetGlyph(uint32_t code) override
    {
        if (code % 17 == 0 && code != ' ')
            return nullptr;
        CFrame*& frame = m_Frames[code];
        if (!frame) {
            frame = new CFrame();
            frame->Create(code == ' ' ? 3 : int32_t(1 + code % 13), 9, 32);
        }
        return frame;
    }
    void ClearGlyphCache() override {}

private:
    std::map<uint32_t, CFrame*> m_Frames;
};

// Records how far right the glyphs reach from the layout's left edge.
class CExtentFrame : public CFrame
{
public:
    bool Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect, CBlitType*) override
    {
        const int64_t right = int64_t(destinationRect.left) - sourceRect.left + source->GetWidth();
        if (!m_Drawn || right > m_Right)
            m_Right = right;
        m_Drawn = true;
        return true;
    }
    bool m_Drawn = false;
    int64_t m_Right = 0;
};

uint32_t Take32(const uint8_t*& data, size_t& size)
{
    uint32_t value = 0;
    for (int i = 0; i < 4 && size > 0; ++i, --size)
        value |= uint32_t(*data++) << (8 * i);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t values[11];
    for (uint32_t& value : values)
        value = Take32(data, size);
    const bool wide = size > 0 && (*data & 1);
    if (size > 0) {
        ++data;
        --size;
    }
    CStr text;
    if (wide) {
        std::u16string units(size / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        text = CStr(units.c_str(), unsigned(units.size()));
    } else {
        text = CStr(std::string(reinterpret_cast<const char*>(data), size).c_str());
    }

    CTextLayoutParams params;
    params.m_Width = values[0];
    params.m_LineSpacing = int32_t(values[1]);
    params.m_FirstJustification = int32_t(values[2] % 4);
    params.m_FirstLeftIndent = int32_t(values[3]);
    params.m_FirstRightIndent = int32_t(values[4]);
    params.m_OtherJustification = int32_t(values[5] % 4);
    params.m_OtherLeftIndent = int32_t(values[6]);
    params.m_OtherRightIndent = int32_t(values[7]);

    CFuzzFont font;
    CExtentFrame frame;
    const int32_t drawn = font.DrawWrapped(&frame, 0, 0, text, params);
    const int32_t counted = font.DrawWrapped(nullptr, 0, 0, text, params);
    const int32_t height = font.GetLayoutHeight(text, params);
    const uint32_t width = font.GetLayoutWidth(text, params);
    if (drawn != counted || drawn < 0)
        __builtin_trap();
    const uint32_t lines = uint32_t(drawn);
    const uint32_t expectedHeight =
        lines * uint32_t(font.GetLineHeight()) + (lines ? (lines - 1) * uint32_t(params.m_LineSpacing) : 0);
    if (uint32_t(height) != expectedHeight)
        __builtin_trap();
    // Lines land outside the measured range only where positions wrap around.
    const bool plainIndents = params.m_Width <= uint32_t(INT32_MAX / 2) && params.m_FirstLeftIndent >= 0 && params.m_OtherLeftIndent >= 0 &&
                              params.m_FirstLeftIndent + int64_t(params.m_FirstRightIndent) <= int64_t(params.m_Width) &&
                              params.m_OtherLeftIndent + int64_t(params.m_OtherRightIndent) <= int64_t(params.m_Width) &&
                              params.m_FirstRightIndent >= 0 && params.m_OtherRightIndent >= 0;
    // Where every character has a width, the widest line is where its glyphs end.
    const uint32_t length = text.GetLength();
    bool everyCharacterHasWidth = true;
    for (uint32_t i = 0; i < length; ++i) {
        const uint16_t code = text.GetAt(i);
        if (code != '\n' && (code < CFont::kFirstPrintableCode || (code % 17 == 0 && code != ' ')))
            everyCharacterHasWidth = false;
    }
    if (plainIndents && frame.m_Drawn &&
        (frame.m_Right > int64_t(width) || (everyCharacterHasWidth && frame.m_Right != int64_t(width))))
        __builtin_trap();

    if (font.FitWordsToWidth(text, params.m_Width, nullptr, values[8] & 1) > length)
        __builtin_trap();
    const CStr wrapped = font.WrapToString(text, params.m_Width);
    if (wrapped.GetLength() > 2 * length + 1)
        __builtin_trap();
    CExtentFrame line;
    font.DrawLine(&line, int32_t(values[8]), int32_t(values[9]), text, params.m_FirstJustification, values[10] & 0xFF);
    font.DrawLines(&line, int32_t(values[8]), int32_t(values[9]), text, params.m_LineSpacing,
                   params.m_OtherJustification);
    font.GetLinesHeight(text, params.m_LineSpacing);
    font.GetWidestLine(text);
    return 0;
}
