// The bordered backgrounds of the alpha theme: textures tiled with their phase at the
// window's local origin, corner masks re-textured in place and drawn over the corners,
// and frames tiled from edge pictures. Picture bounds are relative to their hot spots.
#include "windows/AlphaSkinTheme.h"

#include "blit/NormalBlitType.h"
#include "blit/TiledFillBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "windows/IntPoint.h"
#include "windows/JWindow.h"
#include "windows/WidenedClip.h"

#include <algorithm>

namespace {

CIntRect BoundsOf(const CFrame* picture)
{
    CIntRect bounds;
    if (picture)
        picture->GetBounds(bounds);
    return bounds;
}

// The texture tiled over the rect with its phase at the local origin, or the colour.
void CoverRect(CFrameInterface* frame, const CIntRect& rect, CFrame* texture, const CColor& color)
{
    if (rect.IsEmpty())
        return;
    if (!texture) {
        frame->FillRect(rect, color);
        return;
    }
    CIntRect source = rect;
    CIntRect destination = rect;
    frame->Draw(texture, source, destination, &GetTiledFillBlitType());
}

// Edges of the frame: the whole picture repeated over the rect.
void TileRect(CFrameInterface* frame, const CIntRect& rect, CFrame* picture)
{
    if (!picture || rect.IsEmpty())
        return;
    CIntRect source = rect;
    CIntRect destination = rect;
    frame->Draw(picture, source, destination, &GetFrameTilingBlitType());
}

// The mask takes the texture's pixels under it when its hot spot lies at (x, y), so it
// continues the tiled background. The mask keeps them: it is the library's frame, and
// nothing marks it modified, so it is never saved.
void RetextureMask(CFrame& mask, CFrame& texture, int32_t x, int32_t y)
{
    const CIntRect bounds = BoundsOf(&mask);
    CIntRect source{x + bounds.left, y + bounds.top, x + bounds.right, y + bounds.bottom};
    source.Offset(-texture.GetOriginX(), -texture.GetOriginY());
    mask.BlitClipped(&texture, source, CIntRect{0, 0, mask.GetWidth(), mask.GetHeight()}, &GetTiledFillBlitType());
}

void DrawPictureAt(CFrameInterface* frame, CFrame* picture, int32_t x, int32_t y)
{
    if (picture)
        frame->DrawFrameAt(picture, x, y, &GetNormalBlitType());
}

const CAlphaSkinBorder* AsAlphaBorder(const CSkinBorder* border)
{
    return border->IsKindOf(CAlphaSkinBorder::GetStaticDescriptor()) ? static_cast<const CAlphaSkinBorder*>(border)
                                                                     : nullptr;
}

const CClassicSkinBorder* AsClassicBorder(const CSkinBorder* border)
{
    return border->IsKindOf(CClassicSkinBorder::GetStaticDescriptor())
               ? static_cast<const CClassicSkinBorder*>(border)
               : nullptr;
}

void DrawMaskedBackground(CFrameInterface* frame, const CIntRect& rect, const CAlphaSkinBorder& border,
                          CFrame& texture)
{
    struct CCorner
    {
        CFrame* m_pMask;
        int32_t m_X;
        int32_t m_Y;
    };
    const CCorner corners[] = {
        {CSkinBorder::GetPicture(border.m_TopLeftAlpha), rect.left, rect.top},
        {CSkinBorder::GetPicture(border.m_TopRightAlpha), rect.right, rect.top},
        {CSkinBorder::GetPicture(border.m_BottomLeftAlpha), rect.left, rect.bottom},
        {CSkinBorder::GetPicture(border.m_BottomRightAlpha), rect.right, rect.bottom},
    };
    for (const CCorner& corner : corners) {
        if (!corner.m_pMask)
            continue;
        RetextureMask(*corner.m_pMask, texture, corner.m_X, corner.m_Y);
        DrawPictureAt(frame, corner.m_pMask, corner.m_X, corner.m_Y);
    }
    CFrame* topLeft = corners[0].m_pMask;
    CFrame* topRight = corners[1].m_pMask;
    CFrame* bottomLeft = corners[2].m_pMask;
    CFrame* bottomRight = corners[3].m_pMask;
    int32_t top = rect.top;
    if (topLeft)
        top = std::max(top, rect.top + BoundsOf(topLeft).bottom);
    if (topRight)
        top = std::max(top, rect.top + BoundsOf(topRight).bottom);
    int32_t bottom = rect.bottom;
    if (bottomLeft)
        bottom = std::min(bottom, rect.bottom + BoundsOf(bottomLeft).top);
    if (bottomRight)
        bottom = std::min(bottom, rect.bottom + BoundsOf(bottomRight).top);

    const CColor& color = border.m_BackgroundColor;
    CoverRect(frame, {rect.left - border.m_LeftSideOffset, top, rect.right + border.m_RightSideOffset, bottom},
              &texture, color);
    CoverRect(frame,
              {topLeft ? rect.left + BoundsOf(topLeft).right : rect.left, rect.top - border.m_TopSideOffset,
               topRight ? rect.right + BoundsOf(topRight).left : rect.right, top},
              &texture, color);
    CoverRect(frame,
              {bottomLeft ? rect.left + BoundsOf(bottomLeft).right : rect.left, bottom,
               bottomRight ? rect.right + BoundsOf(bottomRight).left : rect.right,
               rect.bottom + border.m_BottomSideOffset},
              &texture, color);
}

void DrawClassicRings(CFrameInterface* frame, const CIntRect& r, const CClassicSkinBorder& border)
{
    const int32_t l = r.left, t = r.top, w = r.right, h = r.bottom;
    const struct
    {
        CIntRect m_Rect;
        const CColor& m_Color;
    } lines[] = {
        {{l, t, w, t + 1}, border.m_TopOuterColor},
        {{l, t, l + 1, h}, border.m_TopOuterColor},
        {{w - 1, t + 1, w, h - 1}, border.m_BottomOuterColor},
        {{l + 1, h - 1, w, h}, border.m_BottomOuterColor},
        {{l + 1, t + 1, w - 1, t + 2}, border.m_TopInnerColor},
        {{l + 1, t + 1, l + 2, h - 1}, border.m_TopInnerColor},
        {{w - 2, t + 2, w - 1, h - 2}, border.m_BottomInnerColor},
        {{l + 2, h - 2, w - 1, h - 1}, border.m_BottomInnerColor},
    };
    for (const auto& line : lines)
        if (!line.m_Rect.IsEmpty())
            frame->FillRect(line.m_Rect, line.m_Color);
}

void DrawAlphaFrame(CFrameInterface* frame, const CIntRect& r, const CAlphaSkinBorder& border, bool specialCorner)
{
    CFrame* topLeft = CSkinBorder::GetPicture(border.m_TopLeftHighlight);
    if (!topLeft)
        return;
    CFrame* topRight = CSkinBorder::GetPicture(border.m_TopRightHighlight);
    if (specialCorner)
        if (CFrame* special = CSkinBorder::GetPicture(border.m_SpecialTopRightHighlight))
            topRight = special;
    CFrame* bottomLeft = CSkinBorder::GetPicture(border.m_BottomLeftHighlight);
    CFrame* bottomRight = CSkinBorder::GetPicture(border.m_BottomRightHighlight);
    CFrame* topEdge = CSkinBorder::GetPicture(border.m_TopCenterHighlight);
    CFrame* bottomEdge = CSkinBorder::GetPicture(border.m_BottomCenterHighlight);
    CFrame* leftEdge = CSkinBorder::GetPicture(border.m_CenterLeftHighlight);
    CFrame* rightEdge = CSkinBorder::GetPicture(border.m_CenterRightHighlight);

    const bool overlap = border.m_OverlapCorners != 0;
    const int32_t a = border.m_TopOverlapAmount;
    const CIntRect tl = BoundsOf(topLeft), tr = BoundsOf(topRight), bl = BoundsOf(bottomLeft),
                   br = BoundsOf(bottomRight);
    const CIntRect te = BoundsOf(topEdge), be = BoundsOf(bottomEdge), le = BoundsOf(leftEdge),
                   re = BoundsOf(rightEdge);
    // Without overlap an edge starts one pixel inside the corner before it. The overlap
    // amount is the skin's own number, so the top edge's ends are summed in 64 bits.
    TileRect(frame,
             {SaturateToInt32(int64_t(r.left) + (overlap ? 0 : tl.right - 1) - a), r.top + te.top,
              SaturateToInt32(int64_t(r.right) + (overlap ? 0 : tr.left) + a), r.top + te.bottom},
             topEdge);
    TileRect(frame,
             {r.left + (overlap ? 0 : bl.right - 1), r.bottom + be.top, r.right + (overlap ? 0 : br.left),
              r.bottom + be.bottom},
             bottomEdge);
    TileRect(frame,
             {r.left + le.left, r.top + (overlap ? 0 : tl.bottom - 1), r.left + le.right,
              r.bottom + (overlap ? 0 : bl.top)},
             leftEdge);
    TileRect(frame,
             {r.right + re.left - 1, r.top + (overlap ? 0 : tr.bottom - 1), r.right + re.right,
              r.bottom + (overlap ? 0 : br.top)},
             rightEdge);

    DrawPictureAt(frame, topLeft, r.left, r.top);
    DrawPictureAt(frame, topRight, r.right, r.top);
    DrawPictureAt(frame, bottomLeft, r.left, r.bottom);
    DrawPictureAt(frame, bottomRight, r.right, r.bottom);

    const int32_t middleX = r.left + r.GetWidth() / 2;
    const int32_t middleY = r.top + r.GetHeight() / 2;
    DrawPictureAt(frame, CSkinBorder::GetPicture(border.m_TopCenterDecal), middleX, r.top);
    DrawPictureAt(frame, CSkinBorder::GetPicture(border.m_BottomCenterDecal), middleX, r.bottom);
    DrawPictureAt(frame, CSkinBorder::GetPicture(border.m_LeftCenterDecal), r.left, middleY);
    DrawPictureAt(frame, CSkinBorder::GetPicture(border.m_RightCenterDecal), r.right, middleY);
}

// What either part of a bordered background depends on besides the proxy: the border
// with its pictures, the rectangle and the parent's area that the clip widens to (not
// which window draws it: a window made again at the same place draws the same).
void AddBorderToKey(CDrawKey& key, const CJWindow* window, const CIntRect& rect, const CSkinBorder* border)
{
    key << border << rect << GetWindowLibrariesSetCount() << (window != nullptr);
    if (window)
        window->AddParentAreaToKey(key);
}

} // namespace

void CJWindowAlphaTheme::DrawBorderedBackground(CJWindow* window, CFrameInterface* frame, const CIntRect& rect,
                                                const CSkinBorder* border, bool drawBackground, bool specialCorner)
{
    // Both parts come out the same while the border, the size and the place do, so the
    // window keeps them (drawn over what DrawOverBackground adds, if anything).
    if (drawBackground) {
        {
            CRetainedDraw retained(frame, window ? window->GetRetainedDrawing(CJWindow::kRetainedBackground) : nullptr);
            AddBorderToKey(retained.Key(), window, rect, border);
            if (!retained.Replay())
                DrawBorderBackground(window, frame, rect, border);
        }
        if (window)
            window->DrawOverBackground(frame);
    }
    CRetainedDraw retained(frame, window ? window->GetRetainedDrawing(CJWindow::kRetainedBorder) : nullptr);
    AddBorderToKey(retained.Key(), window, rect, border);
    retained.Key() << specialCorner;
    if (!retained.Replay())
        DrawBorderFrame(window, frame, rect, border, specialCorner);
}

void CJWindowAlphaTheme::DrawBorderBackground(CJWindow* window, CFrameInterface* frame, const CIntRect& rect,
                                              const CSkinBorder* border)
{
    if (!frame || !border)
        return;
    CFrame* texture = border->GetBackgroundTexture();
    if (const CClassicSkinBorder* classic = AsClassicBorder(border)) {
        const int32_t margin = classic->m_TextureMargin;
        CoverRect(frame, {rect.left + margin, rect.top + margin, rect.right - margin, rect.bottom - margin}, texture,
                  border->m_BackgroundColor);
        return;
    }
    CWidenedClip clip(frame);
    clip.ToParentArea(window);
    const CAlphaSkinBorder* alpha = AsAlphaBorder(border);
    const bool masked = alpha && (alpha->m_TopLeftAlpha > 0 || alpha->m_TopRightAlpha > 0 ||
                                  alpha->m_BottomLeftAlpha > 0 || alpha->m_BottomRightAlpha > 0);
    if (!texture || !masked)
        CoverRect(frame, rect, texture, border->m_BackgroundColor);
    else
        DrawMaskedBackground(frame, rect, *alpha, *texture);
}

void CJWindowAlphaTheme::DrawBorderFrame(CJWindow* window, CFrameInterface* frame, const CIntRect& rect,
                                         const CSkinBorder* border, bool specialCorner)
{
    if (!frame || !border)
        return;
    if (const CClassicSkinBorder* classic = AsClassicBorder(border)) {
        DrawClassicRings(frame, rect, *classic);
        return;
    }
    const CAlphaSkinBorder* alpha = AsAlphaBorder(border);
    if (!alpha)
        return;
    CWidenedClip clip(frame);
    clip.ToParentArea(window);
    DrawAlphaFrame(frame, rect, *alpha, specialCorner);
}
