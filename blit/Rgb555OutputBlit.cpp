// The scalar routines of the 5-5-5 output types: one pixel at a time through its
// conversion (PixelPacking.h), every destination pixel written without being read.
#include "blit/Rgb555OutputBlitType.h"

#include "blit/PaletteTables.h"
#include "blit/PixelPacking.h"
#include "blit/RawRows.h"

// Each source byte is an index into g_PaletteRgb555, and the low 16 bits of that entry become the
// pixel. The old destination pixel comes in as the unnamed first argument and is ignored, so the
// result depends on the source alone.
void Rgb555OutputBlit8To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                           const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    ConvertRawRows<P8, P16>(*source, sourceRect, *destination, destinationRect,
                            [](uint32_t, uint32_t s) { return g_PaletteRgb555[s] & 0xffff; });
}

// Red and green move down one bit and green loses its lowest bit, while blue stays in place:
// 0xffff becomes 0x7fff, and 0x0020, the smallest green, becomes 0.
void Rgb555OutputBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                            const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    ConvertRawRows<P16, P16>(*source, sourceRect, *destination, destinationRect,
                             [](uint32_t, uint32_t s) { return Rgb565To555(s); });
}

void Rgb555OutputBlit24To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                            const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    ConvertRawRows<P24, P16>(*source, sourceRect, *destination, destinationRect,
                             [](uint32_t, uint32_t s) { return Pack24To555(s); });
}

void AddSaturate16Blit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                             const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    // AmountOf casts without a check, so blitType must really be a CSaturate16BlitType. The amount
    // is read once, before the walk, so one value holds for the whole rectangle.
    const uint32_t amount = CSaturate16BlitType::AmountOf(blitType);
    // Conversion comes before the addition, so all three channels have five bits and one amount
    // fits each: with amount 4, a channel of 29 stops at 31.
    ConvertRawRows<P16, P16>(*source, sourceRect, *destination, destinationRect,
                             [amount](uint32_t, uint32_t s) { return AddSaturate555(Rgb565To555(s), amount); });
}

void SubtractSaturate16Blit16To16(CFrameInterface* source, const CIntRect& sourceRect,
                                  CFrameInterface* destination, const CIntRect& destinationRect,
                                  CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    const uint32_t amount = CSaturate16BlitType::AmountOf(blitType);
    // The mirror of the brighten step, held at the lower end: with amount 4, a channel of 3
    // becomes 0 and one of 29 becomes 25.
    ConvertRawRows<P16, P16>(*source, sourceRect, *destination, destinationRect,
                             [amount](uint32_t, uint32_t s) { return SubtractSaturate555(Rgb565To555(s), amount); });
}
