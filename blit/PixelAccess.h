#pragma once

#include <cstdint>
#include <cstring>

// Pixels as the drawers see them: values of 1, 2, 3 or 4 bytes at byte addresses that
// need no alignment (pixels inside run-length streams sit at any address), read and
// written through memcpy. A 24-bit value holds blue in its low byte, a 32-bit value
// is 0xAARRGGBB (bytes blue, green, red, alpha).
template <uint32_t Bytes>
struct TPixel
{
    // The distance from one pixel to the next.
    static constexpr uint32_t kBytes = Bytes;

    static uint32_t Load(const uint8_t* p)
    {
        if constexpr (Bytes == 1) {
            return *p;
        } else if constexpr (Bytes == 2) {
            uint16_t value;
            std::memcpy(&value, p, 2);
            return value;
        } else if constexpr (Bytes == 3) {
            return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        } else {
            uint32_t value;
            std::memcpy(&value, p, 4);
            return value;
        }
    }
    static void Store(uint8_t* p, uint32_t value)
    {
        if constexpr (Bytes == 1) {
            *p = uint8_t(value);
        } else if constexpr (Bytes == 2) {
            const uint16_t pixel = uint16_t(value);
            std::memcpy(p, &pixel, 2);
        } else if constexpr (Bytes == 3) {
            p[0] = uint8_t(value);
            p[1] = uint8_t(value >> 8);
            p[2] = uint8_t(value >> 16);
        } else {
            std::memcpy(p, &value, 4);
        }
    }
    // The pixel a fill packet's colour argument carries in its low-order bytes.
    static uint32_t FromColor(uint32_t color) { return Bytes >= 4 ? color : color & ((1u << (8 * Bytes)) - 1); }
};

using P8 = TPixel<1>;
using P16 = TPixel<2>;
using P24 = TPixel<3>;
using P32 = TPixel<4>;

// The pixel type of a size known only at run time (1 to 3 bytes, else 4), handed to
// f as a value: for code that is not in an inner loop.
template <typename F>
decltype(auto) WithPixelSize(int32_t bytes, F f)
{
    switch (bytes) {
    case 1:
        return f(P8{});
    case 2:
        return f(P16{});
    case 3:
        return f(P24{});
    default:
        return f(P32{});
    }
}

inline uint32_t LoadPixelOf(const uint8_t* p, int32_t bytes)
{
    return WithPixelSize(bytes, [p](auto pixel) { return decltype(pixel)::Load(p); });
}

inline void StorePixelOf(uint8_t* p, uint32_t value, int32_t bytes)
{
    WithPixelSize(bytes, [p, value](auto pixel) { decltype(pixel)::Store(p, value); });
}

// `count` pixels set to the low bytes of value. A 24-bit span is its first pixel
// carried forward: the bytes from the start are copied to the bytes three further on,
// in doubling non-overlapping pieces, which leaves `count` copies of it.
template <uint32_t Bytes>
void FillPixels(uint8_t* destination, uint32_t value, uint32_t count)
{
    if constexpr (Bytes == 1) {
        std::memset(destination, int(value & 0xff), count);
    } else if constexpr (Bytes == 3) {
        const size_t total = size_t(count) * 3;
        if (total == 0)
            return;
        TPixel<3>::Store(destination, value);
        for (size_t done = 3; done < total;) {
            const size_t piece = done < total - done ? done : total - done;
            std::memcpy(destination + done, destination, piece);
            done += piece;
        }
    } else {
        for (uint32_t i = 0; i < count; ++i)
            TPixel<Bytes>::Store(destination + size_t(i) * Bytes, value);
    }
}

inline void FillPixelsOf(uint8_t* destination, uint32_t value, uint32_t count, int32_t bytes)
{
    WithPixelSize(bytes, [=](auto pixel) { FillPixels<decltype(pixel)::kBytes>(destination, value, count); });
}

// The colour bytes of a 32-bit pixel: blue, green and red are read and written as a
// 24-bit value, 4 bytes apart, and the fourth byte keeps what it holds.
struct P24In32
{
    static constexpr uint32_t kBytes = 4;

    static uint32_t Load(const uint8_t* p) { return P24::Load(p); }
    static void Store(uint8_t* p, uint32_t value) { P24::Store(p, value); }
    static uint32_t FromColor(uint32_t color) { return P24::FromColor(color); }
};
