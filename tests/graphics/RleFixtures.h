#pragma once

// Test-side pieces of the run-length row format (graphics/frames/RleRows.h): rows
// described packet by packet and written into streams, frames built from them, a
// small encoder from pictures and a decoder of the stream bytes of its own, written
// apart from the drawers so it can judge them. Used by tests and benchmarks.

#include "graphics/frames/Frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

struct CRlePacket
{
    enum class EKind
    {
        Skip,
        Literal,
        Fill,
    };

    EKind m_Kind = EKind::Skip;
    uint32_t m_Count = 0;
    // A literal's m_Count pixels and alpha bytes, a fill's one of each.
    std::vector<uint32_t> m_Pixels;
    std::vector<uint8_t> m_Alpha;
};

using CRleRow = std::vector<CRlePacket>;

struct CRleStream
{
    std::vector<uint8_t> m_Bytes;
    std::vector<int32_t> m_Rows;
};

namespace rle_fixtures {

inline void PutLength(std::vector<uint8_t>& bytes)
{
    const uint32_t length = uint32_t(bytes.size());
    std::memcpy(bytes.data(), &length, 4);
}

} // namespace rle_fixtures

// The colour stream of the rows: control bytes and pixels of `pixelBytes` bytes.
inline CRleStream WriteColorStream(const std::vector<CRleRow>& rows, uint32_t pixelBytes)
{
    CRleStream stream;
    stream.m_Bytes.resize(4);
    for (const CRleRow& row : rows) {
        stream.m_Rows.push_back(int32_t(stream.m_Bytes.size()));
        for (const CRlePacket& packet : row) {
            switch (packet.m_Kind) {
            case CRlePacket::EKind::Skip:
                stream.m_Bytes.push_back(uint8_t(0x80 | packet.m_Count));
                break;
            case CRlePacket::EKind::Literal:
                stream.m_Bytes.push_back(uint8_t(0x40 | packet.m_Count));
                break;
            case CRlePacket::EKind::Fill:
                stream.m_Bytes.push_back(uint8_t(packet.m_Count));
                break;
            }
            for (uint32_t pixel : packet.m_Pixels)
                for (uint32_t b = 0; b < pixelBytes; ++b)
                    stream.m_Bytes.push_back(uint8_t(pixel >> (8 * b)));
        }
    }
    rle_fixtures::PutLength(stream.m_Bytes);
    return stream;
}

// The alpha stream of the same rows: the packets' alpha bytes in order.
inline CRleStream WriteAlphaStream(const std::vector<CRleRow>& rows)
{
    CRleStream stream;
    stream.m_Bytes.resize(4);
    for (const CRleRow& row : rows) {
        stream.m_Rows.push_back(int32_t(stream.m_Bytes.size()));
        for (const CRlePacket& packet : row)
            stream.m_Bytes.insert(stream.m_Bytes.end(), packet.m_Alpha.begin(), packet.m_Alpha.end());
    }
    rle_fixtures::PutLength(stream.m_Bytes);
    return stream;
}

// A stream whose last `bytes` bytes are cut off, its length header saying so: a
// damaged stream.
inline void CutStream(CRleStream& stream, size_t bytes)
{
    stream.m_Bytes.resize(stream.m_Bytes.size() - bytes);
    rle_fixtures::PutLength(stream.m_Bytes);
}

// Gives the frame its size, depth and encoding, with no planes yet.
inline void StartRleFrame(CFrame& frame, int32_t width, int32_t height, int32_t depth, uint32_t encoding)
{
    frame.FreePixels();
    frame.m_Width = uint16_t(width);
    frame.m_Height = uint16_t(height);
    frame.SetPixelFormat(depth);
    frame.m_Flags |= encoding;
    frame.UpdateGeometry(0, false);
}

// Plane 0 to 4 of the frame becomes a copy of the stream (the frame frees it).
inline void InstallPlane(CFrame& frame, int32_t plane, const CRleStream& stream)
{
    auto* bytes = static_cast<uint8_t*>(std::malloc(stream.m_Bytes.size()));
    std::memcpy(bytes, stream.m_Bytes.data(), stream.m_Bytes.size());
    const size_t rowCount = stream.m_Rows.size() < 2 ? 2 : stream.m_Rows.size();
    auto* rows = static_cast<int32_t*>(std::calloc(rowCount, sizeof(int32_t)));
    std::memcpy(rows, stream.m_Rows.data(), stream.m_Rows.size() * sizeof(int32_t));
    uint8_t** data[] = {&frame.m_pPixels, &frame.m_pPlane1, &frame.m_pPlane2, &frame.m_pPlane3, &frame.m_pPlane4};
    int32_t** tables[] = {&frame.m_pRowOffsets, &frame.m_pPlane1Rows, &frame.m_pPlane2Rows, &frame.m_pPlane3Rows,
                          &frame.m_pPlane4Rows};
    std::free(*data[plane]);
    std::free(*tables[plane]);
    *data[plane] = bytes;
    *tables[plane] = rows;
}

// A two-layer frame: opaque rows in plane 0, translucent rows in plane 1 with their
// alpha bytes in plane 2. An empty list leaves that layer out.
inline void MakeTwoLayerFrame(CFrame& frame, int32_t width, int32_t height, int32_t depth,
                              const std::vector<CRleRow>& opaque, const std::vector<CRleRow>& translucent)
{
    StartRleFrame(frame, width, height, depth, kFrameRleAlphaLayer);
    const uint32_t bytes = uint32_t(depth / 8);
    if (!opaque.empty())
        InstallPlane(frame, 0, WriteColorStream(opaque, bytes));
    if (!translucent.empty()) {
        InstallPlane(frame, 1, WriteColorStream(translucent, bytes));
        InstallPlane(frame, 2, WriteAlphaStream(translucent));
    }
}

// A five-plane 8-bit frame; an empty list leaves its plane out.
inline void MakeFivePlaneFrame(CFrame& frame, int32_t width, int32_t height, const std::vector<CRleRow> (&planes)[5])
{
    StartRleFrame(frame, width, height, 8, kFrameRleFivePlanes);
    for (int32_t plane = 0; plane < 5; ++plane)
        if (!planes[plane].empty())
            InstallPlane(frame, plane, WriteColorStream(planes[plane], 1));
}

// Packets built by hand.
inline CRlePacket Skip(uint32_t count) { return {CRlePacket::EKind::Skip, count, {}, {}}; }
inline CRlePacket Literal(std::vector<uint32_t> pixels, std::vector<uint8_t> alpha = {})
{
    const uint32_t count = uint32_t(pixels.size());
    if (alpha.empty())
        alpha.assign(count, 255);
    return {CRlePacket::EKind::Literal, count, std::move(pixels), std::move(alpha)};
}
inline CRlePacket Fill(uint32_t count, uint32_t pixel, uint8_t alpha = 255)
{
    return {CRlePacket::EKind::Fill, count, {pixel}, {alpha}};
}

// A random row that covers exactly `width` pixels: skips, literals and fills of random
// lengths, pixels under `pixelMask`, random alpha bytes, and now and then a packet of
// length 0 (which covers nothing).
inline CRleRow RandomRow(std::mt19937& random, int32_t width, uint32_t pixelMask, bool zeroLengthPackets = true)
{
    CRleRow row;
    int32_t left = width;
    const auto pixel = [&] { return uint32_t(random()) & pixelMask; };
    while (left > 0 || (zeroLengthPackets && random() % 16 == 0)) {
        const uint32_t kind = random() % 3;
        const uint32_t limit = kind == 0 ? 127 : 63;
        uint32_t count = 0;
        if (left > 0 && !(zeroLengthPackets && random() % 24 == 0))
            count = 1 + random() % (uint32_t(left) < limit ? uint32_t(left) : limit);
        if (kind == 0) {
            row.push_back(Skip(count));
        } else if (kind == 1) {
            std::vector<uint32_t> pixels(count);
            std::vector<uint8_t> alpha(count);
            for (uint32_t i = 0; i < count; ++i) {
                pixels[i] = pixel();
                alpha[i] = uint8_t(random());
            }
            row.push_back(Literal(std::move(pixels), std::move(alpha)));
        } else {
            row.push_back(Fill(count, pixel(), uint8_t(random())));
        }
        left -= int32_t(count);
    }
    return row;
}

// One pixel of a picture to encode: its value and alpha byte.
struct CRleSample
{
    uint32_t m_Value = 0;
    uint8_t m_Alpha = 255;
    bool operator==(const CRleSample&) const = default;
};

// Encodes one row of a picture (no value: transparent): skips of up to 127, runs of
// equal samples longer than `threshold` as fills of up to 63, the rest as literals of
// up to 63 that end before such a run.
inline CRleRow EncodeRow(const std::vector<std::optional<CRleSample>>& pixels, uint32_t threshold = 8)
{
    CRleRow row;
    const size_t width = pixels.size();
    const auto runFrom = [&](size_t x, size_t end) {
        size_t k = 1;
        while (x + k < end && k < 63 && pixels[x + k] == pixels[x])
            ++k;
        return k;
    };
    size_t x = 0;
    while (x < width) {
        if (!pixels[x]) {
            size_t n = 0;
            while (x + n < width && !pixels[x + n] && n < 127)
                ++n;
            row.push_back(Skip(uint32_t(n)));
            x += n;
            continue;
        }
        size_t end = x;
        while (end < width && pixels[end])
            ++end;
        while (x < end) {
            const size_t run = runFrom(x, end);
            if (run > threshold) {
                row.push_back(Fill(uint32_t(run), pixels[x]->m_Value, pixels[x]->m_Alpha));
                x += run;
                continue;
            }
            std::vector<uint32_t> values;
            std::vector<uint8_t> alpha;
            while (x < end && values.size() < 63 && runFrom(x, end) <= threshold) {
                values.push_back(pixels[x]->m_Value);
                alpha.push_back(pixels[x]->m_Alpha);
                ++x;
            }
            if (values.empty()) {
                values.push_back(pixels[x]->m_Value);
                alpha.push_back(pixels[x]->m_Alpha);
                ++x;
            }
            row.push_back(Literal(std::move(values), std::move(alpha)));
        }
    }
    return row;
}

// A pixel of a decoded row: whether a literal or fill packet covers it, its value and
// alpha byte, and the source columns [m_First, m_End) of that packet.
struct CDecodedPixel
{
    bool m_Covered = false;
    bool m_FromFill = false;
    uint32_t m_Value = 0;
    uint32_t m_Alpha = 0;
    int32_t m_First = 0;
    int32_t m_End = 0;
};

// Decodes row y of a stream (and its alpha stream, when given) into `width` pixels.
inline std::vector<CDecodedPixel> DecodeRow(const uint8_t* stream, const int32_t* rows, int32_t y, int32_t width,
                                            uint32_t pixelBytes, const uint8_t* alphaStream = nullptr,
                                            const int32_t* alphaRows = nullptr)
{
    std::vector<CDecodedPixel> pixels(static_cast<size_t>(width));
    const uint8_t* p = stream + rows[y];
    const uint8_t* a = alphaStream ? alphaStream + alphaRows[y] : nullptr;
    const auto value = [&](const uint8_t* at) {
        uint32_t v = 0;
        for (uint32_t b = 0; b < pixelBytes; ++b)
            v |= uint32_t(at[b]) << (8 * b);
        return v;
    };
    int32_t x = 0;
    while (x < width) {
        const uint8_t control = *p++;
        const int32_t count = int32_t(control & (control & 0x80 ? 0x7f : 0x3f));
        if (control & 0x80) {
            x += count;
            continue;
        }
        const bool literal = (control & 0x40) != 0;
        for (int32_t i = 0; i < count && x + i < width; ++i) {
            CDecodedPixel& pixel = pixels[size_t(x + i)];
            pixel.m_Covered = true;
            pixel.m_FromFill = !literal;
            pixel.m_Value = value(p + (literal ? i : 0) * int32_t(pixelBytes));
            pixel.m_Alpha = a ? a[literal ? i : 0] : 255;
            pixel.m_First = x;
            pixel.m_End = x + count;
        }
        p += (literal ? count : 1) * int32_t(pixelBytes);
        if (a)
            a += literal ? count : 1;
        x += count;
    }
    return pixels;
}

// A two-layer frame of `depth` (16 or 24) bits from 32-bit pixels 0xAARRGGBB, row by
// row, split by alpha as the loader splits pictures: 251 and above into the opaque
// layer, 6 to 250 into the alpha layer, the rest left out.
inline void EncodeTwoLayerFrame(CFrame& frame, const std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                                int32_t depth, uint32_t threshold = 8)
{
    std::vector<CRleRow> opaque, translucent;
    for (int32_t y = 0; y < height; ++y) {
        std::vector<std::optional<CRleSample>> opaqueRow(static_cast<size_t>(width));
        std::vector<std::optional<CRleSample>> translucentRow(static_cast<size_t>(width));
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t argb = pixels[size_t(y) * size_t(width) + size_t(x)];
            const uint32_t alpha = argb >> 24;
            const uint32_t red = (argb >> 16) & 255, green = (argb >> 8) & 255, blue = argb & 255;
            const uint32_t value = depth == 16 ? ((std::min(31u, (red + 4) >> 3) << 11) |
                                                  (std::min(63u, (green + 2) >> 2) << 5) | std::min(31u, (blue + 4) >> 3))
                                               : argb & 0xffffff;
            if (alpha >= 251)
                opaqueRow[size_t(x)] = CRleSample{value, 255};
            else if (alpha >= 6)
                translucentRow[size_t(x)] = CRleSample{value, uint8_t(alpha)};
        }
        opaque.push_back(EncodeRow(opaqueRow, threshold));
        translucent.push_back(EncodeRow(translucentRow, threshold));
    }
    MakeTwoLayerFrame(frame, width, height, depth, opaque, translucent);
}

// A picture like a skin's: rounded panels with a vertical gradient, soft
// anti-aliased edges and a translucent glow around them and a round window of alpha
// 40 %, over a transparent ground. 32-bit pixels 0xAARRGGBB, row by row.
inline std::vector<uint32_t> MakeSkinPicture(int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    const auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
    const int32_t columns = width >= 256 ? 4 : 2, rows = height >= 192 ? 3 : 1;
    const float cellW = float(width) / float(columns), cellH = float(height) / float(rows);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const float cx = std::fmod(float(x) + 0.5f, cellW), cy = std::fmod(float(y) + 0.5f, cellH);
            // Distance outside a rounded rectangle inset by a tenth of the cell.
            const float insetX = cellW * 0.1f, insetY = cellH * 0.1f, radius = std::min(cellW, cellH) * 0.12f;
            const float qx = std::max(std::fabs(cx - cellW / 2) - (cellW / 2 - insetX - radius), 0.0f);
            const float qy = std::max(std::fabs(cy - cellH / 2) - (cellH / 2 - insetY - radius), 0.0f);
            const float outside = std::sqrt(qx * qx + qy * qy) - radius;
            float alpha = clamp01(0.5f - outside);                          // the edge, one pixel soft
            alpha = std::max(alpha, 0.35f * clamp01(1.0f - outside / 6.0f)); // the glow
            // A round window in the middle of each panel.
            const float wx = cx - cellW / 2, wy = cy - cellH / 2;
            const float window = std::sqrt(wx * wx + wy * wy) - std::min(cellW, cellH) * 0.15f;
            if (window < 0.0f)
                alpha = std::min(alpha, 0.4f);
            const uint32_t a = uint32_t(alpha * 255.0f + 0.5f);
            const float shade = cy / cellH;
            const uint32_t red = uint32_t(60 + 150 * shade), green = uint32_t(90 + 100 * (1 - shade)),
                           blue = uint32_t(170 + 60 * shade);
            pixels[size_t(y) * size_t(width) + size_t(x)] = (a << 24) | (red << 16) | (green << 8) | blue;
        }
    }
    return pixels;
}
