#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"

#include <cstdint>

class CBlitType;
class CColor;
class CColorTable;
struct CIntRect;

// The flags word of a frame. The blitters choose their routines by the pixel format
// and the encoding bits (flags & 0xe; the third bit takes part in lookups although no
// frame uses it).
constexpr uint32_t kFrameFormat8 = 0x20;    // palette indices into the display palette
constexpr uint32_t kFrameFormat16 = 0x40;   // RGB565, red in the top five bits
constexpr uint32_t kFrameFormat24 = 0x80;   // bytes blue, green, red
constexpr uint32_t kFrameFormat32 = 0x100;  // bytes blue, green, red, alpha
constexpr uint32_t kFrameFormatMask = 0x1e0;
constexpr uint32_t kFrameRleFivePlanes = 0x2; // plane 0 and planes 1 to 4 by alpha band
constexpr uint32_t kFrameRleAlphaLayer = 0x4; // opaque plane 0; plane 1 colours, plane 2 alpha bytes
constexpr uint32_t kFrameEncodingMask = 0x6;
constexpr uint32_t kFrameBlitEncodingMask = 0xe;
// The pixel, plane and row-table memory lies in a block another owner keeps alive.
constexpr uint32_t kFrameBorrowedMemory = 0x4000;

// The drawable surface every image, glyph, back buffer and proxy shares. Operations
// take hot-spot coordinates unless they say otherwise: a frame's top-left pixel lies at
// its origin (GetOriginX, GetOriginY), the negated hot spot.
class CFrameInterface : public CObject
{
    ZM_DECLARE_CLASS(CFrameInterface);

public:
    CFrameInterface();
    ~CFrameInterface() override;

    // The memory a frame takes; every frame class answers for itself.
    uint32_t GetObjectSize() const override = 0;

    // Draws the source's rectangle onto this frame's rectangle through the blit type;
    // both rectangles are changed in place by the clipping. False when nothing drew.
    virtual bool Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect,
                      CBlitType* blitType) = 0;
    virtual void ClearRect(const CIntRect& rect) = 0;
    virtual void Clear() = 0;
    virtual void FillColor(const CColor& color) = 0;
    virtual void FillByte(uint8_t value) = 0;
    virtual void FillRect(const CIntRect& rect, const CColor& color) = 0;
    // 8, 16, 24, 32, or 0 without a pixel format.
    virtual int32_t GetBitDepth() const = 0;
    virtual int32_t GetBytesPerPixel() const = 0;
    // Raw pixels, or the run-length stream of plane 0.
    virtual uint8_t* GetPixels() const = 0;
    virtual uint8_t* GetPlane4Data() const = 0;
    virtual uint8_t* GetPlane3Data() const = 0;
    virtual uint8_t* GetPlane2Data() const = 0;
    virtual uint8_t* GetPlane1Data() const = 0;
    // (origin x, origin y, origin x + width, origin y + height).
    virtual void GetBounds(CIntRect& bounds) const = 0;
    // The frame that holds the pixels (proxies answer their target's).
    virtual CFrameInterface* GetRealFrame() { return this; }
    virtual uint32_t GetFlags() const = 0;
    virtual int32_t GetHeight() const = 0;
    // The row pitch in pixels.
    virtual int32_t GetPitch() const = 0;
    virtual int32_t GetWidthLog2() const = 0;
    virtual int32_t GetHeightLog2() const = 0;
    virtual int32_t GetOriginX() const = 0;
    virtual int32_t GetOriginY() const = 0;
    virtual int32_t GetWidth() const = 0;
    // Raw frames: row y starts at element row-offset[y] of the pixels. Run-length
    // planes: the byte offset of row y's first packet in the plane's stream.
    virtual int32_t* GetRowOffsets() const = 0;
    virtual int32_t* GetPlane4RowOffsets() const = 0;
    virtual int32_t* GetPlane3RowOffsets() const = 0;
    virtual int32_t* GetPlane2RowOffsets() const = 0;
    virtual int32_t* GetPlane1RowOffsets() const = 0;
    virtual void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color) = 0;
    virtual void DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color) = 0;
    virtual bool GetPixelColor(int32_t x, int32_t y, CColor& color) const = 0;
    virtual uint32_t GetPixelValue(int32_t x, int32_t y) const = 0;
    virtual void SetPixel(int32_t x, int32_t y, const CColor& color) = 0;
    virtual bool HitTest(int32_t x, int32_t y) const = 0;
    virtual void ApplyColorTable(const CIntRect& rect, const CColorTable& table) = 0;
    // The frame's own palette, or null.
    virtual CColorTable* GetPalette() { return nullptr; }
    // False: the blit routines then use the display palette.
    virtual bool HasPalette() const { return false; }
    virtual int32_t FrameHookA(intptr_t) { return 0; }
    virtual int32_t FrameHookB(intptr_t) { return 0; }

    // Draws the whole source with its hot spot at (x, y).
    bool DrawFrameAt(CFrameInterface* source, int32_t x, int32_t y, CBlitType* blitType);
    // The outline's right and bottom edges lie at right - 1 and bottom - 1.
    void DrawRectOutline(const CIntRect& rect, const CColor& color);
    void FillRectCoords(int32_t left, int32_t top, int32_t right, int32_t bottom, const CColor& color);
    // Nothing when right < left or bottom < top.
    void ApplyColorTableToRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const CColorTable& table);
};
