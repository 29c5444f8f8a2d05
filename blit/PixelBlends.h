#pragma once

#include <array>
#include <cstdint>

// The per-pixel blends of the span routines; their rounding is part of what the
// system draws. Alphas are on the 0..255 scale.

// RGB565 d moved towards s: each channel d + floor((s - d) x w / 2^bits), with
// w = a6 = (a & 255) >> 2 for green and a5 = a6 >> 1 for red and blue. The weights
// stop at 31/32 and 63/64, so full alpha falls one step short of a brighter source;
// floor (an arithmetic shift) rounds a negative difference down, so a darker source
// pulls the channel one step further.
constexpr uint32_t Blend565(uint32_t d, uint32_t s, uint32_t a)
{
    const int32_t a6 = int32_t((a & 255) >> 2);
    const int32_t a5 = a6 >> 1;
    const int32_t dr = int32_t(d >> 11) & 31, dg = int32_t(d >> 5) & 63, db = int32_t(d) & 31;
    const int32_t sr = int32_t(s >> 11) & 31, sg = int32_t(s >> 5) & 63, sb = int32_t(s) & 31;
    const int32_t r = dr + (((sr - dr) * a5) >> 5);
    const int32_t g = dg + (((sg - dg) * a6) >> 6);
    const int32_t b = db + (((sb - db) * a5) >> 5);
    return uint32_t((r << 11) | (g << 5) | b);
}

// The group ("MMX") form of one pixel: the weighted mean of the two channels with
// weights a5 = A >> 3 of 31 and a6 = A >> 2 of 63, rounded to the nearest integer
// (the quotients never end in one half). The divisions are shift-and-add steps on
// unsigned 16-bit lanes: red and blue t = s x a5 + d x (31 - a5) + 16, result
// (t + (t >> 5)) >> 5; green in sixteenths, t = 16 s x a6 + 16 d x (63 - a6) + 512,
// result (t + (t >> 6)) >> 10. No step exceeds 16 bits for A up to 255.
constexpr uint32_t Blend565Mmx(uint32_t d, uint32_t s, uint32_t a)
{
    const uint32_t a6 = (a >> 2) & 0xffff;
    const uint32_t a5 = (a >> 3) & 0xffff;
    const uint32_t sr = (s & 0xf800) >> 11, dr = (d & 0xf800) >> 11;
    const uint32_t sg16 = (s >> 1) & 0x03f0, dg16 = (d >> 1) & 0x03f0;
    const uint32_t sb = s & 0x001f, db = d & 0x001f;
    const uint32_t tr = (sr * a5 + dr * (31 - a5) + 16) & 0xffff;
    const uint32_t tb = (sb * a5 + db * (31 - a5) + 16) & 0xffff;
    const uint32_t tg = (sg16 * a6 + dg16 * (63 - a6) + 512) & 0xffff;
    const uint32_t r = (tr + (tr >> 5)) >> 5;
    const uint32_t b = (tb + (tb >> 5)) >> 5;
    const uint32_t g = ((tg + (tg >> 6)) & 0xffff) >> 10;
    return (r << 11) | (g << 5) | b;
}

// One 8-bit channel d moved towards s by a / 256, truncated towards zero (a negative
// product gets 255 added before the arithmetic shift), so full alpha stops one short.
constexpr uint32_t Blend24Channel(uint32_t d, uint32_t s, uint32_t a)
{
    int32_t product = (int32_t(s) - int32_t(d)) * int32_t(a);
    if (product < 0)
        product += 255;
    return uint32_t(int32_t(d) + (product >> 8));
}

// A 24-bit pixel (blue in the low byte), channel by channel; the alpha is used as it
// is, not reduced.
constexpr uint32_t Blend24(uint32_t d, uint32_t s, uint32_t a)
{
    return Blend24Channel(d & 255, s & 255, a) | (Blend24Channel((d >> 8) & 255, (s >> 8) & 255, a) << 8) |
           (Blend24Channel((d >> 16) & 255, (s >> 16) & 255, a) << 16);
}

// One 8-bit channel d moved towards s by w / 255, the division truncating towards
// zero: the blend of 32-bit sources drawn onto 24-bit pixels.
constexpr uint32_t Blend255Channel(uint32_t d, uint32_t s, uint32_t w)
{
    return uint32_t(int32_t(d) + (int32_t(s) - int32_t(d)) * int32_t(w) / 255);
}

constexpr uint32_t Blend24By255(uint32_t d, uint32_t s, uint32_t w)
{
    return Blend255Channel(d & 255, s & 255, w) | (Blend255Channel((d >> 8) & 255, (s >> 8) & 255, w) << 8) |
           (Blend255Channel((d >> 16) & 255, (s >> 16) & 255, w) << 16);
}

// A 32-bit pixel s (alpha in the top byte) drawn onto a 24-bit pixel d at full
// opacity: alpha 253 and above counts as opaque and is copied, 1 to 252 blends by the
// alpha, 0 leaves d.
constexpr uint32_t Over24(uint32_t d, uint32_t s)
{
    const uint32_t a = s >> 24;
    if (a >= 253)
        return s & 0xffffff;
    if (a == 0)
        return d;
    return Blend24By255(d, s, a);
}

// The same below full opacity, the weight taken from the level's alpha map: alpha 5
// and below is never drawn (as the alpha layer drops it), a weight of 251 and above
// copies.
constexpr uint32_t Over24At(uint32_t d, uint32_t s, const uint32_t* map)
{
    const uint32_t a = s >> 24;
    if (a <= 5)
        return d;
    const uint32_t w = map[a];
    if (w >= 251)
        return s & 0xffffff;
    return Blend24By255(d, s, w);
}

// The amplify tables: entry d x 32 + s (two 5-bit channels) holds
// v = min(31, d + the nearest integer to d x s / 31), shifted into its field of an
// RGB565 pixel: red at bit 11, the top five bits of green at bit 6 (the lowest green
// bit stays 0), blue at bit 0. d x s / 31 never ends in one half, so (2ds + 31) / 62
// is its nearest integer.
constexpr uint32_t AmplifyChannel(uint32_t d, uint32_t s)
{
    const uint32_t v = d + (2 * d * s + 31) / 62;
    return v < 31 ? v : 31;
}

template <uint32_t Shift>
inline constexpr std::array<uint16_t, 1024> kAmplifyTable = [] {
    std::array<uint16_t, 1024> table{};
    for (uint32_t d = 0; d < 32; ++d)
        for (uint32_t s = 0; s < 32; ++s)
            table[d * 32 + s] = uint16_t(AmplifyChannel(d, s) << Shift);
    return table;
}();

inline constexpr const std::array<uint16_t, 1024>& g_AmplifyRed = kAmplifyTable<11>;
inline constexpr const std::array<uint16_t, 1024>& g_AmplifyGreen = kAmplifyTable<6>;
inline constexpr const std::array<uint16_t, 1024>& g_AmplifyBlue = kAmplifyTable<0>;

// RGB565 d brightened by s: every channel d + d x s / 31, at most 31; green works on
// its top five bits, so its lowest bit is lost even where nothing is added.
constexpr uint32_t Amplify565(uint32_t d, uint32_t s)
{
    return uint32_t(g_AmplifyRed[((d >> 11) & 31) * 32 + ((s >> 11) & 31)]) |
           g_AmplifyGreen[((d >> 6) & 31) * 32 + ((s >> 6) & 31)] | g_AmplifyBlue[(d & 31) * 32 + (s & 31)];
}
