#pragma once

#include "runtime/strings/SmallBlockPool.h"

#include <cstdint>

class CColor;
class CFrame;

// A rendered glyph's coverage: rows of bytes, pitch bytes apart (a negative pitch runs
// bottom-up), one coverage level 0..255 per pixel when in grey levels.
struct CGlyphBitmap
{
    const uint8_t* m_pBuffer = nullptr;
    int32_t m_Width = 0;
    int32_t m_Rows = 0;
    int32_t m_Pitch = 0;
    bool m_GreyLevels = true;
};

// The largest glyph frame a side: more than three times the em of the largest point
// size (72) at four times a menu's design size.
constexpr int32_t kMaxGlyphSide = 1024;

// One open TrueType face at one point size, read from its file through the virtual
// file system. The face owns the file; a font owns its face. FreeType starts with the
// first open face of the process and shuts down with the last.
class CFontFace : public CEngineAllocated
{
public:
    // The face of the file at the point size (one point is one pixel). A FreeType that
    // cannot start, or a file that does not open or is no font, ends the process after
    // the "FATAL ERROR" box with exit code 1.
    static CFontFace* Open(const char* fileName, float pointSize);
    // Closes the face when still open.
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    // Releases the face (and FreeType with the last face) and closes the file.
    void Close();
    // The code's glyph into the frame: raw 32-bit B,G,R,A in the colour with the
    // coverage as alpha, as wide as its advance (at least 1) and as tall as the face's
    // ascender and descent, baseline at row ascender, origin (0, 1 - descent). False
    // when FreeType cannot load or render the glyph. A face without a Unicode character
    // map ends the process (exit code 1).
    bool RenderGlyph(CFrame& frame, uint32_t code, const CColor& color);
    // Whether the face has a glyph of its own for the code (RenderGlyph draws the
    // face's stand-in for any other).
    bool HasCharacter(uint32_t code) const;
    // Builds the glyph frame from a coverage bitmap whose top-left pixel lies at (left,
    // ascender - top); false, the frame untouched, for a bitmap not in grey levels or a
    // frame of more than kMaxGlyphSide pixels a side.
    bool CopyGlyphBitmap(CFrame& frame, const CColor& color, const CGlyphBitmap& bitmap, int32_t advance,
                         int32_t left, int32_t top);

    float GetPointSize() const { return m_PointSize; }
    // The ascender in whole pixels, taken when the first glyph is copied; 0 before.
    int32_t GetAscender() const { return m_Ascender; }
    // The size's ascender and descent (the negated descender) in whole pixels.
    int32_t GetSizeAscender() const;
    int32_t GetSizeDescent() const;

private:
    struct CFreeTypeState;

    CFontFace() = default;

    CFreeTypeState* m_pState = nullptr;
    float m_PointSize = 0.0f;
    int32_t m_Ascender = 0;
};

// Faces open in the process, and whether FreeType is running.
int32_t GetOpenFontFaceCount();
bool IsFreeTypeRunning();
