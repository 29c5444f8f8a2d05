// The Normal type's routines for run-length sources: each layer or plane through the
// packet decoder (RleDecoder.h) with the span tables of its operation.
#include "blit/NormalBlitType.h"

#include "blit/RleDecoder.h"
#include "blit/SpanTables.h"

namespace {

constexpr int32_t kPlaneCount = 5;

const CSpanTable& Table(uint32_t table) { return g_SpanTables[table]; }

// Slot j of five draws plane j - shift: with shift k the planes move k slots towards
// transparency, the last k planes are not drawn, and a shift outside 0..4 draws
// nothing. Slots are drawn in order, each over all rows.
template <uint32_t DestinationBytes, typename SpansOfSlot>
void DrawFivePlanes(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                    const CIntRect& destinationRect, const CBlitType& blitType, SpansOfSlot spansOfSlot)
{
    const int32_t shift = blitType.GetPlaneShift();
    if (shift < 0 || shift >= kPlaneCount)
        return;
    for (int32_t slot = shift; slot < kPlaneCount; ++slot)
        DrawRleLayer<1, DestinationBytes>(*source, PlaneOf(*source, slot - shift), sourceRect, *destination,
                                          destinationRect, spansOfSlot(slot));
}

// The two-layer 16-bit drawers, by their tables at full and at reduced opacity.
struct CTwoLayerTables
{
    uint32_t m_OpaqueLiteral;
    uint32_t m_OpaqueFill;
    uint32_t m_AlphaLiteral;
    uint32_t m_AlphaFill;
};

void DrawTwoLayers16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                         const CIntRect& destinationRect, const CBlitType& blitType, const CTwoLayerTables& opaque,
                         const CTwoLayerTables& translucent)
{
    const CDrawOpacity opacity(blitType);
    const CTwoLayerTables& tables = opacity.IsOpaque() ? opaque : translucent;
    const CAlphaSpans alpha{Table(tables.m_AlphaLiteral), Table(tables.m_AlphaFill)};
    if (tables.m_OpaqueLiteral == kSpanCopy16 && tables.m_OpaqueFill == kSpanFill16)
        DrawTwoLayers<2, 2>(*source, sourceRect, *destination, destinationRect, CCopyFill16Spans{}, alpha);
    else
        DrawTwoLayers<2, 2>(*source, sourceRect, *destination, destinationRect,
                            CPlainSpans{Table(tables.m_OpaqueLiteral), Table(tables.m_OpaqueFill)}, alpha);
}

} // namespace

void NormalBlitRle8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                       const CIntRect& destinationRect, CBlitType* blitType)
{
    // Slot j: tables 2j (literals) and 2j + 1 (fills): the copy, then the blends of the
    // four bands from the most opaque down.
    DrawFivePlanes<1>(source, sourceRect, destination, destinationRect, *blitType, [](int32_t slot) {
        return CPlainSpans{Table(kSpanCopy8 + 2 * uint32_t(slot)), Table(kSpanFill8 + 2 * uint32_t(slot))};
    });
}

void NormalBlitRle8To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                        const CIntRect& destinationRect, CBlitType* blitType)
{
    // Every plane is drawn in its opaque palette colours.
    DrawFivePlanes<2>(source, sourceRect, destination, destinationRect, *blitType,
                      [](int32_t) { return CPlainSpans{g_SpanIndexTo565, g_SpanIndexTo565Fill}; });
}

void NormalBlitRleAlpha16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType)
{
    DrawTwoLayers16To16(source, sourceRect, destination, destinationRect, *blitType,
                        {kSpanCopy16, kSpanFill16, kSpanAlpha565, kSpanAlphaFill565},
                        {kSpanOpacity565, kSpanOpacityFill565, kSpanAlphaOpacity565, kSpanAlphaOpacityFill565});
}

void NormalBlitRleAlpha16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect,
                                 CFrameInterface* destination, const CIntRect& destinationRect,
                                 CBlitType* blitType)
{
    // The group spans leave no processor state to clear.
    DrawTwoLayers16To16(
        source, sourceRect, destination, destinationRect, *blitType,
        {kSpanCopy16, kSpanFill16, kSpanGroupAlpha565, kSpanGroupAlphaFill565},
        {kSpanGroupOpacity565, kSpanGroupOpacityFill565, kSpanGroupAlphaOpacity565, kSpanGroupAlphaOpacityFill565});
}

void NormalBlitRleAlpha16To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType)
{
    // Both layers opaque, at any opacity.
    const CDrawOpacity opacity(*blitType);
    DrawTwoLayers<2, 3>(*source, sourceRect, *destination, destinationRect,
                        CPlainSpans{g_Span565To24, g_Span565To24Fill},
                        CAlphaSpans{g_Span565AlphaTo24, g_Span565AlphaTo24Fill});
}

void NormalBlitRleAlpha16To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType)
{
    // The opaque layer with alpha 255, the alpha layer with each pixel's alpha byte.
    const CDrawOpacity opacity(*blitType);
    DrawTwoLayers<2, 4>(*source, sourceRect, *destination, destinationRect,
                        CPlainSpans{g_Span565To32, g_Span565To32Fill},
                        CAlphaSpans{g_Span565AlphaTo32, g_Span565AlphaTo32Fill});
}
