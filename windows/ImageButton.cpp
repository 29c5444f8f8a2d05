/*
 * Keeps up to four pictures for a button and paints the one that fits its state. Storing a picture
 * refits the button's size at once. Draw first works out the state from the enabled, pointer,
 * pressed and checked flags, then picks that state's picture or the default one, and hands over to
 * the base button when neither is set.
 */
#include "windows/ImageButton.h"

#include "blit/NormalBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/RetainedDrawing.h"

CJImageButton::CJImageButton(CJWindow* parent, const char* caption, CJButton* partner)
    : CJButton(parent, caption, partner)
{
    for (CFrame*& image : m_pImages)
        image = nullptr;
    SetSize(0, 0);
    m_ImageState = kImageDefault;
}

CJImageButton::~CJImageButton() = default;

CFrame* CJImageButton::GetImage(int32_t state) const
{
    return state >= 0 && state < kImageStateCount ? m_pImages[state] : nullptr;
}

void CJImageButton::SetImage(int32_t state, CFrame* frame)
{
    m_pImages[state] = frame;
    FitToImages();
}

void CJImageButton::FitToImages()
{
    // Starting from the current size means a small picture cannot shrink the button: 20 by 10 with
    // a 16 by 24 picture becomes 20 by 24.
    int32_t width = GetWidth();
    int32_t height = GetHeight();
    for (const CFrame* image : m_pImages) {
        if (!image)
            continue;
        if (image->GetWidth() > width)
            width = image->GetWidth();
        if (image->GetHeight() > height)
            height = image->GetHeight();
    }
    m_ImageState = kImageDefault;
    SetSize(width, height);
}

void CJImageButton::UpdateImageState()
{
    // Disabled wins over everything, and the show-pressed-once request is used up by the first
    // update that meets it. A button held down with the pointer outside shows the default picture
    // unless it is checked.
    int32_t state;
    if (!IsEnabledWithParent()) {
        ClearShowPressedOnce();
        state = kImageDisabled;
    } else if (IsShowPressedOnce()) {
        ClearShowPressedOnce();
        state = kImagePressed;
    } else if (IsPointerInside()) {
        state = IsPressed() || IsChecked() ? kImagePressed : kImageHover;
    } else {
        state = IsChecked() ? kImagePressed : kImageDefault;
    }
    if (state != m_ImageState)
        SetImageState(state);
}

void CJImageButton::DrawImage(CFrameInterface* target, CFrame* picture, int32_t x, int32_t y)
{
    target->DrawFrameAt(picture, x, y, &GetNormalBlitType());
}

void CJImageButton::Draw(CFrameInterface* frame)
{
    UpdateImageState();
    CFrame* picture = GetImage(m_ImageState);
    if (!picture)
        picture = m_pImages[kImageDefault];
    if (!picture) {
        CJButton::Draw(frame);
        return;
    }
    // A negative difference rounds down: a picture 13 wide in a button 10 wide starts at -2.
    const int32_t x = FloorHalf(GetWidth() - picture->GetWidth());
    const int32_t y = FloorHalf(GetHeight() - picture->GetHeight());
    {
        // The picture lands the same way while it, its place and the window's look stay.
        CRetainedDraw retained(frame, GetRetainedDrawing(kRetainedContent));
        AddLookToKey(retained.Key());
        AddPictureToKey(retained.Key(), picture);
        retained.Key() << x << y;
        if (!retained.Replay())
            DrawImage(frame, picture, x, y);
    }
    CJWindow::Draw(frame);
}
