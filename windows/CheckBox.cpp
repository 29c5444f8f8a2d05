/*
 * Draws and runs a two-state button made of a small square box and a caption. Size starts from the
 * font: the box side comes from its ascent, and the whole width from the caption plus that box, so
 * it is measured again when the caption changes. Activation works out the new state, plays the
 * sound, writes the linked flag, sets the check and then reports the click. Drawing is kept and
 * replayed while its key matches.
 */
#include "windows/CheckBox.h"

#include "graphics/frames/FrameInterface.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "windows/Bevel.h"
#include "windows/ChildWalk.h"
#include "windows/DimmedLook.h"
#include "windows/Sounds.h"

#include <optional>

CJCheckBox::CJCheckBox(CJWindow* parent, const char* caption, CJButton* partner) : CJButton(parent, caption, partner)
{
    m_pLinkedFlag = nullptr;
    SetPermanentOutline(false);
    m_BoxOnRight = false;
    // An ascent of 11 gives a box 13 pixels square, and no font gives 2. It must be set before
    // UpdateSize, which adds it to the width.
    m_BoxSize = (m_pFont ? m_pFont->GetAscent() : 0) + 2;
    UpdateSize();
    m_BoxBevelStyle = 0;
}

CJCheckBox::~CJCheckBox() = default;

int32_t CJCheckBox::CaptionWidth() const
{
    if (!m_pFont)
        return 0;
    return int32_t(m_Caption.IsEmpty() ? m_pFont->GetTextWidthNarrow("XXX") : m_pFont->GetTextWidth(m_Caption));
}

void CJCheckBox::UpdateSize()
{
    const int32_t lineHeight = m_pFont ? m_pFont->GetLineHeight() + 2 : 0;
    SetSize(CaptionWidth() + m_BoxSize + 1, m_BoxSize > lineHeight ? m_BoxSize : lineHeight);
}

void CJCheckBox::SetCaption(const char* text)
{
    CJButton::SetCaption(text);
    UpdateSize();
}

void CJCheckBox::Activate()
{
    // Outside a group GetNextInGroup is null, so a lone checked box goes on and is cleared.
    if (IsChecked() && GetNextInGroup())
        return;
    const int32_t state = IsChecked() ? 0 : 1;
    CWindowDispatchScope scope;
    PlayActionSound();
    // The scope holds back the memory of a window deleted during the sound, so its address can
    // still be tested here before a member is touched.
    if (IsWindowGone(this))
        return;
    // Written before SetChecked and Click, so that a click handler reading the flag finds the new
    // state.
    if (m_pLinkedFlag)
        *m_pLinkedFlag = uint8_t(state);
    SetChecked(state);
    Click();
}

void CJCheckBox::PlayActionSound() { RequestSound(kSoundButtonSwitch); }

void CJCheckBox::Draw(CFrameInterface* frame)
{
    if (GetPicture() || GetPressedPicture() || GetBorderPicture()) {
        CJButton::Draw(frame);
        return;
    }
    DrawBoxAndCaption(frame);
    ClearShowPressedOnce();
    CJWindow::Draw(frame);
}

void CJCheckBox::DrawBoxAndCaption(CFrameInterface* frame)
{
    CRetainedDraw retained(frame, GetRetainedDrawing(kRetainedContent));
    AddStateToKey(retained.Key());
    retained.Key() << m_BoxOnRight << m_BoxSize << m_BoxBevelStyle;
    if (retained.Replay())
        return;
    // The dimming lasts until the function returns and so covers both the caption and the box.
    std::optional<CDimmedLook> dimmed;
    if (!IsEnabledWithParent())
        dimmed.emplace();
    DrawCheckBoxCaption(frame);
    const int32_t x = m_BoxOnRight ? CaptionWidth() + 1 : 0;
    const int32_t y = 0;
    // Being pressed wins over being checked: the cross disappears while the pointer holds the box
    // down.
    if (IsPressed() && IsPointerInside()) {
        DrawBoxPressed(frame, x, y);
    } else if (IsChecked()) {
        DrawBoxPressed(frame, x, y);
        DrawTick(frame, x, y);
    } else if (IsPointerInside()) {
        DrawBoxHover(frame, x, y);
    } else {
        DrawBoxNormal(frame, x, y);
    }
}

void CJCheckBox::DrawBoxPressed(CFrameInterface* frame, int32_t x, int32_t y) { DrawBoxNormal(frame, x, y); }

void CJCheckBox::DrawBoxHover(CFrameInterface* frame, int32_t x, int32_t y) { DrawBoxNormal(frame, x, y); }

void CJCheckBox::DrawBoxNormal(CFrameInterface* frame, int32_t x, int32_t y)
{
    DrawBevel(m_pFont, frame, {x, y, x + m_BoxSize, y + m_BoxSize}, m_HighlightColor, m_FocusColor, m_BoxBevelStyle,
              kBevelAllSides, false);
}

void CJCheckBox::DrawTick(CFrameInterface* frame, int32_t x, int32_t y)
{
    const int32_t s = m_BoxSize;
    // With a side of 13 at 0, 0 the strokes run from 1, 1 to 11, 11 and from 11, 1 to 1, 11.
    frame->DrawLine(x + 1, y + 1, x + s - 2, y + s - 2, m_LineColor);
    frame->DrawLine(x + s - 2, y + 1, x + 1, y + s - 2, m_LineColor);
}

void CJCheckBox::DrawCheckBoxCaption(CFrameInterface* frame) { DrawCaption(frame, m_BoxOnRight ? -1 : m_BoxSize, 1, 0); }
