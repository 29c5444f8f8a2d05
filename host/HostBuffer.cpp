/*
 * Stores a frame in one of five pixel layouts and reads it back as 0xRRGGBB. The mode and width
 * fix the pitch, the constructor sizes the zeroed storage from it, and Rgb finds a pixel with that
 * same pitch. CopyRgb clips first and then reads through Rgb, which itself needs coordinates
 * inside the buffer.
 */
#include "host/HostBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

CHostPalette MakePalette()
{
    // The cube gives 6 * 7 * 6 = 252 entries and the greys 4 more, so the 768 bytes are filled
    // exactly. Levels 1, 2, 3 land in entry 42 + 12 + 3 = 57 as 51, 85, 153.
    CHostPalette palette{};
    size_t at = 0;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 7; ++g) {
            for (int b = 0; b < 6; ++b) {
                palette[at++] = uint8_t(r * 255 / 5);
                palette[at++] = uint8_t(g * 255 / 6);
                palette[at++] = uint8_t(b * 255 / 5);
            }
        }
    }
    // Steps of 51 and 42.5 meet only at 0 and 255, so the cube has no pure grey between them.
    for (const uint8_t grey : {51, 102, 153, 204}) {
        palette[at++] = grey;
        palette[at++] = grey;
        palette[at++] = grey;
    }
    return palette;
}

// Repeating the top bits maps 0 to 0 and the channel's maximum to 255.
constexpr uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
constexpr uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

} // namespace

const CHostPalette& HostPalette()
{
    static const CHostPalette palette = MakePalette();
    return palette;
}

int BytesPerPixel(uint16_t mode)
{
    switch (mode) {
    case ZM_BUFFER_MODE_8_BIT_PALETTIZED:
        return 1;
    case ZM_BUFFER_MODE_16_BIT_555:
    case ZM_BUFFER_MODE_16_BIT_565:
        return 2;
    case ZM_BUFFER_MODE_24_BIT:
        return 3;
    case ZM_BUFFER_MODE_32_BIT:
        return 4;
    default:
        return 0;
    }
}

int32_t HostPitch(uint16_t mode, int32_t width)
{
    // A 24-bit row of 5 pixels has 15 bytes, aligned to 16, and gets a pitch of 32.
    const int32_t aligned = (width * BytesPerPixel(mode) + 3) / 4 * 4;
    return mode == ZM_BUFFER_MODE_24_BIT ? aligned + 16 : aligned;
}

CHostBuffer::CHostBuffer(uint16_t mode, int32_t width, int32_t height)
    : m_Mode(mode), m_Width(width), m_Height(height), m_Pitch(HostPitch(mode, width)),
      m_Bytes(size_t(m_Pitch) * size_t(height))
{
}

uint32_t CHostBuffer::Rgb(int32_t x, int32_t y) const
{
    const uint8_t* p = m_Bytes.data() + size_t(y) * size_t(m_Pitch) + size_t(x) * size_t(BytesPerPixel(m_Mode));
    uint16_t v = 0;
    switch (m_Mode) {
    case ZM_BUFFER_MODE_8_BIT_PALETTIZED: {
        const uint8_t* entry = HostPalette().data() + 3 * p[0];
        return ::Rgb(entry[0], entry[1], entry[2]);
    }
    case ZM_BUFFER_MODE_16_BIT_555:
        std::memcpy(&v, p, 2);
        return ::Rgb(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
    case ZM_BUFFER_MODE_16_BIT_565:
        std::memcpy(&v, p, 2);
        return ::Rgb(Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31));
    default: // 24 and 32 bits: blue, green, red first
        return ::Rgb(p[2], p[1], p[0]);
    }
}

ZMIntRect CHostBuffer::Clip(const ZMIntRect& rect) const
{
    ZMIntRect clipped = {std::clamp(rect.Left, 0, m_Width), std::clamp(rect.Top, 0, m_Height),
                         std::clamp(rect.Right, 0, m_Width), std::clamp(rect.Bottom, 0, m_Height)};
    // A reversed rectangle, such as Left 50 and Right 20, becomes empty at its left edge instead
    // of getting a negative width.
    clipped.Right = std::max(clipped.Right, clipped.Left);
    clipped.Bottom = std::max(clipped.Bottom, clipped.Top);
    return clipped;
}

void CHostBuffer::CopyRgb(const ZMIntRect& rect, uint32_t* out, int32_t outPitch) const
{
    const ZMIntRect clipped = Clip(rect);
    for (int32_t y = clipped.Top; y < clipped.Bottom; ++y) {
        // The first output row is the clipped top, not rect.Top, so a rectangle that starts above
        // the buffer leaves no gap.
        uint32_t* row = out + size_t(y - clipped.Top) * size_t(outPitch);
        for (int32_t x = clipped.Left; x < clipped.Right; ++x)
            row[x - clipped.Left] = Rgb(x, y);
    }
}
