#pragma once

#include "graphics/sequences/Sequence.h"
#include "graphics/text/Font.h"

#include <cstdint>

// The glyph pictures of a bitmap font: a sequence with one frame per code of the
// font's range, and the height of its glyphs above the baseline.
class CFontBitmapData : public CSequence
{
    ZM_DECLARE_CLASS(CFontBitmapData);

public:
    CFontBitmapData();
    ~CFontBitmapData() override;

    uint32_t m_HeightWithoutDescenders = 0;
};

// A font whose glyphs for the codes "Bitmap/First ASCII" to "Bitmap/Last ASCII" are
// the frames of a glyph sequence cached beside its file (Serif.FONT.TXT: the sequence
// "Serif" of that folder); other codes, and codes the sequence has no frame for, are
// TrueType glyphs. The sequence loads on the first glyph request, once.
class CFontBitmap : public CFont
{
    ZM_DECLARE_CLASS(CFontBitmap);

public:
    CFontBitmap();
    ~CFontBitmap() override;

    CFrame* GetGlyph(uint32_t code) override;
    // Keeps the face, the TrueType glyphs and the sequence: a bitmap font's size and
    // family only matter to the codes it has no pictures for.
    void ClearGlyphCache() override {}

    // The glyph sequence, or null before the first glyph request.
    const CFontBitmapData* GetGlyphSequence() const { return m_pGlyphSequence; }

    uint32_t m_FirstCode = 32;
    uint32_t m_LastCode = 125;
    uint8_t m_BlendedWithBlack = 0;
    uint8_t m_FixedWidth = 0;

private:
    void LoadGlyphSequence();

    CFontBitmapData* m_pGlyphSequence = nullptr;
};
