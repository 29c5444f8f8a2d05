#pragma once

#include <array>
#include <cstdint>

// Packing of 8-bit channels into 16-bit pixels and the way back. Each channel is
// rounded to its field ((v + 4) >> 3 for five bits, (v + 2) >> 2 for six) and held at
// the field's maximum, in unsigned arithmetic, so 252..255 give 32 and stay 31.

constexpr uint32_t Rgb565Index(uint32_t red, uint32_t green, uint32_t blue)
{
    const uint32_t r = (red + 4) >> 3;
    const uint32_t g = (green + 2) >> 2;
    const uint32_t b = (blue + 4) >> 3;
    return ((r < 31 ? r : 31) << 11) | ((g < 63 ? g : 63) << 5) | (b < 31 ? b : 31);
}

constexpr uint32_t Rgb555Index(uint32_t red, uint32_t green, uint32_t blue)
{
    const uint32_t r = (red + 4) >> 3;
    const uint32_t g = (green + 4) >> 3;
    const uint32_t b = (blue + 4) >> 3;
    return ((r < 31 ? r : 31) << 10) | ((g < 31 ? g : 31) << 5) | (b < 31 ? b : 31);
}

// Channel expansion to 8 bits. The 5-bit table is (255 i + 16) / 31, which is the
// rounded i x 255 / 31 everywhere but at 11, where it gives 91 instead of 90; stored
// pixels and caches were made with it, so it is kept.
inline constexpr std::array<uint32_t, 32> g_Expand5To8 = [] {
    std::array<uint32_t, 32> table{};
    for (uint32_t i = 0; i < 32; ++i)
        table[i] = (255 * i + 16) / 31;
    return table;
}();

inline constexpr std::array<uint32_t, 64> g_Expand6To8 = [] {
    std::array<uint32_t, 64> table{};
    for (uint32_t i = 0; i < 64; ++i)
        table[i] = (255 * i + 31) / 63;
    return table;
}();

// An RGB565 pixel as the 24-bit pixel of bytes blue, green, red: blue in the low byte.
constexpr uint32_t Expand565(uint32_t pixel)
{
    return g_Expand5To8[pixel & 31] | (g_Expand6To8[(pixel >> 5) & 63] << 8) | (g_Expand5To8[(pixel >> 11) & 31] << 16);
}

// RGB565 to the 5-5-5 layout: red moves down one bit, the top five bits of green
// follow it and the lowest green bit is dropped; blue stays, bit 15 is 0.
constexpr uint32_t Rgb565To555(uint32_t pixel) { return ((pixel & 0xffc0) >> 1) | (pixel & 0x001f); }

// Every 5-bit channel of a 5-5-5 pixel raised or lowered by `amount` (0..31), held
// at 31 and at 0.
constexpr uint32_t AddSaturate555(uint32_t pixel, uint32_t amount)
{
    const auto up = [amount](uint32_t channel) { return channel + amount < 31 ? channel + amount : 31; };
    return (up((pixel >> 10) & 31) << 10) | (up((pixel >> 5) & 31) << 5) | up(pixel & 31);
}

constexpr uint32_t SubtractSaturate555(uint32_t pixel, uint32_t amount)
{
    const auto down = [amount](uint32_t channel) { return channel > amount ? channel - amount : 0; };
    return (down((pixel >> 10) & 31) << 10) | (down((pixel >> 5) & 31) << 5) | down(pixel & 31);
}

// A 24-bit pixel (blue in the low byte) packed to RGB565 and to 15 bits.
constexpr uint32_t Pack24To565(uint32_t pixel) { return Rgb565Index((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255); }
constexpr uint32_t Pack24To555(uint32_t pixel) { return Rgb555Index((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255); }
