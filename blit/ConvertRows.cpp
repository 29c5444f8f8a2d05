#include "blit/ConvertRows.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)

// The expansion tables as arithmetic on 16-bit lanes: (255 v + 16) / 31 and
// (255 v + 31) / 63, each division a multiply-high by the reciprocal rounded up
// (exact for every dividend below 34952 and 38130, far above the 7921 and 16096 the
// channels reach).
__m128i Expand5(__m128i v)
{
    const __m128i scaled = _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(v, 8), v), _mm_set1_epi16(16));
    return _mm_srli_epi16(_mm_mulhi_epu16(scaled, _mm_set1_epi16(int16_t(33826))), 4);
}

__m128i Expand6(__m128i v)
{
    const __m128i scaled = _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(v, 8), v), _mm_set1_epi16(31));
    return _mm_srli_epi16(_mm_mulhi_epu16(scaled, _mm_set1_epi16(int16_t(33289))), 5);
}

#endif

} // namespace

void Expand565RowTo32(uint8_t* destination, const uint8_t* source, uint32_t count)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i low5 = _mm_set1_epi16(0x1f);
    const __m128i low6 = _mm_set1_epi16(0x3f);
    const __m128i opaque = _mm_set1_epi16(int16_t(0xff00));
    for (; i + 8 <= count; i += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 2 * i));
        const __m128i blue = Expand5(_mm_and_si128(p, low5));
        const __m128i green = Expand6(_mm_and_si128(_mm_srli_epi16(p, 5), low6));
        const __m128i red = Expand5(_mm_srli_epi16(p, 11));
        const __m128i blueGreen = _mm_or_si128(blue, _mm_slli_epi16(green, 8));
        const __m128i redAlpha = _mm_or_si128(red, opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i), _mm_unpacklo_epi16(blueGreen, redAlpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i + 16),
                         _mm_unpackhi_epi16(blueGreen, redAlpha));
    }
#endif
    for (; i < count; ++i)
        P32::Store(destination + 4 * i, Expand565(P16::Load(source + 2 * i)) | 0xff000000u);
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
