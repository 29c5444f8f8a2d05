#pragma once

#include "graphics/frames/FrameInterface.h"
#include "graphics/frames/IntRect.h"

#include <cstdint>

// Frames that own no pixels and pass every operation to a target frame, possibly
// moved by an offset (a point p of the proxy is the point p - offset of the target)
// or clipped to a rectangle of the target. The windows draw through one
// COffsetClippedProxyFrame over the screen frame: before a window paints, its parent
// points the offset at the window's place and the clip at its visible area. A proxy
// never owns its target. Clear, FillColor and FillByte are never clipped.
class CProxyFrame : public CFrameInterface
{
    ZM_DECLARE_CLASS(CProxyFrame);

public:
    CProxyFrame();
    ~CProxyFrame() override;

    // The target's size plus 4.
    uint32_t GetObjectSize() const override;

    bool Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect,
              CBlitType* blitType) override;
    void ClearRect(const CIntRect& rect) override;
    void Clear() override;
    void FillColor(const CColor& color) override;
    void FillByte(uint8_t value) override;
    void FillRect(const CIntRect& rect, const CColor& color) override;
    int32_t GetBitDepth() const override;
    int32_t GetBytesPerPixel() const override;
    uint8_t* GetPixels() const override;
    uint8_t* GetPlane4Data() const override;
    uint8_t* GetPlane3Data() const override;
    uint8_t* GetPlane2Data() const override;
    uint8_t* GetPlane1Data() const override;
    void GetBounds(CIntRect& bounds) const override;
    CFrameInterface* GetRealFrame() override;
    uint32_t GetFlags() const override;
    int32_t GetHeight() const override;
    int32_t GetPitch() const override;
    int32_t GetWidthLog2() const override;
    int32_t GetHeightLog2() const override;
    int32_t GetOriginX() const override;
    int32_t GetOriginY() const override;
    int32_t GetWidth() const override;
    int32_t* GetRowOffsets() const override;
    int32_t* GetPlane4RowOffsets() const override;
    int32_t* GetPlane3RowOffsets() const override;
    int32_t* GetPlane2RowOffsets() const override;
    int32_t* GetPlane1RowOffsets() const override;
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color) override;
    void DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color) override;
    bool GetPixelColor(int32_t x, int32_t y, CColor& color) const override;
    uint32_t GetPixelValue(int32_t x, int32_t y) const override;
    void SetPixel(int32_t x, int32_t y, const CColor& color) override;
    bool HitTest(int32_t x, int32_t y) const override;
    void ApplyColorTable(const CIntRect& rect, const CColorTable& table) override;
    // A proxy has no palette of its own, whatever its target has.
    CColorTable* GetPalette() override { return nullptr; }
    bool HasPalette() const override { return false; }

    virtual void SetTarget(CFrameInterface* frame);
    CFrameInterface* GetTarget() const { return m_pTarget; }

protected:
    CFrameInterface* m_pTarget = nullptr;
};

class COffsetProxyFrame : public CProxyFrame
{
    ZM_DECLARE_CLASS(COffsetProxyFrame);

public:
    COffsetProxyFrame();
    ~COffsetProxyFrame() override;

    // The destination is moved into the target's coordinates in place.
    bool Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect,
              CBlitType* blitType) override;
    void ClearRect(const CIntRect& rect) override;
    void FillRect(const CIntRect& rect, const CColor& color) override;
    void GetBounds(CIntRect& bounds) const override;
    // The offset alone (the target's origin is not added).
    int32_t GetOriginX() const override { return m_OffsetX; }
    int32_t GetOriginY() const override { return m_OffsetY; }
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color) override;
    void DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color) override;
    bool GetPixelColor(int32_t x, int32_t y, CColor& color) const override;
    uint32_t GetPixelValue(int32_t x, int32_t y) const override;
    void SetPixel(int32_t x, int32_t y, const CColor& color) override;
    bool HitTest(int32_t x, int32_t y) const override;
    void ApplyColorTable(const CIntRect& rect, const CColorTable& table) override;

    void SetOffset(int32_t x, int32_t y)
    {
        m_OffsetX = x;
        m_OffsetY = y;
    }
    int32_t GetOffsetX() const { return m_OffsetX; }
    int32_t GetOffsetY() const { return m_OffsetY; }

private:
    int32_t m_OffsetX = 0;
    int32_t m_OffsetY = 0;
};

class CClippedProxyFrame : public CProxyFrame
{
    ZM_DECLARE_CLASS(CClippedProxyFrame);

public:
    CClippedProxyFrame();
    ~CClippedProxyFrame() override;

    // Both rectangles are clipped in place.
    bool Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect,
              CBlitType* blitType) override;
    void ClearRect(const CIntRect& rect) override;
    void FillRect(const CIntRect& rect, const CColor& color) override;
    // The clip rectangle within the target's bounds; an empty one keeps its left and
    // top with right = left and bottom = top.
    void GetBounds(CIntRect& bounds) const override;
    int32_t GetHeight() const override { return m_ClipRect.bottom - m_ClipRect.top; }
    int32_t GetWidth() const override { return m_ClipRect.right - m_ClipRect.left; }
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color) override;
    void DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color) override;
    bool GetPixelColor(int32_t x, int32_t y, CColor& color) const override;
    uint32_t GetPixelValue(int32_t x, int32_t y) const override;
    void SetPixel(int32_t x, int32_t y, const CColor& color) override;
    bool HitTest(int32_t x, int32_t y) const override;
    void ApplyColorTable(const CIntRect& rect, const CColorTable& table) override;

    // The clip becomes the whole target.
    void SetTarget(CFrameInterface* frame) override;
    // Target coordinates.
    void SetClipRect(const CIntRect& rect) { m_ClipRect = rect; }
    const CIntRect& GetClipRect() const { return m_ClipRect; }

private:
    CIntRect m_ClipRect;
};

class COffsetClippedProxyFrame : public CProxyFrame
{
    ZM_DECLARE_CLASS(COffsetClippedProxyFrame);

public:
    COffsetClippedProxyFrame();
    explicit COffsetClippedProxyFrame(CFrameInterface* target);
    ~COffsetClippedProxyFrame() override;

    // The destination is moved into the target's coordinates and clipped, with the
    // source, in place.
    bool Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect,
              CBlitType* blitType) override;
    void ClearRect(const CIntRect& rect) override;
    void FillRect(const CIntRect& rect, const CColor& color) override;
    // The clip bounds in the proxy's coordinates.
    void GetBounds(CIntRect& bounds) const override;
    int32_t GetHeight() const override { return m_Clipped.GetHeight(); }
    int32_t GetWidth() const override { return m_Clipped.GetWidth(); }
    int32_t GetOriginX() const override;
    int32_t GetOriginY() const override;
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color) override;
    void DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color) override;
    bool GetPixelColor(int32_t x, int32_t y, CColor& color) const override;
    uint32_t GetPixelValue(int32_t x, int32_t y) const override;
    void SetPixel(int32_t x, int32_t y, const CColor& color) override;
    bool HitTest(int32_t x, int32_t y) const override;
    void ApplyColorTable(const CIntRect& rect, const CColorTable& table) override;

    // The clip resets to the frame's bounds.
    void SetTarget(CFrameInterface* frame) override;
    void SetOffset(int32_t x, int32_t y) { m_Offset.SetOffset(x, y); }
    int32_t GetOffsetX() const { return m_Offset.GetOffsetX(); }
    int32_t GetOffsetY() const { return m_Offset.GetOffsetY(); }
    // A rectangle in the proxy's coordinates.
    void SetClipRect(const CIntRect& rect);
    // The clip rectangle in the target's coordinates, and the part of it inside the
    // target (where anything can be drawn).
    const CIntRect& GetTargetClipRect() const { return m_Clipped.GetClipRect(); }
    void SetTargetClipRect(const CIntRect& rect) { m_Clipped.SetClipRect(rect); }
    CIntRect GetClipBounds() const;

private:
    COffsetProxyFrame m_Offset;
    CClippedProxyFrame m_Clipped;
};
