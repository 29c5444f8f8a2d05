#pragma once

#include "blit/BlitType.h"

#include <array>

// The light blends of 8-bit frames, with two instances registered as "Blend Black
// Bias" and "Blend Test Light". An 8-bit source index s drawn over destination index
// d becomes T[s x 256 + d], T the 256 x 256 blend table held in the type's own colour
// table (kind blend); the translucent planes of five-plane frames reach T through the
// offset tables g_BlendSourceOffsets1 to 4 (SpanTables.h). Without a table of that
// kind the 8-bit drawers copy their source. On 16-, 24- and 32-bit frames the types
// draw as Normal does, the raw 16-bit blend below full opacity in the group form's
// rounding where MMX is usable; "Blend Black Bias" at 0.6 is the dimmed look of
// disabled controls.
//
// The tables are made from the display palette whenever it is set
// (BuildLightBlendTables): Black Bias adds the two colours, so a black source leaves
// the destination as it is; Test Light keeps the lighter of each channel.
class CBlendLightBlitType : public CBlitType
{
public:
    CBlendLightBlitType();
    ~CBlendLightBlitType() override;
};

// The registration lines of the light types in their order, with the scalar and the
// group form of their two-layer 16-bit drawer; a group line replaces the scalar one
// before it where MMX is usable.
std::array<CBlitterRegistration, 10> LightRegistrations(DrawRoutine twoLayer16, DrawRoutine twoLayer16Group);

CBlendLightBlitType& GetBlendBlackBiasBlitType();
CBlendLightBlitType& GetBlendTestLightBlitType();

// Raw 8 onto 8 through T, at any opacity.
void BlendLightBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                        const CIntRect& destinationRect, CBlitType* blitType);
// Raw RGB565 onto RGB565: copied at full opacity; below it every row is blended by
// the level's full-alpha weight, four pixels at a time by the group blend
// (Blend565Mmx) and the last width mod 4 singly by Blend565.
void BlendLightBlit16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                             const CIntRect& destinationRect, CBlitType* blitType);
// Five-plane 8 onto 8: pass j (0 to 4) draws plane j - plane shift through pair j of
// g_BlendLightSpanTables; a shift outside 0..4 draws nothing.
void BlendLightBlitRle8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                           const CIntRect& destinationRect, CBlitType* blitType);

// Rebuilds the blend tables of the three light types (Amplify's too) and the offset
// tables from the display palette and its 15-bit inverse map, or empties them when
// there is no display palette. Run by SetDisplayPalette.
void BuildLightBlendTables();
