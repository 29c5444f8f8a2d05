/*
 * Saves the opacities of two shared blit types, lowers them for its own lifetime and puts the
 * saved values back, so nested objects must end in reverse order.
 */
#include "windows/DimmedLook.h"

#include "blit/BlendLightBlitType.h"
#include "blit/TransparentMaskBlitType.h"

CDimmedLook::CDimmedLook()
    : m_MaskOpacity(GetTransparentMaskBlitType().GetOpacity()),
      m_BlackBiasOpacity(GetBlendBlackBiasBlitType().GetOpacity())
{
    GetTransparentMaskBlitType().SetOpacity(0.4f);
    GetBlendBlackBiasBlitType().SetOpacity(0.6f);
}

CDimmedLook::~CDimmedLook()
{
    GetTransparentMaskBlitType().SetOpacity(m_MaskOpacity);
    GetBlendBlackBiasBlitType().SetOpacity(m_BlackBiasOpacity);
}
