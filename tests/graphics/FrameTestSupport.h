#pragma once

// Frames for the image tests: raw frames made from a function of the pixel position,
// a reference reader of the run-length planes (independent of the drawers), and PNG
// pictures of any frame.

#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/images/RunLengthFormat.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Rectangles in test messages as (left, top, right, bottom).
inline void PrintTo(const CIntRect& rect, std::ostream* out)
{
    *out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}

// A 32-bit pixel as its bytes blue, green, red, alpha.
struct CBgra
{
    uint8_t b = 0, g = 0, r = 0, a = 0;
    bool operator==(const CBgra&) const = default;
};

inline uint8_t* PixelAt(const CFrame& frame, int32_t x, int32_t y)
{
    return frame.m_pPixels + (size_t(frame.m_pRowOffsets[y]) + size_t(x)) * size_t(frame.GetBytesPerPixel());
}

// A raw 32-bit frame whose pixel (x, y) is color(x, y).
template <typename F>
void MakeFrame32(CFrame& frame, int32_t width, int32_t height, F color)
{
    frame.Create(width, height, 32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const CBgra c = color(x, y);
            std::memcpy(PixelAt(frame, x, y), &c, 4);
        }
}

inline CBgra Pixel32(const CFrame& frame, int32_t x, int32_t y)
{
    CBgra c;
    std::memcpy(&c, PixelAt(frame, x, y), 4);
    return c;
}

// A raw 16-bit frame of the values, row after row.
inline void MakeFrame16(CFrame& frame, int32_t width, int32_t height, const std::vector<uint16_t>& values)
{
    frame.Create(width, height, 16);
    for (int32_t i = 0; i < width * height; ++i)
        std::memcpy(PixelAt(frame, i % width, i / width), &values[size_t(i)], 2);
}

// The bytes of a stream without its length field.
inline std::vector<uint8_t> StreamPackets(const uint8_t* stream)
{
    const uint32_t length = GetRleStreamLength(stream);
    return std::vector<uint8_t>(stream + kRleStreamStart, stream + length);
}

// One plane read back: the pixel value (its bytes, little-endian) where the plane has a
// pixel, nothing where it skips. `alpha` receives, for a bare alpha plane beside it,
// the alpha byte of each pixel that has one.
inline std::vector<std::optional<uint32_t>> ReadPlane(const uint8_t* stream, const int32_t* rows, int32_t width,
                                                      int32_t height, int32_t pixelBytes,
                                                      const uint8_t* bareAlpha = nullptr,
                                                      const int32_t* alphaRows = nullptr,
                                                      std::vector<uint8_t>* alpha = nullptr)
{
    std::vector<std::optional<uint32_t>> pixels(size_t(width) * size_t(height));
    if (alpha)
        alpha->assign(pixels.size(), 0);
    if (!stream)
        return pixels;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = stream + rows[y];
        const uint8_t* a = bareAlpha ? bareAlpha + alphaRows[y] : nullptr;
        for (int32_t x = 0; x < width;) {
            const uint8_t control = *p++;
            const int32_t count = (control & 0x80) ? control & 0x7F : control & 0x3F;
            if (control & 0x80) {
                x += count;
                continue;
            }
            const bool literal = control & 0x40;
            for (int32_t i = 0; i < count; ++i, ++x) {
                uint32_t value = 0;
                std::memcpy(&value, p + (literal ? i * pixelBytes : 0), size_t(pixelBytes));
                pixels[size_t(y) * size_t(width) + size_t(x)] = value;
                if (a && alpha)
                    (*alpha)[size_t(y) * size_t(width) + size_t(x)] = a[literal ? i : 0];
            }
            p += literal ? count * pixelBytes : pixelBytes;
            if (a)
                a += literal ? count : 1;
        }
    }
    return pixels;
}

// The frame as it would look: rows of red, green, blue, alpha. Raw frames take their
// pixels (8-bit through the display palette, opaque); alpha-layer frames plane 0
// opaque and plane 1 with plane 2's alpha; five-plane frames each band at its middle
// alpha.
inline std::vector<uint8_t> FrameToRgba(const CFrame& frame)
{
    const int32_t width = frame.GetWidth();
    const int32_t height = frame.GetHeight();
    const int32_t bytes = frame.GetBytesPerPixel();
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
    auto put = [&](size_t i, uint32_t value, uint8_t alpha) {
        uint32_t bgr = value;
        if (bytes == 2)
            bgr = Expand565(value);
        if (bytes == 1) {
            uint8_t r, g, b;
            g_DisplayPalette.GetPaletteEntry(int32_t(value), r, g, b);
            bgr = uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16;
        }
        rgba[4 * i] = uint8_t(bgr >> 16);
        rgba[4 * i + 1] = uint8_t(bgr >> 8);
        rgba[4 * i + 2] = uint8_t(bgr);
        rgba[4 * i + 3] = bytes == 4 && (frame.m_Flags & kFrameEncodingMask) == 0 ? uint8_t(value >> 24) : alpha;
    };
    if (!frame.m_pPixels)
        return rgba;
    const uint32_t encoding = frame.m_Flags & kFrameEncodingMask;
    if (encoding == 0) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint32_t value = 0;
                std::memcpy(&value, PixelAt(frame, x, y), size_t(bytes));
                put(size_t(y) * size_t(width) + size_t(x), value, 255);
            }
        return rgba;
    }
    const auto plane0 = ReadPlane(frame.m_pPixels, frame.m_pRowOffsets, width, height, bytes);
    for (size_t i = 0; i < plane0.size(); ++i)
        if (plane0[i])
            put(i, *plane0[i], 255);
    if (encoding == kFrameRleAlphaLayer) {
        std::vector<uint8_t> alpha;
        const bool bare = frame.GetBitDepth() < 32;
        const auto layer = ReadPlane(frame.m_pPlane1, frame.m_pPlane1Rows, width, height, bytes,
                                     bare ? frame.m_pPlane2 : nullptr, frame.m_pPlane2Rows, &alpha);
        for (size_t i = 0; i < layer.size(); ++i)
            if (layer[i])
                put(i, *layer[i], bare ? alpha[i] : uint8_t(*layer[i] >> 24));
        return rgba;
    }
    const struct
    {
        const uint8_t* m_pStream;
        const int32_t* m_pRows;
        uint8_t m_Alpha;
    } bands[] = {{frame.m_pPlane1, frame.m_pPlane1Rows, 204},
                 {frame.m_pPlane2, frame.m_pPlane2Rows, 153},
                 {frame.m_pPlane3, frame.m_pPlane3Rows, 102},
                 {frame.m_pPlane4, frame.m_pPlane4Rows, 51}};
    for (const auto& band : bands) {
        const auto pixels = ReadPlane(band.m_pStream, band.m_pRows, width, height, bytes);
        for (size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i])
                put(i, *pixels[i], band.m_Alpha);
    }
    return rgba;
}

// A picture of the frame below the build folder, for people to look at.
inline void WriteFramePicture(const CFrame& frame, const std::string& name)
{
    if (frame.GetWidth() > 0 && frame.GetHeight() > 0) {
        EXPECT_TRUE(ZmWritePng(ZmPicturePath(name), frame.GetWidth(), frame.GetHeight(), FrameToRgba(frame))) << name;
    }
}

// A test picture: a colour wheel of hues over a soft alpha ramp, with a transparent
// border, an opaque core and flat areas, so every plane and every packet kind appears.
inline void MakeTestPicture(CFrame& frame, int32_t width, int32_t height)
{
    MakeFrame32(frame, width, height, [&](int32_t x, int32_t y) {
        CBgra c;
        if (x < 4 || y < 4 || x >= width - 4 || y >= height - 4)
            return c;
        c.r = uint8_t(255 * x / width);
        c.g = uint8_t(255 * y / height);
        c.b = uint8_t((x / 16 % 2) ? 200 : 40);
        const int32_t dx = x - width / 2, dy = y - height / 2;
        const int32_t distance = dx * dx + dy * dy;
        const int32_t radius = (width < height ? width : height) / 2;
        c.a = distance < radius * radius / 4 ? 255 : uint8_t(255 * (radius * radius - distance > 0 ? radius * radius - distance : 0) / (radius * radius));
        if (y > height * 3 / 4)
            c = CBgra{90, 160, 30, 255};
        return c;
    });
}
