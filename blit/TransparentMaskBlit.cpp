// The Transparent Mask type's own routines: keyed raw copies and conversions, and the
// two-layer 24-bit run-length drawers.
#include "blit/TransparentMaskBlitType.h"

#include "blit/PaletteTables.h"
#include "blit/PixelPacking.h"
#include "blit/RawRows.h"
#include "blit/RleDecoder.h"
#include "blit/SpanTables.h"

namespace {

// A source pixel 0 keeps the destination pixel; any other becomes op(s).
template <typename Source, typename Destination, typename PixelOp>
void DrawKeyed(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
               const CIntRect& destinationRect, PixelOp op)
{
    // The key test reads the stored source value before op converts it. For an 8-bit source the
    // key is therefore palette index 0, whatever its colour, while a black colour at index 5 is
    // still drawn. Returning d hands the destination pixel back unchanged.
    ConvertRawRows<Source, Destination>(*source, sourceRect, *destination, destinationRect,
                                        [op](uint32_t d, uint32_t s) { return s == 0 ? d : op(s); });
}

// Tables 24 to 31, onto 24-bit pixels or onto the colour bytes of 32-bit pixels.
template <uint32_t DestinationBytes>
const CSpanTable& Table24(uint32_t table)
{
    // The 24-to-32 array starts at its own entry 0, so the table number is rebased: kSpanCopy24 +
    // 2 reads entry 2. A number below kSpanCopy24 would wrap, as the subtraction is unsigned.
    if constexpr (DestinationBytes == 3)
        return g_SpanTables[table];
    else
        return g_Span24To32Tables[table - kSpanCopy24];
}

// Draws both layers in one pass with four consecutive span tables, counted from a first table that
// depends on the opacity. The source is 24-bit in either case; DestinationBytes, 3 or 4, sets the
// destination pixel size and the table array.
template <uint32_t DestinationBytes>
void DrawTwoLayers24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, const CBlitType& blitType)
{
    const CDrawOpacity opacity(blitType);
    // The copy and opacity groups must keep the same order, because the offsets below are added to
    // whichever group is chosen here.
    const uint32_t first = opacity.IsOpaque() ? kSpanCopy24 : kSpanOpacity24;
    const auto table = [first](uint32_t offset) -> const CSpanTable& { return Table24<DestinationBytes>(first + offset); };
    // Offsets 0 and 1 serve the opaque layer, 2 and 3 the alpha layer. Swapping the pairs would
    // give a layer spans meant for the other one.
    DrawTwoLayers<3, DestinationBytes>(*source, sourceRect, *destination, destinationRect,
                                       CPlainSpans{table(0), table(1)}, CAlphaSpans{table(2), table(3)});
}

} // namespace

void TransparentMaskBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                             const CIntRect& destinationRect, CBlitType*)
{
    // Indices are copied without a palette lookup, so colours carry over only if both frames are
    // shown with the same palette.
    DrawKeyed<P8, P8>(source, sourceRect, destination, destinationRect, [](uint32_t s) { return s; });
}

void TransparentMaskBlit8To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType*)
{
    // The mask keeps the low 16 bits of the table entry, the part that forms a P16 pixel.
    DrawKeyed<P8, P16>(source, sourceRect, destination, destinationRect,
                       [](uint32_t s) { return g_PaletteRgb565[s] & 0xffff; });
}

void TransparentMaskBlit8To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType)
{
    // The type must have a colour table here, as the pointer is dereferenced unchecked. The
    // palette is fetched once and must stay in place until the rows are drawn.
    const uint8_t* palette = DrawingPalette(*blitType->GetColorTable());
    // Palette entries are 3 bytes apart: index 5 loads bytes 15 to 17, and index 255 ends at byte
    // 767.
    DrawKeyed<P8, P24>(source, sourceRect, destination, destinationRect,
                       [palette](uint32_t s) { return P24::Load(palette + 3 * s); });
}

void TransparentMaskBlit8To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType)
{
    const uint8_t* palette = DrawingPalette(*blitType->GetColorTable());
    // Drawn pixels get a top byte of 255, while keyed ones keep the one they had.
    DrawKeyed<P8, P32>(source, sourceRect, destination, destinationRect,
                       [palette](uint32_t s) { return P24::Load(palette + 3 * s) | 0xff000000u; });
}

void TransparentMaskBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                               const CIntRect& destinationRect, CBlitType*)
{
    DrawKeyed<P16, P16>(source, sourceRect, destination, destinationRect, [](uint32_t s) { return s; });
}

void TransparentMaskBlit16To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                               const CIntRect& destinationRect, CBlitType*)
{
    // Only the exact value 0 is left out; a nearly black 0x0001 is expanded and drawn.
    DrawKeyed<P16, P24>(source, sourceRect, destination, destinationRect, [](uint32_t s) { return Expand565(s); });
}

void TransparentMaskBlitRleAlpha24To24(CFrameInterface* source, const CIntRect& sourceRect,
                                       CFrameInterface* destination, const CIntRect& destinationRect,
                                       CBlitType* blitType)
{
    DrawTwoLayers24<3>(source, sourceRect, destination, destinationRect, *blitType);
}

void TransparentMaskBlitRleAlpha24To32(CFrameInterface* source, const CIntRect& sourceRect,
                                       CFrameInterface* destination, const CIntRect& destinationRect,
                                       CBlitType* blitType)
{
    // Four destination bytes select the 24-to-32 tables, which step over the fourth byte.
    DrawTwoLayers24<4>(source, sourceRect, destination, destinationRect, *blitType);
}
