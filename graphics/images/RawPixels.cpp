/*
 * Reads, replaces and converts the pixel blocks of raw frames. WidenToRgba builds its result in a
 * temporary frame and AdoptRawPixels then moves that block into the caller's frame without copying
 * pixels.
 */
#include "graphics/images/RawPixels.h"

#include "blit/NormalBlitType.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"

#include <cstring>

bool IsRawFrame(const CFrame& frame)
{
    return (frame.m_Flags & kFrameEncodingMask) == 0 && frame.m_pPixels && frame.m_pRowOffsets &&
           frame.GetBytesPerPixel() != 0;
}

uint8_t* RawRow(const CFrame& frame, int32_t y)
{
    // The row table counts pixels, not bytes: in a packed 24-bit frame 10 pixels wide, row 2 has
    // the entry 20 and starts at byte 60.
    return frame.m_pPixels + size_t(frame.m_pRowOffsets[y]) * size_t(frame.GetBytesPerPixel());
}

void AdoptRawPixels(CFrame& frame, CFrame& source)
{
    const int32_t originX = frame.GetOriginX();
    const int32_t originY = frame.GetOriginY();
    // The old pixels go first, so frame and source must be two different frames.
    frame.FreePixels();
    frame.m_pPixels = source.m_pPixels;
    frame.m_pRowOffsets = source.m_pRowOffsets;
    frame.m_Width = source.m_Width;
    frame.m_Height = source.m_Height;
    frame.UpdateGeometry(0, false);
    frame.SetPixelFormat(source.GetBitDepth());
    frame.SetOrigin(originX, originY);
    // The blocks now belong to the other frame; the source has to forget them before FreePixels,
    // which would otherwise release them.
    source.ForgetPlanes();
    source.FreePixels();
}

bool WidenToRgba(CFrame& frame)
{
    if (!IsRawFrame(frame) || frame.GetBitDepth() != 24)
        return false;
    CFrame wide;
    wide.Create(frame.GetWidth(), frame.GetHeight(), 32);
    if (!wide.m_pPixels)
        return false;
    const CIntRect whole{0, 0, frame.GetWidth(), frame.GetHeight()};
    wide.BlitClipped(&frame, whole, whole, &GetNormalBlitType());
    AdoptRawPixels(frame, wide);
    return true;
}

bool CopyToRgb24(CFrame& destination, const CFrame& source)
{
    // Freed before the checks, so a false answer leaves the destination without pixels, even when
    // it is the source itself.
    destination.FreePixels();
    if (&destination == &source || !IsRawFrame(source))
        return false;
    destination.Create(source.GetWidth(), source.GetHeight(), 24);
    if (!destination.m_pPixels)
        return false;
    const int32_t depth = source.GetBitDepth();
    for (int32_t y = 0; y < source.GetHeight(); ++y) {
        const uint8_t* from = RawRow(source, y);
        uint8_t* to = RawRow(destination, y);
        for (int32_t x = 0; x < source.GetWidth(); ++x, to += 3) {
            uint32_t bgr = 0;
            switch (depth) {
            case 8: {
                uint8_t red, green, blue;
                g_DisplayPalette.GetPaletteEntry(from[x], red, green, blue);
                // Blue sits in the low byte, which is written first: pure red is 0xFF0000 here and
                // becomes the bytes 0, 0, 255.
                bgr = uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16;
                break;
            }
            case 16: {
                uint16_t pixel;
                // Copied bytewise, so the row needs no 16-bit alignment.
                std::memcpy(&pixel, from + 2 * x, 2);
                bgr = Expand565(pixel);
                break;
            }
            default: {
                const uint8_t* p = from + size_t(x) * size_t(depth / 8);
                bgr = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                break;
            }
            }
            to[0] = uint8_t(bgr);
            to[1] = uint8_t(bgr >> 8);
            to[2] = uint8_t(bgr >> 16);
        }
    }
    return true;
}
