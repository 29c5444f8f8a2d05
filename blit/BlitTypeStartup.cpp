#include "blit/BlitTypeStartup.h"

#include "blit/BlendAmplifyLightBlitType.h"
#include "blit/BlendLightBlitType.h"
#include "blit/BlitTypeRegistry.h"
#include "blit/NormalBlitType.h"
#include "blit/Rgb555OutputBlitType.h"
#include "blit/ScaledBlitType.h"
#include "blit/TiledFillBlitType.h"
#include "blit/TransparentMaskBlitType.h"

// One line a step. The full order: Normal and its registration, the three 16-bit
// output types, the scaled type, Transparent Mask and its registration, Blend Black
// Bias and Blend Test Light and their registration, Blend Amplify Light and its
// registration, the three tiled-fill types, the frame-tiling type. The span tables
// need no step: they are complete from the start (SpanTables.h).
void StartBlitTypes(CBlitTypeRegistry& registry)
{
    registry.Register("Normal", &GetNormalBlitType());
    GetRgb555OutputBlitType();
    GetAddSaturate16BlitType();
    GetSubtractSaturate16BlitType();
    InitScaledBlitType();
    registry.Register("Transparent Mask", &GetTransparentMaskBlitType());
    registry.Register("Blend Black Bias", &GetBlendBlackBiasBlitType());
    registry.Register("Blend Test Light", &GetBlendTestLightBlitType());
    registry.Register("Blend Amplify Light", &GetBlendAmplifyLightBlitType());
    GetTiledFillBlitType();
    GetHorizontalTileBlitType();
    GetVerticalTileBlitType();
    GetFrameTilingBlitType();
}
