#include "blit/ConvertRows.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)

// The expansion tables as arithmetic on 16-bit lanes: (255 v + 16) / 31 is the high
// half of (16 v + 1) x 33694 for every 5-bit v, and (255 v + 31) / 63 that of
// (8 v + 1) x 33154 for every 6-bit v. The fields are taken from the pixel already
// scaled by 16 and by 8.
__m128i Expand5Scaled(__m128i sixteenTimes)
{
    return _mm_mulhi_epu16(_mm_or_si128(sixteenTimes, _mm_set1_epi16(1)), _mm_set1_epi16(int16_t(33694)));
}

__m128i Expand6Scaled(__m128i eightTimes)
{
    return _mm_mulhi_epu16(_mm_or_si128(eightTimes, _mm_set1_epi16(1)), _mm_set1_epi16(int16_t(33154)));
}

#endif

} // namespace

void CopyMiddleRowBytes(uint8_t* destination, const uint8_t* source, size_t bytes)
{
#if defined(__SSE2__)
    const auto move = [&](size_t at) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + at),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at)));
    };
#else
    const auto move = [&](size_t at) { std::memcpy(destination + at, source + at, 16); };
#endif
    size_t at = 0;
    for (; at + 64 <= bytes; at += 64) {
        move(at);
        move(at + 16);
        move(at + 32);
        move(at + 48);
    }
    for (; at + 16 <= bytes; at += 16)
        move(at);
    // The last 16 bytes again, over what is already copied.
    if (at < bytes)
        move(bytes - 16);
}

#if defined(__SSE2__)
namespace {

// Eight RGB565 pixels as eight 32-bit pixels (bytes blue, green, red, then the alpha
// given in the high byte of each 16-bit lane of `alpha`).
void Expand8(const uint8_t* source, __m128i alpha, __m128i& low, __m128i& high)
{
    const __m128i field5 = _mm_set1_epi16(0x1f0);
    const __m128i field6 = _mm_set1_epi16(0x1f8);
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i blue = Expand5Scaled(_mm_and_si128(_mm_slli_epi16(p, 4), field5));
    const __m128i green = Expand6Scaled(_mm_and_si128(_mm_srli_epi16(p, 2), field6));
    const __m128i red = Expand5Scaled(_mm_and_si128(_mm_srli_epi16(p, 7), field5));
    const __m128i blueGreen = _mm_or_si128(blue, _mm_slli_epi16(green, 8));
    const __m128i redAlpha = _mm_or_si128(red, alpha);
    low = _mm_unpacklo_epi16(blueGreen, redAlpha);
    high = _mm_unpackhi_epi16(blueGreen, redAlpha);
}

} // namespace
#endif

void Expand565RowTo32(uint8_t* destination, const uint8_t* source, uint32_t count)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi16(int16_t(0xff00));
    for (; i + 8 <= count; i += 8) {
        __m128i low, high;
        Expand8(source + 2 * i, opaque, low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i + 16), high);
    }
#endif
    for (; i < count; ++i)
        P32::Store(destination + 4 * i, Expand565(P16::Load(source + 2 * i)) | 0xff000000u);
}

void Map565RowTo8(uint8_t* destination, const uint8_t* source, uint32_t count, const uint8_t* map)
{
    if (!map) {
        std::memset(destination, 0, count);
        return;
    }
    // Four pixels a step, stored as one word: a loop of one pixel a step is bound by its
    // stores, and its speed swung by half with where the linker happened to place it.
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint8_t* s = source + 2 * i;
        const uint32_t indices = uint32_t(map[P16::Load(s)]) | uint32_t(map[P16::Load(s + 2)]) << 8 |
                                 uint32_t(map[P16::Load(s + 4)]) << 16 | uint32_t(map[P16::Load(s + 6)]) << 24;
        P32::Store(destination + i, indices);
    }
    for (; i < count; ++i)
        destination[i] = map[P16::Load(source + 2 * i)];
}

void Expand565RowTo24(uint8_t* destination, const uint8_t* source, uint32_t count)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    // Eight pixels expanded to 32 bits; each 64-bit lane's two pixels closed up to six
    // bytes, the two lanes of a register to twelve, and the two registers to 24.
    const __m128i low24 = _mm_set1_epi64x(0x0000000000ffffff);
    const __m128i next24 = _mm_set1_epi64x(0x0000ffffff000000);
    const __m128i lane0 = _mm_set_epi64x(0, -1);
    const auto close = [&](__m128i pixels) {
        const __m128i pairs = _mm_or_si128(_mm_and_si128(pixels, low24), _mm_and_si128(_mm_srli_epi64(pixels, 8), next24));
        return _mm_or_si128(_mm_and_si128(pairs, lane0), _mm_srli_si128(_mm_andnot_si128(lane0, pairs), 2));
    };
    for (; i + 8 <= count; i += 8) {
        __m128i low, high;
        Expand8(source + 2 * i, _mm_setzero_si128(), low, high);
        const __m128i first = close(low);
        const __m128i second = close(high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 3 * i), _mm_or_si128(first, _mm_slli_si128(second, 12)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + 3 * i + 16), _mm_srli_si128(second, 4));
    }
#endif
    for (; i < count; ++i)
        P24::Store(destination + 3 * i, Expand565(P16::Load(source + 2 * i)));
}

void Opaque24RowTo32(uint8_t* destination, const uint8_t* source, uint32_t count)
{
    // Four pixels are three 32-bit words.
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t words[3];
        std::memcpy(words, source + 3 * i, sizeof words);
        const uint32_t pixels[4] = {
            words[0] | 0xff000000u,
            (words[0] >> 24) | (words[1] << 8) | 0xff000000u,
            (words[1] >> 16) | (words[2] << 16) | 0xff000000u,
            (words[2] >> 8) | 0xff000000u,
        };
        std::memcpy(destination + 4 * i, pixels, sizeof pixels);
    }
    for (; i < count; ++i)
        P32::Store(destination + 4 * i, P24::Load(source + 3 * i) | 0xff000000u);
}
