#pragma once

// graphics/frames/: colours and colour tables (Color.h, ColorTable.h,
// ColorPropertyDecl.h), rectangles and clippers (IntRect.h), the frame interface
// (FrameInterface.h) and CFrame (here; drawing in FrameBlitting.cpp, FramePainting.cpp,
// FramePixelQueries.cpp, FrameDrawing.cpp), run-length rows (RleRows.h), proxy frames
// (ProxyFrame.h), the .frm cache and .Frame masters (FrameCache.h, FrameMaster.h),
// CStandAloneFrame, the back buffer CDirtyRectFrame over its cell grids
// (DirtyRectFrame.h, DirtyRectGrid.h) with its copy's blocks (CopyBlockMerger.h),
// retained drawings (RetainedDrawing.h) and scaled copies with their cache
// (ScaledFrame.h, ScaledFrameCache.h).

#include "graphics/frames/FrameInterface.h"

#include <cstdint>

class CFileBuf;
class CLoadFilter;
class CStr;

// A frame that owns (or borrows) its pixels: raw pixels of one format, or run-length
// planes (plane 0 in m_pPixels, planes 1 to 4 beside it), each with a row-offset table.
//
// The pixel block, the plane blocks and the row tables come from std::malloc and are
// released by FreePixels, unless kFrameBorrowedMemory is set; then FreePixels only
// forgets them. Loaders, encoders and the host-buffer header fill the fields directly;
// a frame laid over foreign pixels sets kFrameBorrowedMemory or calls ForgetPlanes
// before it goes. The optional palette is the frame's "Palette" property value.
class CFrame : public CFrameInterface
{
    ZM_DECLARE_CLASS(CFrame);

public:
    CFrame();
    ~CFrame() override;

    uint32_t GetObjectSize() const override { return uint32_t(GetMemorySize()); }

    // Hot-spot coordinates: clips the destination rectangle to this frame and, for an
    // unscaled blit type, the source rectangle to the source (moving the other
    // rectangle with each edge, and both to the size they share), then draws in pixel
    // coordinates. False without pixels or when nothing is left.
    bool Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect,
              CBlitType* blitType) override;
    // The clipping of Draw alone, onto a frame with these bounds from a source with
    // this origin and size: the destination ends in pixel coordinates, as BlitClipped
    // takes it. False when nothing is left.
    static bool ClipDrawRects(const CIntRect& bounds, int32_t sourceOriginX, int32_t sourceOriginY,
                              int32_t sourceWidth, int32_t sourceHeight, bool unscaled, CIntRect& sourceRect,
                              CIntRect& destinationRect);
    void ClearRect(const CIntRect& rect) override;
    void Clear() override;
    void FillColor(const CColor& color) override;
    void FillByte(uint8_t value) override;
    void FillRect(const CIntRect& rect, const CColor& color) override;
    int32_t GetBitDepth() const override;
    int32_t GetBytesPerPixel() const override { return GetBitDepth() / 8; }
    uint8_t* GetPixels() const override { return m_pPixels; }
    uint8_t* GetPlane4Data() const override { return m_pPlane4; }
    uint8_t* GetPlane3Data() const override { return m_pPlane3; }
    uint8_t* GetPlane2Data() const override { return m_pPlane2; }
    uint8_t* GetPlane1Data() const override { return m_pPlane1; }
    void GetBounds(CIntRect& bounds) const override;
    uint32_t GetFlags() const override { return m_Flags; }
    int32_t GetHeight() const override { return m_Height; }
    // Entry 1 of the row table; 0 while there is none.
    int32_t GetPitch() const override { return m_pRowOffsets ? m_pRowOffsets[1] : 0; }
    int32_t GetWidthLog2() const override { return m_WidthLog2; }
    int32_t GetHeightLog2() const override { return m_HeightLog2; }
    int32_t GetOriginX() const override { return m_OriginX; }
    int32_t GetOriginY() const override { return m_OriginY; }
    int32_t GetWidth() const override { return m_Width; }
    int32_t* GetRowOffsets() const override { return m_pRowOffsets; }
    int32_t* GetPlane4RowOffsets() const override { return m_pPlane4Rows; }
    int32_t* GetPlane3RowOffsets() const override { return m_pPlane3Rows; }
    int32_t* GetPlane2RowOffsets() const override { return m_pPlane2Rows; }
    int32_t* GetPlane1RowOffsets() const override { return m_pPlane1Rows; }
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color) override;
    void DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color) override;
    bool GetPixelColor(int32_t x, int32_t y, CColor& color) const override;
    uint32_t GetPixelValue(int32_t x, int32_t y) const override;
    void SetPixel(int32_t x, int32_t y, const CColor& color) override;
    bool HitTest(int32_t x, int32_t y) const override;
    void ApplyColorTable(const CIntRect& rect, const CColorTable& table) override;
    // The table of the "Palette" holder, or null.
    CColorTable* GetPalette() override;

    // Pixel coordinates, already clipped: draws through the blit type's routine for
    // the two frames, or not at all when it has none.
    virtual void BlitClipped(CFrameInterface* source, const CIntRect& sourceRect, const CIntRect& destinationRect,
                             CBlitType* blitType);
    virtual bool LoadTga(const char* fileName, CLoadFilter* filters, CColorTable* palette, uint32_t openFlags);
    virtual bool Load(const char* folder, const char* name, CLoadFilter* filters, bool useCacheRoot,
                      uint32_t openFlags);
    virtual int32_t FrameLoadHook(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

    // Cache files (FrameCache.cpp). The cache of `name` in `folder` at the depth the
    // filters convert to (the display depth without filters), below "Cache" when
    // useCacheRoot is set: "-" + name + ".frm16" at 16 bits, name + ".frm" at 8, the
    // last part of the name with "-" + ".frm24" or ".frm32" at 24 and 32. False, with
    // the path empty, for a depth without a cache.
    static bool MakeCachePath(CStr& path, const char* folder, const char* name, const CLoadFilter* filters,
                              bool useCacheRoot);
    // "Cache/<folder>/<name>.Frame", whatever the cache root flag.
    static void FormatMasterPath(CStr& path, const char* folder, const char* name);
    // One cache block at the file's position into this frame; false (frame empty)
    // when the block is of another version, damaged or cut short. A plane larger
    // than 4 MiB ends the process with the cache's fatal report.
    bool ReadCacheFile(CFileBuf& file);
    // Whether a cache block of this frame can be read back: no plane larger than the
    // reader takes (a larger one would read as a damaged cache).
    bool FitsCacheFile() const;
    // One cache block of this frame; false when the file took fewer bytes, or nothing
    // written when the frame does not fit a cache block.
    bool WriteCacheFile(CFileBuf& file) const;
    // The 36 bytes of the block's header.
    void FillCacheHeader(uint8_t header[36]) const;
    // Writes the file as one block (open flags | 0x103); the file is replaced only
    // when every byte was written.
    bool WriteCacheFileByName(const char* fileName, uint32_t openFlags) const;

    // Masters (FrameMaster.cpp): a raw 32-bit frame stored lossless (delta-coded,
    // deflated planes) or lossy (JPEG colour, deflated alpha).
    // One master body of this frame at the file's position: the smaller form by the
    // size rule, or lossless when forced. When the lossy body cannot be made the
    // lossless one is written and the result is false.
    bool WriteMasterFile(CFileBuf& file, int32_t quality, bool forceLossless) const;
    static bool WriteMasterPlanes(const CFrame& frame, CFileBuf& file, int32_t quality, bool lossless);
    // One master body into this frame (raw 32-bit, pitch = width); false, with the
    // frame empty, for a body that cannot be read.
    bool ReadMasterBody(CFileBuf& file);
    // The ".Frame" file of the name: its origin, then its body. The origin is applied
    // even when the body cannot be read.
    bool LoadMasterFile(const char* folder, const char* name);
    // Writes the ".Frame" file of the name (the origin, then a body made by
    // WriteMasterFile), creating its folders; the file is replaced only when it was
    // written whole.
    bool SaveMasterFile(const char* folder, const char* name, int32_t quality, bool forceLossless,
                        uint32_t openFlags) const;

    // Clears the format bits and sets the one of 8, 16, 24 or 32 bits; any other depth
    // leaves the frame without a format.
    void SetPixelFormat(int32_t depth);
    // Origin (0, 0) and both log2 fields from the size; with rebuild and a height, a
    // new row table of that pitch. With height 0 the old table (or none) stays.
    void UpdateGeometry(int32_t pitch, bool rebuild);
    void SetOrigin(int32_t x, int32_t y);
    void MoveOrigin(int32_t dx, int32_t dy);

    // A "Palette" value that is missing or not a CPaletteHolder becomes an empty holder.
    void EnsurePaletteHolder();
    // The holder's table takes a copy of the table.
    void SetPalette(const CColorTable& table);
    // Removes (and deletes) the "Palette" value.
    void DetachPalette();

    // A new table of max(rows, 2) entries, entry i = i x pitch; null without memory or
    // when the last entry would not fit 32 bits.
    static int32_t* BuildRowTable(int32_t pitch, int32_t rows);
    static void FreeRowTable(int32_t*& table);
    // Nulls the pixel, plane and row-table pointers without freeing anything.
    void ForgetPlanes();

    // Zeroed raw pixels of that size and depth, pitch = width. The same size and depth
    // of a raw frame with pixels keeps the pixels and rebuilds the row table. Either
    // way the origin becomes (0, 0). A size outside 0..65535, more pixels than 32-bit
    // row offsets reach, or no memory, leaves the frame empty.
    void Create(int32_t width, int32_t height, int32_t depth);
    // A raw copy of the rectangle (hot-spot coordinates) of the source at the source's
    // depth, drawn with the Normal type, with a copy of the source's palette. Parts of
    // the rectangle outside the source stay 0.
    void CopyRect(CFrameInterface* source, const CIntRect& rect);
    // CopyRect of the source's bounds; the origin becomes the source's.
    void CopyFromFrame(CFrameInterface* source);
    // Releases (or, when borrowed, forgets) every block; size 0; clears the format and
    // encoding bits (0x1e6), keeping the other flags.
    void FreePixels();
    // The smallest rectangle (pixel coordinates) holding every set pixel of a raw
    // frame: a pixel with a non-zero alpha (32 bits) or value (other depths);
    // (0, 0, 0, 0) when none is set.
    void GetOpaqueBounds(CIntRect& bounds) const;
    // Whether a raw frame has a set pixel, by the same rule.
    bool IsNotBlank() const;
    // The class's object size plus the pixels (raw) or the stored stream lengths and
    // four bytes a row (run-length).
    int32_t GetMemorySize() const;
    // Names the frame's pixels: new for every frame made and whenever its pixels are
    // freed, so a frame made later at the same address has another.
    uint64_t GetContentSerial() const { return m_ContentSerial; }

    int16_t m_OriginX = 0;
    int16_t m_OriginY = 0;
    uint8_t* m_pPixels = nullptr;
    uint8_t m_WidthLog2 = 0;
    uint8_t m_HeightLog2 = 0;
    uint16_t m_Width = 0;
    uint16_t m_Height = 0;
    int32_t* m_pRowOffsets = nullptr;
    uint8_t* m_pPlane4 = nullptr;
    int32_t* m_pPlane4Rows = nullptr;
    uint8_t* m_pPlane3 = nullptr;
    int32_t* m_pPlane3Rows = nullptr;
    uint8_t* m_pPlane2 = nullptr;
    int32_t* m_pPlane2Rows = nullptr;
    uint8_t* m_pPlane1 = nullptr;
    int32_t* m_pPlane1Rows = nullptr;
    uint32_t m_Flags = 0;

protected:
    // Never 0, which names content nobody knows; never the same twice in a process.
    static uint64_t NewContentSerial();

private:

    uint64_t m_ContentSerial = NewContentSerial();
};
