/*
 * Paints the plain look of buttons and framed windows. Both Draw methods first build a key from
 * everything the picture depends on and stop if a kept drawing can be replayed; otherwise they
 * paint from back to front: background texture, pictures or title tile, caption and edges. Measure
 * gives a button its size from the same font and bevel thickness that drawing uses. Blit types are
 * shared objects, so an opacity set on one must be put back.
 */
#include "windows/ClassicPainters.h"

#include "blit/NormalBlitType.h"
#include "blit/TiledFillBlitType.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "windows/Bevel.h"
#include "windows/Button.h"
#include "windows/FramedWindow.h"

namespace {

void DrawPicture(CFrameInterface* frame, CFrame* picture, int32_t x, int32_t y)
{
    if (picture)
        frame->DrawFrameAt(picture, x, y, &GetNormalBlitType());
}

// The texture over the destination, its pattern starting at the source's left and top.
void Tile(CFrameInterface* frame, CFrame* texture, const CIntRect& destination, const CIntRect& source)
{
    if (!texture || destination.IsEmpty())
        return;
    CIntRect from = source;
    CIntRect to = destination;
    frame->Draw(texture, from, to, &GetTiledFillBlitType());
}

// One row darkened or lightened: on an 8-bit display through the bevel's remap table,
// else filled with the bevel colour.
void ShadeRow(CFrameInterface* frame, const CIntRect& row, EBevelColor look)
{
    // At 8 bits the row's existing pixels are remapped; if there is no table, the row is left as
    // it was.
    if (GetDisplayDepth() == 8) {
        if (const CColorTable* table = GetBevelRemapTable(look))
            frame->ApplyColorTable(row, *table);
        return;
    }
    frame->FillRect(row, GetBevelColor(look));
}

} // namespace

// CClassicButtonPainter

void CClassicButtonPainter::Draw(CFrameInterface* frame)
{
    CJButton& button = *m_pButton;
    CRetainedDraw retained(frame, button.GetRetainedDrawing(CJWindow::kRetainedContent));
    button.AddStateToKey(retained.Key());
    retained.Key() << GetDisplayDepth();
    if (retained.Replay())
        return;
    const bool pressedLook = button.HasPressedLook();
    // The pressed look moves the texture, the ordinary picture and the caption one pixel right and
    // down; the edges stay in place.
    const int32_t p = pressedLook ? 1 : 0;
    const int32_t w = button.GetContentWidth();
    const int32_t h = button.GetContentHeight();
    const int32_t bevel = button.GetBevelThickness();
    CFrame* picture = button.GetPicture();
    CFrame* pressedPicture = button.GetPressedPicture();

    // A picture without a bevel around it is drawn with no texture behind it.
    if ((!picture || bevel != 0) && !button.IsTransparent()) {
        // The texture runs on from the parent's, one pixel further while pressed.
        const CIntRect& rect = button.GetRect();
        // A pressed button of 50 by 16 at 10, 20 fills from 1, 1 to 50, 16 with texture from 10,
        // 20 to 59, 35, so the pixel otherwise shown at 0, 0 appears at 1, 1.
        Tile(frame, button.GetBackgroundTexture(), {p, p, w, h}, {rect.left, rect.top, rect.left + w - p, rect.top + h - p});
    }

    CNormalBlitType& normal = GetNormalBlitType();
    if (!button.IsEnabledWithParent()) {
        DrawPicture(frame, button.GetDisabledPicture(), bevel, bevel);
        // Set only after the disabled picture, which is thus drawn at full strength, while the
        // pictures below are faded.
        normal.SetOpacity(0.4f);
    }
    if (!pressedPicture) {
        if (button.IsPictureCentred())
            DrawPicture(frame, picture, p + w / 2, p + h / 2);
        else
            DrawPicture(frame, picture, p + bevel, p + bevel);
    } else if (pressedLook) {
        DrawPicture(frame, pressedPicture, bevel, bevel);
    }
    // The blit type is shared, so without this reset later drawing through it, starting with the
    // border picture, would stay faded.
    normal.SetOpacity(1.0f);

    if (!picture || button.IsCaptionWithPicture()) {
        CFont* font = button.GetFont();
        // Centres one line of text: a height of 24 and a line of 14 give 5, or 6 while pressed.
        const int32_t y = p + (h - (font ? font->GetLineHeight() : 0)) / 2;
        DrawAlignedCaption(frame, p, y);
    }

    // A button with a pressed picture gets neither a border picture nor a bevel, whatever its
    // state.
    if (pressedPicture)
        return;
    if (CFrame* border = button.GetBorderPicture())
        DrawPicture(frame, border, bevel, bevel);
    else
        DrawBevel(button.GetFont(), frame, {0, 0, w, h}, button.GetHighlightColor(), button.GetFocusColor(),
                  pressedLook ? kBevelSunken : kBevelRaised, kBevelAllSides, false);
}

void CClassicButtonPainter::Measure()
{
    CJButton& button = *m_pButton;
    CFont* font = button.GetFont();
    if (!font)
        return;
    const CStr& caption = button.GetCaptionString();
    const int32_t bevel = button.GetBevelThickness();
    const uint32_t width = caption.IsEmpty() ? font->GetTextWidthNarrow("XXX") : font->GetTextWidth(caption);
    button.SetSize(int32_t(width) + 2 * bevel + 2, font->GetLineHeight() + 2 * bevel + 2);
}

// CClassicFramePainter

void CClassicFramePainter::Draw(CFrameInterface* frame)
{
    CJFramedWindow& window = *m_pWindow;
    CRetainedDraw retained(frame, window.GetRetainedDrawing(CJWindow::kRetainedBackground));
    window.AddLookToKey(retained.Key());
    // The title tiles are not part of the window's own look, so they are added here; otherwise a
    // changed tile would leave the old title bar on screen.
    AddPictureToKey(retained.Key(), GetActiveWindowTitleTile());
    AddPictureToKey(retained.Key(), GetInactiveWindowTitleTile());
    // ShadeRow chooses its method by display depth, so a drawing kept at one depth must not be
    // replayed at another.
    retained.Key() << GetDisplayDepth();
    if (retained.Replay())
        return;
    const int32_t w = window.GetContentWidth();
    const int32_t h = window.GetContentHeight();
    if (!window.IsTransparent())
        Tile(frame, window.GetBackgroundTexture(), {0, 0, w, h}, {0, 0, w, h});
    DrawBevel(window.GetFont(), frame, {0, 0, w, h}, window.GetHighlightColor(), window.GetFocusColor(), kBevelRaised,
              kBevelAllSides, false);
    if (window.GetCaptionString().IsEmpty())
        return;
    CFont* font = window.GetFont();
    const int32_t ascent = font ? font->GetAscent() : 0;
    // Whole-number division: an ascent of 12 gives a unit of 2, a title bottom of 20, a caption at
    // 5 and edge rows at 21 and 22. Without a font the unit and the bottom are both 0.
    const int32_t unit = ascent / 5;
    const int32_t titleBottom = ascent + 4 * unit;
    // The active tile decides for both states whether a title is tiled; an inactive window whose
    // own tile is null gets none, because Tile skips it.
    if (GetActiveWindowTitleTile() && !window.IsTransparent()) {
        const CIntRect title{3, 3, w - 3, titleBottom};
        CFrame* tile = window.IsActive() ? GetActiveWindowTitleTile() : GetInactiveWindowTitleTile();
        Tile(frame, tile, title, {0, 0, title.GetWidth(), title.GetHeight()});
    }
    window.DrawCaption(frame, window.GetWidth() / 2, 2 * unit + 1, 1);
    // A dark row directly above a light one makes the line under the title look engraved.
    ShadeRow(frame, {1, titleBottom + 1, w, titleBottom + 2}, kBevelDark);
    ShadeRow(frame, {1, titleBottom + 2, w, titleBottom + 3}, kBevelLight);
}
