// The group ("MMX") forms of the 16-bit 5-5-5 output routines: eight pixels to a
// 128-bit register, the last pixels of a row singly by the scalar conversion. Each
// lane computes exactly its scalar twin, so the two forms give the same pixels.
#include "blit/Rgb555OutputBlitType.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"
#include "blit/RawRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)

__m128i Rgb565To555Lanes(__m128i s)
{
    return _mm_or_si128(_mm_srli_epi16(_mm_and_si128(s, _mm_set1_epi16(int16_t(0xffc0))), 1),
                        _mm_and_si128(s, _mm_set1_epi16(0x001f)));
}

// Each channel of the RGB565 lanes at the top of a lane of its own, the amount at the
// same place (twice the amount for the 6-bit green) added or taken away with unsigned
// saturation, then the top five bits of each put together as 5-5-5. Green's lowest
// bit is what is dropped, so 2 x green + 2 x amount halves back to the 5-bit sum.
template <bool Add>
__m128i Saturate565To555Lanes(__m128i s, uint32_t amount)
{
    const auto step = [](__m128i v, __m128i by) { return Add ? _mm_adds_epu16(v, by) : _mm_subs_epu16(v, by); };
    const __m128i red = step(_mm_and_si128(s, _mm_set1_epi16(int16_t(0xf800))), _mm_set1_epi16(int16_t(amount << 11)));
    const __m128i green =
        step(_mm_slli_epi16(_mm_and_si128(s, _mm_set1_epi16(0x07e0)), 5), _mm_set1_epi16(int16_t(amount << 11)));
    const __m128i blue = step(_mm_slli_epi16(s, 11), _mm_set1_epi16(int16_t(amount << 11)));
    const __m128i top5 = _mm_set1_epi16(int16_t(0xf800));
    return _mm_or_si128(_mm_or_si128(_mm_srli_epi16(_mm_and_si128(red, top5), 1),
                                     _mm_srli_epi16(_mm_and_si128(green, top5), 6)),
                        _mm_srli_epi16(blue, 11));
}

#endif

// A row through `lanes` eight pixels at a time and `single` for the rest.
template <typename Lanes, typename Single>
void ConvertRow16(uint8_t* __restrict destination, const uint8_t* __restrict source, uint32_t count,
                  [[maybe_unused]] Lanes lanes, Single single)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    // Two registers a step, both loaded before either is stored: measured on a full
    // screen, this halves the time of one register a step.
    const auto load = [source](uint32_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 2 * size_t(at)));
    };
    const auto store = [destination](uint32_t at, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 2 * size_t(at)), v);
    };
    for (; i + 16 <= count; i += 16) {
        const __m128i a = lanes(load(i)), b = lanes(load(i + 8));
        store(i, a);
        store(i + 8, b);
    }
    for (; i + 8 <= count; i += 8)
        store(i, lanes(load(i)));
#endif
    for (; i < count; ++i)
        P16::Store(destination + 2 * size_t(i), single(P16::Load(source + 2 * size_t(i))));
}

template <typename Lanes, typename Single>
void Draw16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
            const CIntRect& destinationRect, CBlitType* blitType, Lanes lanes, Single single)
{
    const CDrawOpacity opacity(*blitType);
    ForEachRawRow<2, 2>(*source, sourceRect, *destination, destinationRect,
                        [lanes, single](uint8_t* d, const uint8_t* s, uint32_t count) {
                            ConvertRow16(d, s, count, lanes, single);
                        });
}

} // namespace

void Rgb555OutputBlit16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                               const CIntRect& destinationRect, CBlitType* blitType)
{
#if defined(__SSE2__)
    const auto lanes = [](__m128i s) { return Rgb565To555Lanes(s); };
#else
    const auto lanes = [](auto s) { return s; };
#endif
    Draw16(source, sourceRect, destination, destinationRect, blitType, lanes,
           [](uint32_t s) { return Rgb565To555(s); });
}

void AddSaturate16Blit16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                                const CIntRect& destinationRect, CBlitType* blitType)
{
    const uint32_t amount = CSaturate16BlitType::AmountOf(blitType);
#if defined(__SSE2__)
    const auto lanes = [amount](__m128i s) { return Saturate565To555Lanes<true>(s, amount); };
#else
    const auto lanes = [](auto s) { return s; };
#endif
    Draw16(source, sourceRect, destination, destinationRect, blitType, lanes,
           [amount](uint32_t s) { return AddSaturate555(Rgb565To555(s), amount); });
}

void SubtractSaturate16Blit16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect,
                                     CFrameInterface* destination, const CIntRect& destinationRect,
                                     CBlitType* blitType)
{
    const uint32_t amount = CSaturate16BlitType::AmountOf(blitType);
#if defined(__SSE2__)
    const auto lanes = [amount](__m128i s) { return Saturate565To555Lanes<false>(s, amount); };
#else
    const auto lanes = [](auto s) { return s; };
#endif
    Draw16(source, sourceRect, destination, destinationRect, blitType, lanes,
           [amount](uint32_t s) { return SubtractSaturate555(Rgb565To555(s), amount); });
}
