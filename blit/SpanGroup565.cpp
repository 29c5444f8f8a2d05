#include "blit/SpanGroup565.h"

#include "blit/OpacityTables.h"
#include "blit/PixelBlends.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Groups run eight pixels (two groups) to a 128-bit register where the span allows,
// then one group of four in the low half; every lane computes exactly Blend565Mmx, so
// the result is the same as four at a time. Without SSE2 the groups are done pixel by
// pixel with the same arithmetic.

namespace {

uint32_t Load16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void Store16(uint8_t* p, uint32_t value)
{
    const uint16_t pixel = uint16_t(value);
    std::memcpy(p, &pixel, sizeof pixel);
}

#if defined(__SSE2__)

__m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i Load64(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
void Store128(uint8_t* p, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value); }
void Store64(uint8_t* p, __m128i value) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), value); }

// Eight alpha bytes, or four, widened to 16-bit lanes with zero high bytes.
__m128i WidenAlpha8(const uint8_t* alpha) { return _mm_unpacklo_epi8(Load64(alpha), _mm_setzero_si128()); }
__m128i WidenAlpha4(const uint8_t* alpha)
{
    int32_t bytes;
    std::memcpy(&bytes, alpha, sizeof bytes);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), _mm_setzero_si128());
}

// Blend565Mmx in every lane.
__m128i BlendLanes(__m128i d, __m128i s, __m128i alpha)
{
    const __m128i k31 = _mm_set1_epi16(0x001f);
    const __m128i k63 = _mm_set1_epi16(0x003f);
    const __m128i kGreen = _mm_set1_epi16(0x03f0);
    const __m128i kRound5 = _mm_set1_epi16(0x0010);
    const __m128i kRoundGreen = _mm_set1_epi16(0x0200);

    const __m128i a6 = _mm_srli_epi16(alpha, 2);
    const __m128i a5 = _mm_srli_epi16(alpha, 3);
    const __m128i rest5 = _mm_sub_epi16(k31, a5);
    const __m128i rest6 = _mm_sub_epi16(k63, a6);

    const auto mix = [](__m128i source, __m128i weight, __m128i destination, __m128i rest, __m128i round) {
        return _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(source, weight), _mm_mullo_epi16(destination, rest)),
                             round);
    };
    const __m128i tr = mix(_mm_srli_epi16(s, 11), a5, _mm_srli_epi16(d, 11), rest5, kRound5);
    const __m128i tb = mix(_mm_and_si128(s, k31), a5, _mm_and_si128(d, k31), rest5, kRound5);
    const __m128i tg = mix(_mm_and_si128(_mm_srli_epi16(s, 1), kGreen), a6, _mm_and_si128(_mm_srli_epi16(d, 1), kGreen),
                           rest6, kRoundGreen);

    const __m128i red = _mm_srli_epi16(_mm_add_epi16(tr, _mm_srli_epi16(tr, 5)), 5);
    const __m128i blue = _mm_srli_epi16(_mm_add_epi16(tb, _mm_srli_epi16(tb, 5)), 5);
    const __m128i green = _mm_srli_epi16(_mm_add_epi16(tg, _mm_srli_epi16(tg, 6)), 10);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 11), _mm_slli_epi16(green, 5)), blue);
}

#endif

// The pixels a span blends towards: the packet's pixels, or its one pixel.
struct CCopySource
{
    const uint8_t* m_pPixels;

    uint32_t Pixel(uint32_t i) const { return Load16(m_pPixels + 2 * i); }
#if defined(__SSE2__)
    __m128i Lanes8(uint32_t i) const { return Load128(m_pPixels + 2 * i); }
    __m128i Lanes4(uint32_t i) const { return Load64(m_pPixels + 2 * i); }
#endif
};

struct CFillSource
{
    uint32_t m_Pixel;

    uint32_t Pixel(uint32_t) const { return m_Pixel; }
#if defined(__SSE2__)
    __m128i Lanes8(uint32_t) const { return _mm_set1_epi16(int16_t(m_Pixel)); }
    __m128i Lanes4(uint32_t) const { return _mm_set1_epi16(int16_t(m_Pixel)); }
#endif
};

// One alpha for every pixel, as grouped and as done singly. Alpha maps hold 0..255;
// the group alpha keeps to 8 bits whatever a map holds, so no lane can overflow.
struct CSameAlpha
{
    uint32_t m_Group;
    uint32_t m_Single;

    CSameAlpha(uint32_t group, uint32_t single) : m_Group(group & 255), m_Single(single) {}
    uint32_t Group(uint32_t) const { return m_Group; }
    uint32_t Single(uint32_t) const { return m_Single; }
#if defined(__SSE2__)
    __m128i Lanes8(uint32_t) const { return _mm_set1_epi16(int16_t(m_Group)); }
    __m128i Lanes4(uint32_t) const { return _mm_set1_epi16(int16_t(m_Group)); }
#endif
};

// Each pixel's own alpha byte.
struct CPixelAlpha
{
    const uint8_t* m_pAlpha;

    uint32_t Group(uint32_t i) const { return m_pAlpha[i]; }
    uint32_t Single(uint32_t i) const { return m_pAlpha[i]; }
#if defined(__SSE2__)
    __m128i Lanes8(uint32_t i) const { return WidenAlpha8(m_pAlpha + i); }
    __m128i Lanes4(uint32_t i) const { return WidenAlpha4(m_pAlpha + i); }
#endif
};

// Each pixel's alpha at an opacity: grouped, scaled by the map's full-alpha entry;
// singly, the map's entry for it. The two agree only where the map holds that product.
struct CMappedPixelAlpha
{
    const uint8_t* m_pAlpha;
    const uint32_t* m_pMap;
    uint32_t m_Full;

    CMappedPixelAlpha(const uint8_t* alpha, const uint32_t* map) : m_pAlpha(alpha), m_pMap(map), m_Full(map[255] & 255)
    {
    }
    uint32_t Group(uint32_t i) const { return (m_pAlpha[i] * m_Full) >> 8; }
    uint32_t Single(uint32_t i) const { return m_pMap[m_pAlpha[i]]; }
#if defined(__SSE2__)
    __m128i Lanes8(uint32_t i) const { return Scale(WidenAlpha8(m_pAlpha + i)); }
    __m128i Lanes4(uint32_t i) const { return Scale(WidenAlpha4(m_pAlpha + i)); }
    __m128i Scale(__m128i alpha) const
    {
        return _mm_srli_epi16(_mm_mullo_epi16(alpha, _mm_set1_epi16(int16_t(m_Full))), 8);
    }
#endif
};

template <typename Source, typename Alpha>
void BlendSpan(uint8_t* __restrict destination, const Source& source, const Alpha& alpha, uint32_t count)
{
    const uint32_t grouped = count & ~3u;
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= grouped; i += 8)
        Store128(destination + 2 * i, BlendLanes(Load128(destination + 2 * i), source.Lanes8(i), alpha.Lanes8(i)));
    if (i < grouped) {
        Store64(destination + 2 * i, BlendLanes(Load64(destination + 2 * i), source.Lanes4(i), alpha.Lanes4(i)));
        i += 4;
    }
#else
    for (; i < grouped; ++i)
        Store16(destination + 2 * i, Blend565Mmx(Load16(destination + 2 * i), source.Pixel(i), alpha.Group(i)));
#endif
    for (; i < count; ++i)
        Store16(destination + 2 * i, Blend565(Load16(destination + 2 * i), source.Pixel(i), alpha.Single(i)));
}

} // namespace

void Group565CopyAlpha(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint32_t count)
{
    BlendSpan(destination, CCopySource{source}, CPixelAlpha{alpha}, count);
}

void Group565FillAlpha(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count)
{
    BlendSpan(destination, CFillSource{color & 0xffff}, CSameAlpha(alpha & 255, alpha & 255), count);
}

void Group565CopyOpacity(uint8_t* destination, const uint8_t* source, uint32_t count)
{
    const uint32_t full = g_CurrentAlphaMap[255];
    BlendSpan(destination, CCopySource{source}, CSameAlpha(full, full), count);
}

void Group565FillOpacity(uint8_t* destination, uint32_t color, uint32_t count)
{
    const uint32_t full = g_CurrentAlphaMap[255];
    BlendSpan(destination, CFillSource{color & 0xffff}, CSameAlpha(full, full), count);
}

void Group565CopyAlphaOpacity(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint32_t count)
{
    BlendSpan(destination, CCopySource{source}, CMappedPixelAlpha(alpha, g_CurrentAlphaMap), count);
}

void Group565FillAlphaOpacity(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count)
{
    const uint32_t mapped = g_CurrentAlphaMap[alpha & 255];
    BlendSpan(destination, CFillSource{color & 0xffff}, CSameAlpha(mapped, mapped), count);
}

void Group565BlendRow(uint8_t* destination, const uint8_t* source, uint32_t alpha, uint32_t count)
{
    BlendSpan(destination, CCopySource{source}, CSameAlpha(alpha, alpha), count);
}

void Group565FillRow(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count)
{
    BlendSpan(destination, CFillSource{color & 0xffff}, CSameAlpha(alpha, alpha), count);
}
