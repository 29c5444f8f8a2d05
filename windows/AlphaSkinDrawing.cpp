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
void TileRect(CFrameInterface* frame, const CIntRect& rect, const CScaledPicture& picture)
{
    if (!picture.IsSet() || rect.IsEmpty())
        return;
    CFrame* drawn = picture.GetDrawn();
    if (!drawn)
        return;
    CIntRect source = rect;
    CIntRect destination = rect;
    frame->Draw(drawn, source, destination, &GetFrameTilingBlitType());
}

// The mask takes the texture's pixels under it when its hot spot lies at (x, y), so it
// continues the tiled background, and is drawn there. The mask keeps them: it is the
// library's frame (or the cache's copy of it), and nothing marks it modified, so it is
// never saved.
void DrawRetexturedMask(CFrameInterface* frame, const CScaledPicture& picture, CFrame& texture, int32_t x, int32_t y)
{
    CFrame* mask = picture.GetDrawn();
    if (!mask)
        return;
    const CIntRect& bounds = picture.GetBounds();
    CIntRect source{x + bounds.left, y + bounds.top, x + bounds.right, y + bounds.bottom};
    source.Offset(-texture.GetOriginX(), -texture.GetOriginY());
    mask->BlitClipped(&texture, source, CIntRect{0, 0, mask->GetWidth(), mask->GetHeight()}, &GetTiledFillBlitType());
    frame->DrawFrameAt(mask, x + bounds.left - mask->GetOriginX(), y + bounds.top - mask->GetOriginY(),
                       &GetNormalBlitType());
}

void DrawPictureAt(CFrameInterface* frame, const CScaledPicture& picture, int32_t x, int32_t y)
{
    picture.DrawAt(frame, x, y, &GetNormalBlitType());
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
        CScaledPicture m_Mask;
        int32_t m_X;
        int32_t m_Y;
    };
    const CCorner corners[] = {
        {border.GetScaledPicture(border.m_TopLeftAlpha), rect.left, rect.top},
        {border.GetScaledPicture(border.m_TopRightAlpha), rect.right, rect.top},
        {border.GetScaledPicture(border.m_BottomLeftAlpha), rect.left, rect.bottom},
        {border.GetScaledPicture(border.m_BottomRightAlpha), rect.right, rect.bottom},
    };
    for (const CCorner& corner : corners)
        if (corner.m_Mask.IsSet())
            DrawRetexturedMask(frame, corner.m_Mask, texture, corner.m_X, corner.m_Y);
    const CScaledPicture& topLeft = corners[0].m_Mask;
    const CScaledPicture& topRight = corners[1].m_Mask;
    const CScaledPicture& bottomLeft = corners[2].m_Mask;
    const CScaledPicture& bottomRight = corners[3].m_Mask;
    int32_t top = rect.top;
    if (topLeft.IsSet())
        top = std::max(top, rect.top + topLeft.GetBounds().bottom);
    if (topRight.IsSet())
        top = std::max(top, rect.top + topRight.GetBounds().bottom);
    int32_t bottom = rect.bottom;
    if (bottomLeft.IsSet())
        bottom = std::min(bottom, rect.bottom + bottomLeft.GetBounds().top);
    if (bottomRight.IsSet())
        bottom = std::min(bottom, rect.bottom + bottomRight.GetBounds().top);

    const CColor& color = border.m_BackgroundColor;
    const int32_t leftReach = border.Scaled(border.m_LeftSideOffset);
    const int32_t topReach = border.Scaled(border.m_TopSideOffset);
    const int32_t rightReach = border.Scaled(border.m_RightSideOffset);
    const int32_t bottomReach = border.Scaled(border.m_BottomSideOffset);
    CoverRect(frame, {rect.left - leftReach, top, rect.right + rightReach, bottom}, &texture, color);
    CoverRect(frame,
              {topLeft.IsSet() ? rect.left + topLeft.GetBounds().right : rect.left, rect.top - topReach,
               topRight.IsSet() ? rect.right + topRight.GetBounds().left : rect.right, top},
              &texture, color);
    CoverRect(frame,
              {bottomLeft.IsSet() ? rect.left + bottomLeft.GetBounds().right : rect.left, bottom,
               bottomRight.IsSet() ? rect.right + bottomRight.GetBounds().left : rect.right, rect.bottom + bottomReach},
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
    const CScaledPicture topLeft = border.GetScaledPicture(border.m_TopLeftHighlight);
    if (!topLeft.IsSet())
        return;
    CScaledPicture topRight = border.GetScaledPicture(border.m_TopRightHighlight);
    if (specialCorner) {
        const CScaledPicture special = border.GetScaledPicture(border.m_SpecialTopRightHighlight);
        if (special.IsSet())
            topRight = special;
    }
    const CScaledPicture bottomLeft = border.GetScaledPicture(border.m_BottomLeftHighlight);
    const CScaledPicture bottomRight = border.GetScaledPicture(border.m_BottomRightHighlight);
    const CScaledPicture topEdge = border.GetScaledPicture(border.m_TopCenterHighlight);
    const CScaledPicture bottomEdge = border.GetScaledPicture(border.m_BottomCenterHighlight);
    const CScaledPicture leftEdge = border.GetScaledPicture(border.m_CenterLeftHighlight);
    const CScaledPicture rightEdge = border.GetScaledPicture(border.m_CenterRightHighlight);

    const bool overlap = border.m_OverlapCorners != 0;
    const int32_t a = border.Scaled(border.m_TopOverlapAmount);
    const CIntRect &tl = topLeft.GetBounds(), &tr = topRight.GetBounds(), &bl = bottomLeft.GetBounds(),
                   &br = bottomRight.GetBounds();
    const CIntRect &te = topEdge.GetBounds(), &be = bottomEdge.GetBounds(), &le = leftEdge.GetBounds(),
                   &re = rightEdge.GetBounds();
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
    DrawPictureAt(frame, border.GetScaledPicture(border.m_TopCenterDecal), middleX, r.top);
    DrawPictureAt(frame, border.GetScaledPicture(border.m_BottomCenterDecal), middleX, r.bottom);
    DrawPictureAt(frame, border.GetScaledPicture(border.m_LeftCenterDecal), r.left, middleY);
    DrawPictureAt(frame, border.GetScaledPicture(border.m_RightCenterDecal), r.right, middleY);
}

// What either part of a bordered background depends on besides the proxy: the border
// with its pictures, the rectangle and the parent's area that the clip widens to (not
// which window draws it: a window made again at the same place draws the same).
void AddBorderToKey(CDrawKey& key, const CJWindow* window, const CIntRect& rect, const CSkinBorder* border)
{
    // A skin whose options name no border draws neither part.
    key << border;
    if (border)
        key << border->GetScale();
    key << rect << GetWindowLibrariesSetCount() << (window != nullptr);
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
        const int32_t margin = classic->Scaled(classic->m_TextureMargin);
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
