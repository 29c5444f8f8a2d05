#include "graphics/images/DepthConversion.h"

#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/Frame.h"
#include "graphics/images/ErrorDiffusionDitherer.h"
#include "graphics/images/PaletteLookup.h"
#include "graphics/images/RawPixels.h"
#include "graphics/images/RunLengthFormat.h"
#include "runtime/files/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The dithers of the conversions give a chosen colour up beyond this distance; the
// opaque plane's RGB565 dither never does (the distance of two colours is at most
// sqrt(3)).
constexpr float kDitherThreshold = 0.5f;
constexpr float kNoRetryThreshold = 100.8f;

uint8_t RoundChannel(float channel) { return uint8_t(RoundHalfAwayFromZero(channel * 255.0f)); }

// Blue, green and red of a pixel of 2 (RGB565), 3 or 4 bytes.
void ReadColor(const uint8_t* pixel, int32_t bytes, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    if (bytes == 2) {
        uint16_t value;
        std::memcpy(&value, pixel, 2);
        const uint32_t bgr = Expand565(value);
        blue = uint8_t(bgr);
        green = uint8_t(bgr >> 8);
        red = uint8_t(bgr >> 16);
        return;
    }
    blue = pixel[0];
    green = pixel[1];
    red = pixel[2];
}

void WriteRgb565(uint8_t* pixel, uint32_t value)
{
    const uint16_t word = uint16_t(value);
    std::memcpy(pixel, &word, 2);
}

// Level i of a channel of that many steps, i / steps, looked up: the division is the
// slowest step of the dither's chain from one pixel to the next.
template <int32_t Steps>
struct CChannelLevels
{
    constexpr CChannelLevels()
    {
        for (int32_t i = 0; i <= Steps; ++i)
            m_Level[i] = float(i) / float(Steps);
    }
    float m_Level[Steps + 1] = {};
};
constexpr CChannelLevels<31> g_Levels5;
constexpr CChannelLevels<63> g_Levels6;

template <int32_t Steps>
float LevelOf(int32_t index, const CChannelLevels<Steps>& levels)
{
    return uint32_t(index) <= uint32_t(Steps) ? levels.m_Level[index] : float(index) / float(Steps);
}

// Diffuses one pixel onto the RGB565 levels (red and blue in 31 steps, green in 63);
// the levels are left in c0 (red), c1 (green) and c2 (blue).
void DitherTo565(CErrorDiffusionDitherer& ditherer, uint8_t red, uint8_t green, uint8_t blue, float& c0, float& c1,
                 float& c2)
{
    c0 = float(red) * kChannelOfByte;
    c1 = float(green) * kChannelOfByte;
    c2 = float(blue) * kChannelOfByte;
    ditherer.BeginPixel(c0, c1, c2);
    do {
        c0 = LevelOf(int32_t(c0 * 31.0f), g_Levels5);
        c1 = LevelOf(int32_t(c1 * 63.0f), g_Levels6);
        c2 = LevelOf(int32_t(c2 * 31.0f), g_Levels5);
    } while (ditherer.Diffuse(c0, c1, c2));
}

// Rewrites a raw frame's pixels in place, pixel i of the row table to element i of
// the new size, in increasing order so no pixel is overwritten before it is read.
template <typename Convert>
void ConvertRawPixels(CFrame& frame, int32_t toBytes, Convert convert)
{
    const int32_t fromBytes = frame.GetBytesPerPixel();
    for (int32_t y = 0; y < frame.GetHeight(); ++y) {
        const size_t first = size_t(frame.m_pRowOffsets[y]);
        for (int32_t x = 0; x < frame.GetWidth(); ++x) {
            const size_t i = first + size_t(x);
            convert(frame.m_pPixels + i * size_t(fromBytes), frame.m_pPixels + i * size_t(toBytes));
        }
    }
}

// Rewrites a valid packet stream in place with pixels of another size: each literal
// pixel and fill pixel is converted, each row's table entry moves to its new start,
// and the new length goes in front. Control bytes stay, unless dropped: the bare alpha
// stream keeps one byte per data pixel and nothing else.
template <typename Convert>
void RewriteStream(uint8_t* stream, int32_t* rows, int32_t width, int32_t height, int32_t fromBytes, int32_t toBytes,
                   bool keepControls, Convert convert)
{
    size_t out = kRleStreamStart;
    for (int32_t y = 0; y < height; ++y) {
        size_t in = size_t(rows[y]);
        rows[y] = int32_t(out);
        for (int32_t x = 0; x < width;) {
            const uint8_t control = stream[in++];
            if (keepControls)
                stream[out++] = control;
            uint32_t pixels = 0;
            uint32_t count = control & kRlePacketCountMask;
            if (control & kRleSkip)
                count = control & kRleSkipCountMask;
            else
                pixels = (control & kRleLiteral) ? count : 1;
            for (uint32_t i = 0; i < pixels; ++i, in += size_t(fromBytes), out += size_t(toBytes))
                convert(stream + in, stream + out);
            x += int32_t(count);
        }
    }
    PutLittle32(stream, uint32_t(out));
}

// Plane 2 of an alpha layer of 32-bit pixels becomes the bare alpha stream.
void MakeBareAlphaStream(uint8_t* stream, int32_t* rows, int32_t width, int32_t height)
{
    RewriteStream(stream, rows, width, height, 4, 1, false, [](const uint8_t* from, uint8_t* to) { *to = from[3]; });
}

bool IsEncoding(const CFrame& frame, uint32_t encoding)
{
    return frame.m_pPixels && (frame.m_Flags & kFrameEncodingMask) == encoding;
}

// An alpha-layer frame of 32-bit pixels: planes 0 and 1 rewritten with the converter,
// plane 2 made the bare alpha stream.
template <typename Convert>
bool ConvertAlphaLayer(CFrame& frame, int32_t toBytes, Convert convert)
{
    if (!IsEncoding(frame, kFrameRleAlphaLayer) || frame.GetBitDepth() != 32 || !IsValidRunLengthFrame(frame))
        return false;
    const int32_t width = frame.GetWidth();
    const int32_t height = frame.GetHeight();
    RewriteStream(frame.m_pPixels, frame.m_pRowOffsets, width, height, 4, toBytes, true, convert);
    if (frame.m_pPlane1) {
        RewriteStream(frame.m_pPlane1, frame.m_pPlane1Rows, width, height, 4, toBytes, true, convert);
        MakeBareAlphaStream(frame.m_pPlane2, frame.m_pPlane2Rows, width, height);
    }
    return true;
}

void ConvertRawTo8(CFrame& frame, bool dither)
{
    const int32_t bytes = frame.GetBytesPerPixel();
    if (dither) {
        CErrorDiffusionDitherer ditherer(frame.GetWidth(), kDitherThreshold, &g_DisplayPalette, &g_DefaultPalette);
        ConvertRawPixels(frame, 1, [&](const uint8_t* from, uint8_t* to) {
            uint8_t red, green, blue;
            ReadColor(from, bytes, red, green, blue);
            *to = ditherer.MapToPalette(red, green, blue);
        });
    } else {
        CPaletteLookup lookup(&g_DefaultPalette, 1, 255);
        ConvertRawPixels(frame, 1, [&](const uint8_t* from, uint8_t* to) {
            uint8_t red, green, blue;
            ReadColor(from, bytes, red, green, blue);
            *to = lookup.Lookup(red, green, blue);
        });
    }
}

} // namespace

void ConvertTo8(CFrame& frame, bool dither)
{
    const int32_t depth = frame.GetBitDepth();
    if (IsRawFrame(frame) && (depth == 16 || depth == 24 || depth == 32)) {
        ConvertRawTo8(frame, dither);
    } else if (IsEncoding(frame, kFrameRleFivePlanes) && (depth == 24 || depth == 32) &&
               IsValidRunLengthFrame(frame)) {
        CPaletteLookup lookup(&g_DefaultPalette, 1, 255);
        const int32_t bytes = depth / 8;
        auto toIndex = [&](const uint8_t* from, uint8_t* to) { *to = lookup.Lookup(from[2], from[1], from[0]); };
        const int32_t width = frame.GetWidth();
        const int32_t height = frame.GetHeight();
        RewriteStream(frame.m_pPixels, frame.m_pRowOffsets, width, height, bytes, 1, true, toIndex);
        if (depth == 32) {
            uint8_t* planes[] = {frame.m_pPlane1, frame.m_pPlane2, frame.m_pPlane3, frame.m_pPlane4};
            int32_t* tables[] = {frame.m_pPlane1Rows, frame.m_pPlane2Rows, frame.m_pPlane3Rows, frame.m_pPlane4Rows};
            for (int32_t i = 0; i < 4; ++i)
                if (planes[i])
                    RewriteStream(planes[i], tables[i], width, height, 4, 1, true, toIndex);
        }
    } else {
        return;
    }
    frame.SetPixelFormat(8);
}

void ConvertTo16(CFrame& frame, bool dither)
{
    const int32_t depth = frame.GetBitDepth();
    if (IsRawFrame(frame) && (depth == 24 || depth == 32)) {
        if (dither) {
            CErrorDiffusionDitherer ditherer(frame.GetWidth(), kDitherThreshold, nullptr, nullptr);
            ConvertRawPixels(frame, 2, [&](const uint8_t* from, uint8_t* to) {
                float red, green, blue;
                DitherTo565(ditherer, from[2], from[1], from[0], red, green, blue);
                WriteRgb565(to, Rgb565Index(RoundChannel(red), RoundChannel(green), RoundChannel(blue)));
            });
        } else {
            ConvertRawPixels(frame, 2,
                             [](const uint8_t* from, uint8_t* to) { WriteRgb565(to, Rgb565Index(from[2], from[1], from[0])); });
        }
    } else if (!ConvertAlphaLayer(frame, 2, [](const uint8_t* from, uint8_t* to) {
                   WriteRgb565(to, Rgb565Index(from[2], from[1], from[0]));
               })) {
        return;
    }
    frame.SetPixelFormat(16);
}

void ConvertTo24(CFrame& frame)
{
    const auto pack = [](const uint8_t* from, uint8_t* to) {
        const uint8_t blue = from[0], green = from[1], red = from[2];
        to[0] = blue;
        to[1] = green;
        to[2] = red;
    };
    if (IsRawFrame(frame) && frame.GetBitDepth() == 32) {
        bool opaque = true;
        ForEachRawPixel(frame, [&](const uint8_t* pixel) { opaque = opaque && pixel[3] >= 250; });
        if (!opaque)
            return;
        ConvertRawPixels(frame, 3, pack);
    } else if (!ConvertAlphaLayer(frame, 3, pack)) {
        return;
    }
    frame.SetPixelFormat(24);
}

void DitherToPalette(CFrame& frame)
{
    if (!IsRawFrame(frame) || frame.GetBitDepth() != 32)
        return;
    CErrorDiffusionDitherer ditherer(frame.GetWidth(), kDitherThreshold, &g_DisplayPalette, &g_DefaultPalette);
    ForEachRawPixel(frame, [&](uint8_t* pixel) {
        uint8_t red, green, blue;
        g_DisplayPalette.GetPaletteEntry(ditherer.MapToPalette(pixel[2], pixel[1], pixel[0]), red, green, blue);
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
    });
}

namespace {

// The diffusion of CErrorDiffusionDitherer without its retry (which this dither never
// takes), with the same float steps in the same order: the error a pixel receives from
// the row above is summed in a row of its own (from the left, middle and right pixel
// above, as the ditherer's ring adds them) and the share of the pixel before is added
// last. A pixel's shares reach four different pixels only from three columns on.
// False without memory.
bool DiffuseTo565Rows(CFrame& frame)
{
    const int32_t width = frame.GetWidth();
    if (width < 3)
        return false;
    // Per channel (red, green, blue) the errors this row takes and those it sends down.
    float* rows = static_cast<float*>(std::calloc(size_t(width) * 6, sizeof(float)));
    if (!rows)
        return false;
    float* incoming = rows;
    float* outgoing = rows + size_t(width) * 3;
    float fromLeft[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t y = 0; y < frame.GetHeight(); ++y) {
        std::swap(incoming, outgoing);
        std::fill(outgoing, outgoing + size_t(width) * 3, 0.0f);
        uint8_t* pixel = RawRow(frame, y);
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            const uint8_t bytes[3] = {pixel[2], pixel[1], pixel[0]};
            for (int k = 0; k < 3; ++k) {
                float* in = incoming + size_t(width) * size_t(k);
                float* out = outgoing + size_t(width) * size_t(k);
                float channel = float(bytes[k]) * kChannelOfByte;
                channel -= in[x] + fromLeft[k];
                channel = channel < 0.0f ? 0.0f : (channel > 1.0f ? 1.0f : channel);
                const float level = k == 1 ? LevelOf(int32_t(channel * 63.0f), g_Levels6)
                                           : LevelOf(int32_t(channel * 31.0f), g_Levels5);
                const float error = level - channel;
                fromLeft[k] = error * (7.0f / 16.0f);
                if (x != 0)
                    out[x - 1] += error * (3.0f / 16.0f);
                out[x] += error * (5.0f / 16.0f);
                if (x != width - 1)
                    out[x + 1] += error * (1.0f / 16.0f);
                pixel[2 - k] = RoundChannel(level);
            }
        }
    }
    std::free(rows);
    return true;
}

} // namespace

void DitherTo565Levels(CFrame& frame)
{
    if (!IsRawFrame(frame) || frame.GetBitDepth() != 32 || DiffuseTo565Rows(frame))
        return;
    CErrorDiffusionDitherer ditherer(frame.GetWidth(), kNoRetryThreshold, nullptr, nullptr);
    ForEachRawPixel(frame, [&](uint8_t* pixel) {
        float red, green, blue;
        DitherTo565(ditherer, pixel[2], pixel[1], pixel[0], red, green, blue);
        pixel[0] = RoundChannel(blue);
        pixel[1] = RoundChannel(green);
        pixel[2] = RoundChannel(red);
    });
}

bool CConvertBitDepthFilter::Apply(CFrame& frame, const CIntRect&)
{
    if (!frame.m_pPixels) {
        frame.SetPixelFormat(m_Depth);
        return true;
    }
    if (frame.GetBitDepth() == m_Depth)
        return true;
    switch (m_Depth) {
    case 8:
        ConvertTo8(frame, m_Dither != 0);
        break;
    case 16:
        ConvertTo16(frame, m_Dither != 0);
        break;
    case 24:
        ConvertTo24(frame);
        break;
    default:
        break;
    }
    return true;
}
