#pragma once

// The game's frame buffer that the library draws into: rows of a byte pitch in one of
// the five buffer modes, kept from frame to frame as a game keeps its back buffer, and
// the 256-colour palette the host gives the library in the 8-bit mode.

#include "interface/ZelmorantMolvix.h"

#include <array>
#include <cstdint>
#include <vector>

// 256 entries of red, green, blue.
using CHostPalette = std::array<uint8_t, 768>;

// The sample host's palette: a cube of 6 reds, 7 greens and 6 blues (entry
// 42 r + 6 g + b for levels r, g, b) followed by four greys between its black and white.
const CHostPalette& HostPalette();

// Bytes of one pixel in a buffer mode; 0 for an unknown mode.
int BytesPerPixel(uint16_t mode);

// The pitch the sample host gives a buffer: rows are aligned to 4 bytes, as in a
// Windows bitmap, and rows of the 24-bit mode carry 16 spare bytes beyond that, so the
// library always meets a pitch wider than the pixels in that mode.
int32_t HostPitch(uint16_t mode, int32_t width);

class CHostBuffer
{
public:
    // A zeroed buffer; the mode must be one of the five.
    CHostBuffer(uint16_t mode, int32_t width, int32_t height);

    uint16_t Mode() const { return m_Mode; }
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    int32_t Pitch() const { return m_Pitch; }
    uint8_t* Data() { return m_Bytes.data(); }

    // One pixel as 0xRRGGBB, the 5- and 6-bit channels widened by repeating their top
    // bits, palette indices through HostPalette.
    uint32_t Rgb(int32_t x, int32_t y) const;
    // The pixels of a rectangle clipped to the buffer as 0x00RRGGBB, row after row,
    // `outPitch` pixels apart.
    void CopyRgb(const ZMIntRect& rect, uint32_t* out, int32_t outPitch) const;
    // The rectangle clipped to the buffer; empty rectangles come out with no area.
    ZMIntRect Clip(const ZMIntRect& rect) const;

private:
    uint16_t m_Mode;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Pitch;
    std::vector<uint8_t> m_Bytes;
};
