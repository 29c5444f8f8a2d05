// Drawing one frame into another through a blit type, and the copies loaders and
// filters make with it.
#include "graphics/frames/Frame.h"

#include "blit/BlitType.h"
#include "blit/NormalBlitType.h"
#include "graphics/frames/IntRect.h"

namespace {

int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

} // namespace

bool CFrame::Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect, CBlitType* blitType)
{
    if (!m_pPixels || !source || !blitType)
        return false;
    CIntRect bounds;
    GetBounds(bounds);
    if (!ClipDrawRects(bounds, source->GetOriginX(), source->GetOriginY(), source->GetWidth(), source->GetHeight(),
                       blitType->IsUnscaled(), sourceRect, destinationRect))
        return false;
    BlitClipped(source, sourceRect, destinationRect, blitType);
    return true;
}

bool CFrame::ClipDrawRects(const CIntRect& bounds, int32_t sourceOriginX, int32_t sourceOriginY, int32_t sourceWidth,
                           int32_t sourceHeight, bool unscaled, CIntRect& sourceRect, CIntRect& destinationRect)
{
    sourceRect.Offset(-sourceOriginX, -sourceOriginY);
    if (!ClipBlitRects(bounds, sourceRect, destinationRect) || destinationRect.IsEmpty())
        return false;
    if (unscaled) {
        // The routines read the whole source rectangle, one source pixel for each
        // destination pixel: it is kept inside the source, and both rectangles to
        // the size they share.
        const CIntRect sourceBounds{0, 0, sourceWidth, sourceHeight};
        if (!ClipBlitRects(sourceBounds, destinationRect, sourceRect) || sourceRect.IsEmpty())
            return false;
        const int32_t width = Smaller(sourceRect.GetWidth(), destinationRect.GetWidth());
        const int32_t height = Smaller(sourceRect.GetHeight(), destinationRect.GetHeight());
        sourceRect.right = sourceRect.left + width;
        sourceRect.bottom = sourceRect.top + height;
        destinationRect.right = destinationRect.left + width;
        destinationRect.bottom = destinationRect.top + height;
    }
    destinationRect.Offset(-bounds.left, -bounds.top);
    return true;
}

void CFrame::CopyRect(CFrameInterface* source, const CIntRect& rect)
{
    if (!source || source == this)
        return;
    Create(rect.GetWidth(), rect.GetHeight(), source->GetBitDepth());
    if (m_Width == 0 || m_Height == 0)
        return;
    // Only the part of the rectangle inside the source is drawn; the rest stays 0.
    CIntRect sourceRect = rect;
    sourceRect.Offset(-source->GetOriginX(), -source->GetOriginY());
    CIntRect destinationRect{0, 0, m_Width, m_Height};
    const CIntRect sourceBounds{0, 0, source->GetWidth(), source->GetHeight()};
    if (ClipBlitRects(sourceBounds, destinationRect, sourceRect) && !sourceRect.IsEmpty())
        BlitClipped(source, sourceRect, destinationRect, &GetNormalBlitType());
    if (CColorTable* palette = source->GetPalette())
        SetPalette(*palette);
}

void CFrame::CopyFromFrame(CFrameInterface* source)
{
    if (!source || source == this)
        return;
    CIntRect bounds;
    source->GetBounds(bounds);
    CopyRect(source, bounds);
    SetOrigin(source->GetOriginX(), source->GetOriginY());
}
