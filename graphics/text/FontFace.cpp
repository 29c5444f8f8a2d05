#include "graphics/text/FontFace.h"

CFontFace* CFontFace::Open(const char*, float) { return nullptr; }

CFontFace::~CFontFace() { Close(); }

void CFontFace::Close() {}

bool CFontFace::RenderGlyph(CFrame&, uint32_t, const CColor&) { return false; }

bool CFontFace::CopyGlyphBitmap(CFrame&, const CColor&, const CGlyphBitmap&, int32_t, int32_t, int32_t)
{
    return false;
}

int32_t CFontFace::GetSizeAscender() const { return 0; }

int32_t CFontFace::GetSizeDescent() const { return 0; }

int32_t GetOpenFontFaceCount() { return 0; }

bool IsFreeTypeRunning() { return false; }
