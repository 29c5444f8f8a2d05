#include "blit/SpanGroup565.h"

#include "blit/OpacityTables.h"
#include "blit/PixelBlends.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Groups run eight pixels (two groups) to a 128-bit register where the span allows;
// every lane computes exactly Blend565Mmx, so the result is the same as four at a
// time. The last 1 to 7 pixels of a span take one more register: a group of four (when
// there are four or more) and the pixels done singly, each lane by the rule of its
// position, the single lanes with Blend565 computed on lanes. Without SSE2 every pixel
// is done on its own with the same arithmetic.

namespace {

uint32_t Load16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

[[maybe_unused]] void Store16(uint8_t* p, uint32_t value)
{
    const uint16_t pixel = uint16_t(value);
    std::memcpy(p, &pixel, sizeof pixel);
}

#if defined(__SSE2__)

__m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i Load64(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
void Store128(uint8_t* p, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value); }

// Lanes First + K of v set to value(First + K), for each K.
template <uint32_t First, typename Value, uint32_t... K>
[[gnu::always_inline]] inline __m128i InsertLanes(__m128i v, [[maybe_unused]] Value value,
                                                  std::integer_sequence<uint32_t, K...>)
{
    ((v = _mm_insert_epi16(v, int(value(First + K)), int(First + K))), ...);
    return v;
}

// Up to 8 bytes at p as the low bytes of a value, from loads of 8, 4, 2 and 1 bytes
// put together in registers (a wide load of narrower stores would stall), and back.
template <uint32_t Bytes>
[[gnu::always_inline]] inline uint64_t LoadUpTo8(const uint8_t* p)
{
    if constexpr (Bytes >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    } else if constexpr (Bytes >= 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return uint64_t(v) | (LoadUpTo8<Bytes - 4>(p + 4) << 32);
    } else if constexpr (Bytes >= 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return uint64_t(v) | (LoadUpTo8<Bytes - 2>(p + 2) << 16);
    } else if constexpr (Bytes == 1) {
        return *p;
    } else {
        return 0;
    }
}

template <uint32_t Bytes>
[[gnu::always_inline]] inline void StoreUpTo8(uint8_t* p, uint64_t value)
{
    if constexpr (Bytes >= 8) {
        std::memcpy(p, &value, 8);
    } else if constexpr (Bytes >= 4) {
        const uint32_t v = uint32_t(value);
        std::memcpy(p, &v, 4);
        StoreUpTo8<Bytes - 4>(p + 4, value >> 32);
    } else if constexpr (Bytes >= 2) {
        const uint16_t v = uint16_t(value);
        std::memcpy(p, &v, 2);
        StoreUpTo8<Bytes - 2>(p + 2, value >> 16);
    } else if constexpr (Bytes == 1) {
        *p = uint8_t(value);
    }
}

// The first `Bytes` (1 to 16) bytes at p in the low bytes of a register, the others 0;
// no byte beyond them is read.
template <uint32_t Bytes>
[[gnu::always_inline]] inline __m128i LoadBytes(const uint8_t* p)
{
    const uint64_t low = LoadUpTo8<(Bytes < 8 ? Bytes : 8)>(p);
    if constexpr (Bytes <= 8)
        return _mm_cvtsi64_si128(int64_t(low));
    else
        return _mm_set_epi64x(int64_t(LoadUpTo8<Bytes - 8>(p + 8)), int64_t(low));
}

// The low `Bytes` bytes of a register written at p; no byte beyond them.
template <uint32_t Bytes>
[[gnu::always_inline]] inline void StoreBytes(uint8_t* p, __m128i v)
{
    StoreUpTo8<(Bytes < 8 ? Bytes : 8)>(p, uint64_t(_mm_cvtsi128_si64(v)));
    if constexpr (Bytes > 8)
        StoreUpTo8<Bytes - 8>(p + 8, uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))));
}

// The first T (1 to 7) 16-bit pixels at p in lanes 0 to T - 1, the other lanes 0.
template <uint32_t T>
[[gnu::always_inline]] inline __m128i LoadPixels(const uint8_t* p)
{
    return LoadBytes<2 * T>(p);
}

// Lanes 0 to T - 1 written as T pixels at p.
template <uint32_t T>
[[gnu::always_inline]] inline void StorePixels(uint8_t* p, __m128i v)
{
    StoreBytes<2 * T>(p, v);
}

// Eight alpha bytes, or the first T, widened to 16-bit lanes with zero high bytes.
__m128i WidenAlpha8(const uint8_t* alpha) { return _mm_unpacklo_epi8(Load64(alpha), _mm_setzero_si128()); }

template <uint32_t T>
[[gnu::always_inline]] inline __m128i WidenAlpha(const uint8_t* alpha)
{
    return _mm_unpacklo_epi8(LoadBytes<T>(alpha), _mm_setzero_si128());
}

// Blend565Mmx in every lane.
[[gnu::always_inline]] inline __m128i BlendLanes(__m128i d, __m128i s, __m128i alpha)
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

    // (t + (t >> 5)) >> 5 is the high half of t x 2112 for every t up to 977 (the
    // largest red or blue t), and (t + (t >> 6)) >> 10 that of t x 65 for every t up
    // to 64016: one multiply in place of three steps.
    const __m128i red = _mm_mulhi_epu16(tr, _mm_set1_epi16(2112));
    const __m128i blue = _mm_mulhi_epu16(tb, _mm_set1_epi16(2112));
    const __m128i green = _mm_mulhi_epu16(tg, _mm_set1_epi16(65));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 11), _mm_slli_epi16(green, 5)), blue);
}

// Blend565 in every lane: the channel differences times the weights fit in signed
// 16 bits (at most 31 x 31 and 63 x 63), and the arithmetic shift rounds down.
[[gnu::always_inline]] inline __m128i BlendSingleLanes(__m128i d, __m128i s, __m128i alpha)
{
    const __m128i k31 = _mm_set1_epi16(0x001f);
    const __m128i k63 = _mm_set1_epi16(0x003f);
    const __m128i a6 = _mm_srli_epi16(_mm_and_si128(alpha, _mm_set1_epi16(0xff)), 2);
    const __m128i a5 = _mm_srli_epi16(a6, 1);
    const auto channel = [](__m128i dc, __m128i sc, __m128i weight, int bits) {
        return _mm_add_epi16(dc, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(sc, dc), weight), bits));
    };
    const __m128i red = channel(_mm_srli_epi16(d, 11), _mm_srli_epi16(s, 11), a5, 5);
    const __m128i green = channel(_mm_and_si128(_mm_srli_epi16(d, 5), k63), _mm_and_si128(_mm_srli_epi16(s, 5), k63), a6, 6);
    const __m128i blue = channel(_mm_and_si128(d, k31), _mm_and_si128(s, k31), a5, 5);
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
    template <uint32_t T>
    __m128i Tail(uint32_t i) const
    {
        return LoadPixels<T>(m_pPixels + 2 * i);
    }
#endif
};

struct CFillSource
{
    uint32_t m_Pixel;

    uint32_t Pixel(uint32_t) const { return m_Pixel; }
#if defined(__SSE2__)
    __m128i Lanes8(uint32_t) const { return _mm_set1_epi16(int16_t(m_Pixel)); }
    template <uint32_t T>
    __m128i Tail(uint32_t) const
    {
        return _mm_set1_epi16(int16_t(m_Pixel));
    }
#endif
};

// The alpha policies give, for pixels in groups and for pixels done singly, each
// pixel's alpha. One alpha for every pixel: alpha maps hold 0..255, and the group
// alpha keeps to 8 bits whatever a map holds, so no lane can overflow.
struct CSameAlpha
{
    uint32_t m_Group;
    uint32_t m_Single;

    CSameAlpha(uint32_t group, uint32_t single) : m_Group(group & 255), m_Single(single) {}
    uint32_t Group(uint32_t) const { return m_Group; }
    uint32_t Single(uint32_t) const { return m_Single; }
#if defined(__SSE2__)
    __m128i Lanes8(uint32_t) const { return _mm_set1_epi16(int16_t(m_Group)); }
    template <uint32_t T>
    __m128i GroupTail(uint32_t) const
    {
        return _mm_set1_epi16(int16_t(m_Group));
    }
    template <uint32_t T>
    __m128i SingleTail(uint32_t) const
    {
        return _mm_set1_epi16(int16_t(m_Single & 255));
    }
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
    template <uint32_t T>
    __m128i GroupTail(uint32_t i) const
    {
        return WidenAlpha<T>(m_pAlpha + i);
    }
    template <uint32_t T>
    __m128i SingleTail(uint32_t i) const
    {
        return WidenAlpha<T>(m_pAlpha + i);
    }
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
    template <uint32_t T>
    __m128i GroupTail(uint32_t i) const
    {
        return Scale(WidenAlpha<T>(m_pAlpha + i));
    }
    template <uint32_t T>
    __m128i SingleTail(uint32_t i) const
    {
        const auto mapped = [this, i](uint32_t k) { return m_pMap[m_pAlpha[i + k]] & 255; };
        return InsertLanes<0>(_mm_setzero_si128(), mapped, std::make_integer_sequence<uint32_t, T>{});
    }
    __m128i Scale(__m128i alpha) const
    {
        return _mm_srli_epi16(_mm_mullo_epi16(alpha, _mm_set1_epi16(int16_t(m_Full))), 8);
    }
#endif
};

#if defined(__SSE2__)

// The last T (0 to 7) pixels of a span from pixel i: a group of four in the low lanes
// when T is 4 or more, the rest singly.
template <uint32_t T, typename Source, typename Alpha>
[[gnu::always_inline]] inline void BlendTail(uint8_t* destination, const Source& source, const Alpha& alpha,
                                             uint32_t i)
{
    if constexpr (T > 0) {
        uint8_t* d = destination + 2 * i;
        const __m128i old = LoadPixels<T>(d);
        const __m128i towards = source.template Tail<T>(i);
        __m128i result;
        if constexpr (T >= 4)
            result = BlendLanes(old, towards, alpha.template GroupTail<T>(i));
        if constexpr (T != 4) {
            const __m128i single = BlendSingleLanes(old, towards, alpha.template SingleTail<T>(i));
            if constexpr (T > 4) {
                const __m128i groupLanes = _mm_set_epi32(0, 0, -1, -1);
                result = _mm_or_si128(_mm_and_si128(groupLanes, result), _mm_andnot_si128(groupLanes, single));
            } else {
                result = single;
            }
        }
        StorePixels<T>(d, result);
    }
}

template <typename Source, typename Alpha>
[[gnu::always_inline]] inline void BlendSpan(uint8_t* __restrict destination, const Source& source,
                                             const Alpha& alpha, uint32_t count)
{
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
        Store128(destination + 2 * i, BlendLanes(Load128(destination + 2 * i), source.Lanes8(i), alpha.Lanes8(i)));
    switch (count - i) {
    case 1:
        return BlendTail<1>(destination, source, alpha, i);
    case 2:
        return BlendTail<2>(destination, source, alpha, i);
    case 3:
        return BlendTail<3>(destination, source, alpha, i);
    case 4:
        return BlendTail<4>(destination, source, alpha, i);
    case 5:
        return BlendTail<5>(destination, source, alpha, i);
    case 6:
        return BlendTail<6>(destination, source, alpha, i);
    case 7:
        return BlendTail<7>(destination, source, alpha, i);
    default:
        return;
    }
}

#else

template <typename Source, typename Alpha>
void BlendSpan(uint8_t* __restrict destination, const Source& source, const Alpha& alpha, uint32_t count)
{
    const uint32_t grouped = count & ~3u;
    uint32_t i = 0;
    for (; i < grouped; ++i)
        Store16(destination + 2 * i, Blend565Mmx(Load16(destination + 2 * i), source.Pixel(i), alpha.Group(i)));
    for (; i < count; ++i)
        Store16(destination + 2 * i, Blend565(Load16(destination + 2 * i), source.Pixel(i), alpha.Single(i)));
}

#endif

} // namespace

// The length of a span: N, or the count for the routines of any length.
template <uint32_t N>
constexpr uint32_t LengthOf(uint32_t count)
{
    return N == kGroupSpanAnyLength ? count : N;
}

template <uint32_t N>
void TGroup565Spans<N>::CopyAlpha(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint32_t count)
{
    BlendSpan(destination, CCopySource{source}, CPixelAlpha{alpha}, LengthOf<N>(count));
}

template <uint32_t N>
void TGroup565Spans<N>::FillAlpha(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count)
{
    BlendSpan(destination, CFillSource{color & 0xffff}, CSameAlpha(alpha & 255, alpha & 255), LengthOf<N>(count));
}

template <uint32_t N>
void TGroup565Spans<N>::CopyOpacity(uint8_t* destination, const uint8_t* source, uint32_t count)
{
    const uint32_t full = g_CurrentAlphaMap[255];
    BlendSpan(destination, CCopySource{source}, CSameAlpha(full, full), LengthOf<N>(count));
}

template <uint32_t N>
void TGroup565Spans<N>::FillOpacity(uint8_t* destination, uint32_t color, uint32_t count)
{
    const uint32_t full = g_CurrentAlphaMap[255];
    BlendSpan(destination, CFillSource{color & 0xffff}, CSameAlpha(full, full), LengthOf<N>(count));
}

template <uint32_t N>
void TGroup565Spans<N>::CopyAlphaOpacity(uint8_t* destination, const uint8_t* source, const uint8_t* alpha,
                                         uint32_t count)
{
    BlendSpan(destination, CCopySource{source}, CMappedPixelAlpha(alpha, g_CurrentAlphaMap), LengthOf<N>(count));
}

template <uint32_t N>
void TGroup565Spans<N>::FillAlphaOpacity(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count)
{
    const uint32_t mapped = g_CurrentAlphaMap[alpha & 255];
    BlendSpan(destination, CFillSource{color & 0xffff}, CSameAlpha(mapped, mapped), LengthOf<N>(count));
}

// Every length a table entry is made for.
template struct TGroup565Spans<0>;
template struct TGroup565Spans<1>;
template struct TGroup565Spans<2>;
template struct TGroup565Spans<3>;
template struct TGroup565Spans<4>;
template struct TGroup565Spans<5>;
template struct TGroup565Spans<6>;
template struct TGroup565Spans<7>;
template struct TGroup565Spans<8>;
template struct TGroup565Spans<9>;
template struct TGroup565Spans<10>;
template struct TGroup565Spans<11>;
template struct TGroup565Spans<12>;
template struct TGroup565Spans<13>;
template struct TGroup565Spans<14>;
template struct TGroup565Spans<15>;
template struct TGroup565Spans<16>;
template struct TGroup565Spans<kGroupSpanAnyLength>;

void Group565BlendRow(uint8_t* destination, const uint8_t* source, uint32_t alpha, uint32_t count)
{
    BlendSpan(destination, CCopySource{source}, CSameAlpha(alpha, alpha), count);
}

void Group565FillRow(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count)
{
    BlendSpan(destination, CFillSource{color & 0xffff}, CSameAlpha(alpha, alpha), count);
}
