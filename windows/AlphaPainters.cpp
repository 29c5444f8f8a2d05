/*
 * Draws buttons and framed windows in the textured look and gives static texts their font. The
 * button and frame painters keep the theme and read its options at each draw, first handing the
 * border to CJWindowAlphaTheme::DrawBorderedBackground. What goes on top is recorded through
 * CRetainedDraw: the key is filled first, and a successful Replay ends the drawing there. The
 * frame painter also messages its close button, whose own painter may then drop its border. The
 * normal blit type is shared, so an opacity set on it has to be put back before Draw returns.
 */
#include "windows/AlphaPainters.h"

#include "blit/NormalBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "runtime/messages/Message.h"
#include "windows/AlphaSkinTheme.h"
#include "windows/Button.h"
#include "windows/FramedWindow.h"
#include "windows/StaticText.h"
#include "windows/WidenedClip.h"

namespace {

// A wrap width no caption reaches: the widest line of the caption's own lines.
constexpr uint32_t kNoWrap = 9999999;
// Draw and Measure have to use the same spacing, or a caption of several lines would no longer fit
// the height measured for it.
constexpr int32_t kCaptionLineSpacing = 2;
// A heading stands at the skin's offset plus this, and may reach this far above its
// window (both at the menu's scale, as the heading font is).
constexpr int32_t kHeadingOffsetBase = 5;
constexpr int32_t kHeadingReachAbove = 100;

// A null picture draws nothing, so callers can pass optional pictures unchecked.
void DrawPicture(CFrameInterface* frame, CFrame* picture, int32_t x, int32_t y)
{
    if (picture)
        frame->DrawFrameAt(picture, x, y, &GetNormalBlitType());
}

} // namespace

// CAlphaButtonPainter

CAlphaButtonPainter::CAlphaButtonPainter(CJButton* button, CJWindowAlphaTheme* theme)
    : CButtonPainter(button), m_pTheme(theme)
{
    button->SetPermanentOutline(false);
    button->SetBevelUnits(theme->GetOptions().m_SpaceAroundText);
}

// Nothing sets the flag back, and the frame painter sends this message at each draw, so handling
// it again must change nothing further.
bool CAlphaButtonPainter::OnMessage(CMessage& message)
{
    if (!message.IsOfType(GetRemoveButtonBorderMessageType()))
        return false;
    m_BorderRemoved = true;
    m_pButton->SetTransparent(true);
    return true;
}

void CAlphaButtonPainter::Draw(CFrameInterface* frame)
{
    CJButton& button = *m_pButton;
    const CAlphaSkinData& options = m_pTheme->GetOptions();
    const bool pressedLook = button.HasPressedLook();
    const int32_t bevel = button.GetBevelThickness();

    // A button with its own border picture gets no border from the skin. Otherwise pressed wins
    // over hover, and a look the skin has no border for falls back to the normal one.
    if (!m_BorderRemoved && !button.GetBorderPicture()) {
        const CSkinBorder* border = options.m_pButtonBorder.Get();
        if (pressedLook) {
            if (options.m_pPressedButtonBorder)
                border = options.m_pPressedButtonBorder.Get();
        } else if (button.IsPointerInside() && button.IsEnabledWithParent() && !button.IsDimmed()) {
            if (options.m_pHoverButtonBorder)
                border = options.m_pHoverButtonBorder.Get();
        }
        CJWindowAlphaTheme::DrawBorderedBackground(&button, frame, {0, 0, button.GetWidth(), button.GetHeight()},
                                                   border, !button.IsTransparent(), false);
    }

    // Pictures and caption over the border, as the button's state and look have them.
    CRetainedDraw retained(frame, button.GetRetainedDrawing(CJWindow::kRetainedContent));
    // Whatever the code below reads must be in the key, or a change in it would replay an outdated
    // drawing. The border isn't part of this, as the theme retains it separately.
    button.AddStateToKey(retained.Key());
    retained.Key() << m_BorderRemoved << options.m_ApplyButtonTextOffsetWhenPressed;
    if (retained.Replay())
        return;
    CFrame* picture = button.GetPicture();
    CFrame* pressedPicture = button.GetPressedPicture();
    if (picture || pressedPicture) {
        CNormalBlitType& normal = GetNormalBlitType();
        if (!button.IsEnabledWithParent() || button.IsDimmed()) {
            DrawPicture(frame, button.GetDisabledPicture(), bevel, bevel);
            // Set after the disabled picture is drawn, so that one keeps full opacity and only the
            // pictures over it are faded.
            normal.SetOpacity(0.4f);
        }
        if (pressedPicture && pressedLook)
            DrawPicture(frame, pressedPicture, bevel, bevel);
        // The pressed picture replaces the normal one. Without it, the normal picture stays and
        // moves one pixel right and down while pressed.
        if (picture && (!pressedPicture || !pressedLook)) {
            const int32_t p = pressedLook ? 1 : 0;
            if (button.IsPictureCentred()) {
                CIntRect bounds;
                picture->GetBounds(bounds);
                // Bounds are relative to the hot spot, so their middle is subtracted. With a width
                // of 80 and bounds from -8 to 24, x is 40 - 8 = 32 and the picture covers 24 to
                // 56, centred on 40.
                DrawPicture(frame, picture, button.GetWidth() / 2 + p - (bounds.left + bounds.right) / 2,
                            button.GetHeight() / 2 + p - (bounds.top + bounds.bottom) / 2);
            } else {
                DrawPicture(frame, picture, bevel + p, bevel + p);
            }
        }
        normal.SetOpacity(1.0f);
    }

    if (!picture || button.IsCaptionWithPicture()) {
        const int32_t g = pressedLook && options.m_ApplyButtonTextOffsetWhenPressed ? 1 : 0;
        CFont* font = button.GetFont();
        const int32_t captionHeight = font ? font->GetLinesHeight(button.GetCaptionString(), kCaptionLineSpacing) : 0;
        // Signed: a caption taller than the button starts above it.
        const int32_t y = g + (button.GetContentHeight() - captionHeight) / 2;
        DrawAlignedCaption(frame, g, y);
    }

    if (button.GetBorderPicture() && button.IsPointerInside())
        DrawPicture(frame, button.GetBorderPicture(), bevel, bevel);
}

void CAlphaButtonPainter::Measure()
{
    CJButton& button = *m_pButton;
    CFont* font = button.GetFont();
    // Without a font there is nothing to measure, and the button keeps its size.
    if (!font)
        return;
    const CStr& caption = button.GetCaptionString();
    const int32_t bevel = button.GetBevelThickness();
    const uint32_t widest = font->GetLayoutWidth(caption, kNoWrap, kCaptionLineSpacing, 0, 0, 0, 0, 0, 0);
    // A widest line of 60 with a bevel of 4 gives a width of 60 + 8 + 2 = 70.
    button.SetSize(int32_t(widest) + 2 * bevel + 2, font->GetLinesHeight(caption, kCaptionLineSpacing) + 2 * bevel + 2);
}

// CAlphaTextPainter

CAlphaTextPainter::CAlphaTextPainter(CJStaticText* text, CJWindowAlphaTheme* theme) : CTextPainter(text)
{
    text->SetFontNoLayout(theme->GetOptions().GetStaticTextFont());
}

// CAlphaFramePainter

CAlphaFramePainter::CAlphaFramePainter(CJFramedWindow* window, CJWindowAlphaTheme* theme)
    : CFramePainter(window), m_pTheme(theme)
{
}

void CAlphaFramePainter::Draw(CFrameInterface* frame)
{
    CJFramedWindow& window = *m_pWindow;
    const CAlphaSkinData& options = m_pTheme->GetOptions();
    CJButton* closeButton = window.GetCloseButton();
    if (closeButton) {
        CMessage removeBorder(GetRemoveButtonBorderMessageType());
        // Sent at each draw, so a close button added or replaced later loses its border too.
        closeButton->OnMessage(removeBorder);
    }
    CJWindowAlphaTheme::DrawBorderedBackground(&window, frame, {0, 0, window.GetWidth(), window.GetHeight()},
                                               options.m_pWindowBorder.Get(), !window.IsTransparent(),
                                               closeButton != nullptr);
    if (window.GetCaptionString().IsEmpty())
        return;
    CFont* font = options.GetHeadingFont();
    if (!font)
        return;
    CRetainedDraw retained(frame, window.GetRetainedDrawing(CJWindow::kRetainedContent));
    AddFontToKey(retained.Key(), font);
    // The heading is centred on the width and placed from the top, so the height isn't needed in
    // the key.
    retained.Key() << window.GetCaptionString() << window.GetWidth() << options.m_HeadingOffset
                   << options.GetScale();
    if (retained.Replay())
        return;
    CWidenedClip clip(frame);
    // At a scale of one, a heading offset of -25 puts the line at y = -20, which the window's own
    // clip would cut off.
    clip.ExtendUpward(options.Scaled(kHeadingReachAbove));
    font->DrawLine(frame, window.GetWidth() / 2, options.Scaled(options.m_HeadingOffset + kHeadingOffsetBase),
                   window.GetCaptionString(), 1);
}

CFont* CAlphaFramePainter::GetTitleFont() { return m_pTheme->GetOptions().GetHeadingFont(); }
