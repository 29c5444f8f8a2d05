/*
 * Draws two-layer 16-bit frames so that the opaque layer brightens the destination while the alpha
 * layer paints white. The scalar and group drawers share one helper and differ in the span table
 * indices they hand it, which matter below full opacity alone. The constructor passes both to
 * LightRegistrations, which supplies the drawers for the other format pairs.
 */
#include "blit/BlendAmplifyLightBlitType.h"

#include "blit/BlendLightBlitType.h"
#include "blit/RleDecoder.h"
#include "blit/SpanTables.h"

namespace {

void DrawAmplified(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                   const CIntRect& destinationRect, const CBlitType& blitType, uint32_t translucentLiteral,
                   uint32_t translucentFill)
{
    const CDrawOpacity opacity(blitType);
    // At full opacity both index arguments go unused, so the two callers draw with identical
    // tables. The alpha layer's white tables do not depend on this choice.
    const CSpanTable& literal = opacity.IsOpaque() ? g_AmplifySpan565 : g_SpanTables[translucentLiteral];
    const CSpanTable& fill = opacity.IsOpaque() ? g_AmplifySpan565Fill : g_SpanTables[translucentFill];
    DrawTwoLayers<2, 2>(*source, sourceRect, *destination, destinationRect, CPlainSpans{literal, fill},
                        CAlphaSpans{g_WhiteSpanAlpha565, g_WhiteSpanAlphaFill565});
}

} // namespace

// The five-plane drawer is the blend-light one: its span tables would be the same.
CBlendAmplifyLightBlitType::CBlendAmplifyLightBlitType()
{
    RegisterRoutines(LightRegistrations(&AmplifyBlitRleAlpha16To16, &AmplifyBlitRleAlpha16To16Mmx));
}

CBlendAmplifyLightBlitType::~CBlendAmplifyLightBlitType() = default;

// Built on first use and shared from then on, so BuildLightBlendTables fills the same colour table
// that draws through this instance use.
CBlendAmplifyLightBlitType& GetBlendAmplifyLightBlitType()
{
    static CBlendAmplifyLightBlitType s_Type;
    return s_Type;
}

void AmplifyBlitRleAlpha16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                               const CIntRect& destinationRect, CBlitType* blitType)
{
    DrawAmplified(source, sourceRect, destination, destinationRect, *blitType, kSpanOpacity565, kSpanOpacityFill565);
}

void AmplifyBlitRleAlpha16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect,
                                  CFrameInterface* destination, const CIntRect& destinationRect,
                                  CBlitType* blitType)
{
    // The group spans leave no processor state to clear.
    DrawAmplified(source, sourceRect, destination, destinationRect, *blitType, kSpanGroupOpacity565,
                  kSpanGroupOpacityFill565);
}
