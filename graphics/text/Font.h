#pragma once

// graphics/text/: CFont (here; glyph cache, metrics and scaling in Font.cpp, text
// operations and the layout cache in TextLayout.cpp), the FreeType face read through the
// virtual file system (FontFace.h, the only user of FreeType), the TrueType font list
// (TrueTypeFontList.h) and bitmap fonts (FontBitmap.h).

#include "graphics/frames/Color.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CBlitType;
class CFontFace;
class CFrame;
class CFrameInterface;
class CStaticNameList;

// Justification codes of the text operations; any other value is taken as left.
enum ETextJustification : int32_t
{
    kJustifyLeft = 0,
    kJustifyCenter = 1,
    kJustifyRight = 2,
};

// "Justify Left", "Justify Center" and "Justify Right", by their codes.
CStaticNameList& GetJustificationNameList();

// The eight parameters of a word-wrapped layout. The first line is the first line of
// each paragraph; the available width of a line is the layout width minus that line's
// two indents, in unsigned arithmetic.
struct CTextLayoutParams
{
    uint32_t m_Width = 0;
    int32_t m_LineSpacing = 0;
    int32_t m_FirstJustification = kJustifyLeft;
    int32_t m_FirstLeftIndent = 0;
    int32_t m_FirstRightIndent = 0;
    int32_t m_OtherJustification = kJustifyLeft;
    int32_t m_OtherLeftIndent = 0;
    int32_t m_OtherRightIndent = 0;

    bool operator==(const CTextLayoutParams&) const = default;
};

// A font of the menus: a TrueType file, a point size, a colour, a blit type and an
// all-capitals switch. Each character code's glyph is rendered once into a frame of the
// display depth and kept in a glyph cache indexed by code; every text operation draws
// and measures with these glyph frames only.
//
// Character codes are 16-bit: a code above 0xFFFF has no glyph. Codes below 20 are
// control codes: no width, never drawn. Line breaks are '\n'.
class CFont : public CObject
{
    ZM_DECLARE_CLASS(CFont);

public:
    static constexpr uint32_t kInitialGlyphCount = 255;
    static constexpr uint32_t kMaxGlyphCode = 0xFFFF;
    static constexpr uint32_t kFirstPrintableCode = 20;

    CFont();
    ~CFont() override;

    // The glyph of the low 8 or 16 bits of the code.
    virtual CFrame* GetGlyph8(uint32_t code);
    virtual CFrame* GetGlyph16(uint32_t code);
    // The cached glyph of the code, rendered on first request; null when the face cannot
    // render it (the next request tries again).
    virtual CFrame* GetGlyph(uint32_t code);
    // Forgets the ascent, closes the face and deletes every cached glyph; the cache
    // keeps its size.
    virtual void ClearGlyphCache();

    // Whether the code has a glyph of the font's own: TrueType faces render a stand-in
    // for characters they lack, which does not count.
    virtual bool HasGlyph(uint32_t code);
    // The glyph's width; 0 for control codes and codes without a glyph.
    int32_t GetCharWidth(uint32_t code);
    // Null for control codes.
    CFrame* GetPrintableGlyph(uint32_t code);
    // Pixels above the baseline, computed once from the glyph of 'A' (0 while no face
    // could say).
    int32_t GetAscent();
    // The origin y of the cached glyph of the lowest code plus the ascent (which caches
    // the glyph of 'A'); the ascent alone while nothing is cached.
    int32_t GetLineHeight();
    // The point size rounded up to a whole number.
    int32_t GetPointSize() const;
    // Sets factor x the designed size ("OriginalPointSize", remembered at the first
    // call), so repeated scaling never compounds.
    void ScalePointSize(float factor);

    // Setters of the properties.
    void SetFontFamily(int32_t index);
    void SetBlitTypeIndex(int32_t index);
    void SetPointSize(float size);
    void SetAllCaps(uint8_t on);

    float GetPointSizeValue() const { return m_PointSize; }
    int32_t GetFontFamily() const { return m_FontFamily; }
    bool GeneratesAllCaps() const { return m_AllCaps != 0; }
    const CColor& GetColor() const { return m_Color; }
    CColor& GetColor() { return m_Color; }
    CBlitType* GetBlitType() const { return m_pBlitType; }
    int32_t GetBlitTypeIndex() const { return m_BlitTypeIndex; }
    CFontFace* GetFace() const { return m_pFace; }
    uint32_t GetGlyphCount() const { return m_GlyphCount; }
    // The cached glyph of the code, or null; renders nothing.
    CFrame* PeekGlyph(uint32_t code) const { return code < m_GlyphCount ? m_ppGlyphs[code] : nullptr; }

    // Text (TextLayout.cpp). Widths are in pixels. Every operation that takes a CStr has
    // a twin ending in Sz that takes a zero-terminated narrow string.

    // The summed glyph widths of the first count characters (all of them for -1).
    uint32_t GetTextWidth(const CStr& text, int32_t count = -1);
    uint32_t GetTextWidthNarrow(const char* text, int32_t count = -1);
    uint32_t GetTextWidthWide(const char16_t* text, int32_t count = -1);
    // Characters of code 32 and above.
    static uint32_t CountPrintableChars(const CStr& text);

    // One line with its hot spot row at y: justification 0 starts at x, 1 centres on x,
    // 2 ends at x. With a fixed-width code, every glyph is centred in a cell as wide as
    // that code's glyph.
    void DrawLine(CFrameInterface* frame, int32_t x, int32_t y, const CStr& text, int32_t justification,
                  uint32_t fixedWidthCode = 0);
    void DrawLineSz(CFrameInterface* frame, int32_t x, int32_t y, const char* text, int32_t justification,
                    uint32_t fixedWidthCode = 0);
    // The text cut at each '\n', one line each (no empty last line after a final '\n');
    // the number of lines drawn.
    int32_t DrawLines(CFrameInterface* frame, int32_t x, int32_t y, const CStr& text, int32_t lineSpacing,
                      int32_t justification);
    int32_t DrawLinesSz(CFrameInterface* frame, int32_t x, int32_t y, const char* text, int32_t lineSpacing,
                        int32_t justification);
    // n x line height + spacing x (n - 1), n = the number of '\n' + 1.
    int32_t GetLinesHeight(const CStr& text, int32_t lineSpacing);
    int32_t GetLinesHeightSz(const char* text, int32_t lineSpacing);
    // The widest of the '\n'-separated lines; 0 for an empty text.
    uint32_t GetWidestLine(const CStr& text);
    uint32_t GetWidestLineSz(const char* text);
    // The first of the '\n'-separated lines that fit in the height, drawn with that
    // spacing (at least one line); when lines are left out, the last one kept is cut
    // short at a word (or a character) so that it and "..." stay within the width. A
    // text whose lines all fit comes back whole.
    CStr CutLinesToHeight(const CStr& text, int32_t height, int32_t lineSpacing, uint32_t width);

    // The number of characters from the start that fit on one line of that width (the
    // running sum stays below it); narrow text by words, falling back to characters
    // when breaking inside words is allowed; wide text by characters. The fitted
    // characters are appended to the output when one is given.
    uint32_t FitWordsToWidth(const CStr& text, uint32_t width, CStr* output, bool breakInsideWords);
    // The text with a '\n' at every break of its word wrap to the width.
    CStr WrapToString(const CStr& text, uint32_t width);
    CStr WrapToStringSz(const char* text, uint32_t width);

    // The word-wrapped layout of the text's paragraphs, drawn (or, without a frame,
    // only counted); the number of lines.
    int32_t DrawWrapped(CFrameInterface* frame, int32_t x, int32_t y, const CStr& text, uint32_t width,
                        int32_t lineSpacing, int32_t firstJustification, int32_t firstLeftIndent,
                        int32_t firstRightIndent, int32_t otherJustification, int32_t otherLeftIndent,
                        int32_t otherRightIndent);
    int32_t DrawWrappedSz(CFrameInterface* frame, int32_t x, int32_t y, const char* text, uint32_t width,
                          int32_t lineSpacing, int32_t firstJustification, int32_t firstLeftIndent,
                          int32_t firstRightIndent, int32_t otherJustification, int32_t otherLeftIndent,
                          int32_t otherRightIndent);
    int32_t DrawWrapped(CFrameInterface* frame, int32_t x, int32_t y, const CStr& text,
                        const CTextLayoutParams& params);
    // One paragraph (no '\n' inside); y advances by its height. The number of lines.
    int32_t DrawWrappedParagraph(CFrameInterface* frame, int32_t x, int32_t& y, const CStr& paragraph,
                                 const CTextLayoutParams& params);
    // The measuring twin: the number of lines; the widest line extent (from the layout's
    // left edge) is raised to this paragraph's when given.
    int32_t MeasureWrappedParagraph(const CStr& paragraph, const CTextLayoutParams& params, uint32_t* widest);

    // Total height and widest line extent of the wrapped layout, through a one-entry
    // cache keyed by the string object, its text and the parameters.
    int32_t GetLayoutHeight(const CStr& text, uint32_t width, int32_t lineSpacing, int32_t firstJustification,
                            int32_t firstLeftIndent, int32_t firstRightIndent, int32_t otherJustification,
                            int32_t otherLeftIndent, int32_t otherRightIndent);
    int32_t GetLayoutHeightSz(const char* text, uint32_t width, int32_t lineSpacing, int32_t firstJustification,
                              int32_t firstLeftIndent, int32_t firstRightIndent, int32_t otherJustification,
                              int32_t otherLeftIndent, int32_t otherRightIndent);
    uint32_t GetLayoutWidth(const CStr& text, uint32_t width, int32_t lineSpacing, int32_t firstJustification,
                            int32_t firstLeftIndent, int32_t firstRightIndent, int32_t otherJustification,
                            int32_t otherLeftIndent, int32_t otherRightIndent);
    uint32_t GetLayoutWidthSz(const char* text, uint32_t width, int32_t lineSpacing, int32_t firstJustification,
                              int32_t firstLeftIndent, int32_t firstRightIndent, int32_t otherJustification,
                              int32_t otherLeftIndent, int32_t otherRightIndent);
    int32_t GetLayoutHeight(const CStr& text, const CTextLayoutParams& params);
    uint32_t GetLayoutWidth(const CStr& text, const CTextLayoutParams& params);
    // How many times the layout cache measured (its misses).
    uint32_t GetLayoutComputeCount() const { return m_LayoutComputeCount; }

protected:
    // The glyph cache without the virtual dispatch: what the destructor runs, whatever
    // a derived class makes of ClearGlyphCache.
    void ClearTrueTypeGlyphs();

    int32_t m_Ascent = 0;

private:
    // Measures the cached text with the cached parameters; runs right after the
    // identity was stored, the only time it is followed.
    void ComputeLayout();
    // The cache entry for the text and parameters, measured when it misses.
    void LookUpLayout(const CStr& text, const CTextLayoutParams& params);

    CFontFace* m_pFace = nullptr;
    CFrame** m_ppGlyphs = nullptr;
    uint32_t m_GlyphCount = 0;
    // The lowest code with a cached glyph; past the table when none is.
    uint32_t m_FirstGlyph = UINT32_MAX;
    CBlitType* m_pBlitType = nullptr;
    int32_t m_BlitTypeIndex = 0;
    float m_PointSize = 12.0f;
    int32_t m_FontFamily = 0;
    uint8_t m_AllCaps = 0;
    CColor m_Color;

    const CStr* m_pLayoutIdentity = nullptr;
    CStr m_LayoutText;
    CTextLayoutParams m_LayoutParams;
    int32_t m_LayoutHeight = 0;
    uint32_t m_LayoutLines = 0;
    uint32_t m_LayoutWidth = 0;
    uint32_t m_LayoutComputeCount = 0;
};
