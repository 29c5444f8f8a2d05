#include "blit/ScaledBlitType.h"

#include "blit/FrameResampler.h"
#include "blit/NormalBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/images/DepthConversion.h"

#include <array>

namespace {

constexpr int32_t kRaw = 0;

constexpr std::array<CBlitterRegistration, 2> kRegistrations = {{
    {8, kRaw, 8, kRaw, ECpuNeed::None, &ScaledBlit8To8},
    {16, kRaw, 16, kRaw, ECpuNeed::None, &ScaledBlit16To16},
}};

// What both routines do first: the source rectangle copied into a 16-bit frame with
// the Normal type (the routines hold pixel coordinates, Draw takes hot-spot ones),
// then resampled into `resized`, a 16-bit frame of the destination rectangle's size.
// False when there is nothing to draw: an empty destination, or an empty source,
// whose scale would be infinite.
bool ResampleInto(CFrame& resized, CFrameInterface* source, const CIntRect& sourceRect,
                  const CIntRect& destinationRect, CBlitType* blitType)
{
    CFrame copy;
    copy.Create(sourceRect.GetWidth(), sourceRect.GetHeight(), 16);
    if (copy.GetWidth() > 0 && copy.GetHeight() > 0) {
        CIntRect from = sourceRect;
        from.Offset(source->GetOriginX(), source->GetOriginY());
        CIntRect to{0, 0, copy.GetWidth(), copy.GetHeight()};
        copy.Draw(source, from, to, &GetNormalBlitType());
    }
    resized.Create(destinationRect.GetWidth(), destinationRect.GetHeight(), 16);
    const CDrawOpacity opacity(*blitType);
    if (resized.GetWidth() == 0 || resized.GetHeight() == 0 || copy.GetWidth() == 0 || copy.GetHeight() == 0)
        return false;
    GetFrameResampler().Resample(resized, copy);
    return true;
}

// Then the resized frame is drawn with its top-left pixel on the destination
// rectangle's corner.
void DrawResized(CFrame& resized, CFrameInterface* destination, const CIntRect& destinationRect)
{
    destination->DrawFrameAt(&resized, destinationRect.left + destination->GetOriginX(),
                             destinationRect.top + destination->GetOriginY(), &GetNormalBlitType());
}

} // namespace

CScaledBlitType::CScaledBlitType() { RegisterRoutines(kRegistrations); }

CScaledBlitType::~CScaledBlitType() = default;

CScaledBlitType& GetScaledBlitType()
{
    static CScaledBlitType s_Type;
    return s_Type;
}

void InitScaledBlitType() { GetScaledBlitType(); }

void ScaledBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType)
{
    CFrame resized;
    if (ResampleInto(resized, source, sourceRect, destinationRect, blitType))
        DrawResized(resized, destination, destinationRect);
}

void ScaledBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                    const CIntRect& destinationRect, CBlitType* blitType)
{
    CFrame resized;
    if (!ResampleInto(resized, source, sourceRect, destinationRect, blitType))
        return;
    CConvertBitDepthFilter toPalette(true, 8);
    toPalette.ApplyAll(resized);
    DrawResized(resized, destination, destinationRect);
}
