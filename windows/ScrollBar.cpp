/*
 * Implements a scroll bar whose geometry follows from its size, range and position. A new size
 * goes through Layout, which places buttons and track and then calls LayoutThumb; a new range or
 * position calls LayoutThumb alone. Button and track presses, drags and wheel notches end in
 * SetPosition, which clamps, notifies the parent and scrolls the target. SyncToWindow runs the
 * other way, from a window's scroll state to the bar. The parent's handler may close the bar
 * during a notification, so SetPosition and MouseDown ask IsWindowGone before going on.
 */
#include "windows/ScrollBar.h"

#include "blit/TiledFillBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "windows/Bevel.h"
#include "windows/ChildWalk.h"

#include <cmath>

namespace {

float g_ScrollBarScale = 1.0f;

// Cursor ids by part: vertical, horizontal.
constexpr int32_t kCursorThumb[2] = {9, 7};
constexpr int32_t kCursorFirstButton[2] = {15, 19};
constexpr int32_t kCursorSecondButton[2] = {17, 21};
constexpr int32_t kCursorTrackBefore[2] = {16, 20};
constexpr int32_t kCursorTrackAfter[2] = {18, 22};
constexpr int32_t kCursorThumbDrag[2] = {10, 8};

// A vertical bar is this long until it is sized.
constexpr int32_t kDefaultLength = 415;
// Wheel notches move this many line steps.
constexpr float kLineStepsPerNotch = 12.0f;

// The glyphs of the buttons, made once for the process: the wide arrows of vertical
// bars and the 8-bit characters of horizontal ones (and of fonts without the arrows).
struct CGlyphs
{
    CStr m_Up{u'\u25B2', 1};
    CStr m_Down{u'\u25BC', 1};
    CStr m_First{char16_t(31), 1};
    CStr m_Second{char16_t(30), 1};
};

// Built on the first call; ButtonGlyph returns references into it, which stay valid because the
// object lives until the process exits.
const CGlyphs& Glyphs()
{
    static const CGlyphs glyphs;
    return glyphs;
}

} // namespace

// The fraction is dropped, not rounded: a scale of 1.5 gives 22.5 and so 22 pixels.
int32_t ScrollBarThickness() { return TruncateToInt32(15.0 * double(g_ScrollBarScale)); }

void SetScrollBarScale(float scale)
{
    if (std::isfinite(scale) && scale > 0.0f)
        g_ScrollBarScale = scale;
}

float GetScrollBarScale() { return g_ScrollBarScale; }

// A value other than kVertical becomes kHorizontal, so IsVertical is enough to choose between the
// two layouts everywhere else.
CJScrollBar::CJScrollBar(CJWindow* parent, int32_t orientation)
    : CJWindow(parent, "~CJScrollBar"), m_Orientation(orientation == kVertical ? kVertical : kHorizontal)
{
    if (IsVertical())
        SetSize(ScrollBarThickness(), kDefaultLength);
    else
        SetSize(kDefaultLength, ScrollBarThickness());
}

CJScrollBar::~CJScrollBar() = default;

// Layout.

void CJScrollBar::Layout()
{
    // The buttons are squares with the bar's thickness as their side, and the track takes what
    // lies between. A vertical bar of 15 by 415 gets buttons at 0 to 15 and 400 to 415 and a track
    // from 15 to 400. When the length is under two thicknesses the track comes out inverted, which
    // LayoutThumb treats as length 0.
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    if (IsVertical()) {
        m_TrackRect = {0, width, width, height - width};
        m_FirstButtonRect = {0, 0, width, width};
        m_SecondButtonRect = {0, height - width, width, height};
    } else {
        m_TrackRect = {height, 0, width - height, height};
        m_FirstButtonRect = {0, 0, height, height};
        m_SecondButtonRect = {width - height, 0, width, height};
    }
    LayoutThumb();
}

void CJScrollBar::LayoutThumb()
{
    m_ThumbRect = m_TrackRect;
    const float range = m_Maximum - m_Minimum;
    if (m_HideWhenEmpty)
        Show(range >= 1.0f, false);
    const int32_t start = IsVertical() ? m_TrackRect.top : m_TrackRect.left;
    const int32_t end = IsVertical() ? m_TrackRect.bottom : m_TrackRect.right;
    // A bar shorter than its two buttons has no track.
    const int32_t length = end > start ? end - start : 0;
    int32_t thumb = length;
    int32_t offset = 0;
    m_PixelsPerUnit = 0.0f;
    // Without a range (or with one that is no number) the thumb fills the track.
    if (range > 0.0f && std::isfinite(range)) {
        const float l = float(length);
        // With a track of 385 pixels and a range of 0 to 1000 the thumb is 385 x 385 / 1385 =
        // 107.02, so 107 pixels. The other 278 pixels spread over the range give 0.278 pixels per
        // unit, and position 250 puts the thumb 69 pixels down the track.
        thumb = TruncateToInt32(double(l * l / (range + l)));
        // A huge range would shrink the thumb to nothing, so it keeps at least 4 pixels. On a
        // track shorter than that the difference below is negative, and the pixels per unit are
        // held at 0.
        if (thumb < 4)
            thumb = 4;
        const float perUnit = float(length - thumb) / range;
        m_PixelsPerUnit = perUnit > 0.0f ? perUnit : 0.0f;
        offset = TruncateToInt32(double((m_Position - m_Minimum) * m_PixelsPerUnit));
        // Rounding of the product never carries the thumb past the track's end.
        const int32_t travel = length > thumb ? length - thumb : 0;
        offset = offset < 0 ? 0 : offset > travel ? travel : offset;
    }
    if (IsVertical()) {
        m_ThumbRect.top = start + offset;
        m_ThumbRect.bottom = m_ThumbRect.top + thumb;
    } else {
        m_ThumbRect.left = start + offset;
        m_ThumbRect.right = m_ThumbRect.left + thumb;
    }
}

void CJScrollBar::SetHideWhenEmpty(bool on)
{
    m_HideWhenEmpty = on;
    LayoutThumb();
}

void CJScrollBar::SetRect(const CIntRect& rect)
{
    CJWindow::SetRect(rect);
    Layout();
    if (m_pTarget && m_pTarget == m_pParent && !m_Docking)
        KeepDocked();
}

void CJScrollBar::KeepDocked()
{
    // Moving and resizing come back here; the guard keeps it to one pass.
    m_Docking = true;
    CJWindow& parent = *m_pParent;
    // A vertical bar runs down the right edge of the parent's client area, a
    // horizontal one along its bottom edge, as long as the client area.
    const bool vertical = IsVertical();
    int32_t CIntRect::*alongStart = vertical ? &CIntRect::top : &CIntRect::left;
    int32_t CIntRect::*alongEnd = vertical ? &CIntRect::bottom : &CIntRect::right;
    int32_t CIntRect::*acrossStart = vertical ? &CIntRect::left : &CIntRect::top;
    int32_t CIntRect::*acrossEnd = vertical ? &CIntRect::right : &CIntRect::bottom;
    // The bar's rect is in the parent's scrolled coordinates, so the scroll offsets are added
    // below; without them the bar would move away with the content.
    const int32_t scrollAlong = vertical ? parent.GetScrollY() : parent.GetScrollX();
    const int32_t scrollAcross = vertical ? parent.GetScrollX() : parent.GetScrollY();
    const int32_t insetAlong = vertical ? parent.GetClientTop() : parent.GetClientLeft();
    const int32_t clientAlong = vertical ? parent.GetClientHeight() : parent.GetClientWidth();
    const int32_t clientAcross = vertical ? parent.GetClientWidth() : parent.GetClientHeight();

    CIntRect docked = m_Rect;
    const int32_t length = docked.*alongEnd - docked.*alongStart;
    const int32_t thickness = docked.*acrossEnd - docked.*acrossStart;
    docked.*alongStart = scrollAlong + insetAlong;
    docked.*alongEnd = docked.*alongStart + clientAlong;
    const int32_t edge = clientAcross + scrollAcross;
    // A bar that already touches the edge with either side stays there, just inside or just
    // outside the client area. With a client width of 200, no scroll and a thickness of 15, a bar
    // at 180 to 195 moves to 185 to 200, while one at 200 to 215 is left alone.
    if (docked.*acrossStart != edge && docked.*acrossEnd != edge)
        docked.*acrossStart = edge - thickness;
    docked.*acrossEnd = docked.*acrossStart + thickness;
    if (!(docked == m_Rect)) {
        // The base version is called directly, so the bar's own SetRect is not entered again; that
        // is why Layout has to follow here.
        CJWindow::SetRect(docked);
        Layout();
    }
    // The old length differs when the parent's client area was resized, so the range and page step
    // are read again.
    if (length != clientAlong)
        SyncToWindow(&parent);
    m_Docking = false;
}

// Range and position.

void CJScrollBar::SetRange(float minimum, float maximum)
{
    m_Minimum = minimum;
    m_Maximum = maximum;
    if (m_Position < m_Minimum)
        m_Position = m_Minimum;
    else if (m_Position > m_Maximum)
        m_Position = m_Maximum;
    LayoutThumb();
}

void CJScrollBar::SetPosition(float value, bool quiet)
{
    // NaN would fail both comparisons below and be stored as the position.
    if (std::isnan(value))
        return;
    // The minimum is applied last and so wins when the range is inverted: with 0 to -50 a request
    // for 0 first becomes -50 and then 0.
    float clamped = value;
    if (clamped > m_Maximum)
        clamped = m_Maximum;
    if (clamped < m_Minimum)
        clamped = m_Minimum;
    // A press that cannot move the position (the up button at the top) changes
    // nothing and tells nobody.
    if (clamped == m_Position)
        return;
    m_Position = clamped;
    LayoutThumb();
    if (quiet)
        return;
    CWindowDispatchScope scope;
    NotifyParent(1);
    // IsWindowGone comes first in the test so that m_pTarget is not read from a bar the handler
    // has destroyed.
    if (IsWindowGone(this) || !m_pTarget)
        return;
    const int32_t offset = TruncateToInt32(double(value));
    if (IsVertical())
        m_pTarget->SetScrollY(offset);
    else
        m_pTarget->SetScrollX(offset);
}

void CJScrollBar::SyncToWindow(CJWindow* window)
{
    if (!window)
        return;
    const CJScrollState* state = window->PeekScrollState();
    if (IsVertical()) {
        const int32_t content = state ? state->m_ContentHeight : 0;
        const int32_t height = window->GetHeight();
        // Content that shrank can leave the window scrolled past its end. With 500 pixels of
        // content, a height of 200 and an offset of 350 the view would reach 550, so the offset
        // goes back to 300.
        if (content && content < window->GetScrollY() + height)
            window->SetScrollY(content - height);
        if (height >= content) {
            SetRange(0.0f, 0.0f);
            SetPosition(0.0f, false);
        } else {
            // The maximum is the furthest offset, not the content height: 500 pixels in a window
            // of 200 give 0 to 300. The position is then set quietly, because the window already
            // stands at that offset.
            SetRange(0.0f, float(content - height));
            SetPosition(float(window->GetScrollY()), true);
            SetPageStep(float(height));
            SetLineStep(10.0f);
        }
    } else {
        const int32_t content = state ? state->m_ContentWidth : 0;
        const int32_t width = window->GetWidth();
        // Content narrower than the window gives a negative maximum: 150 in 200 makes the range 0
        // to -50. LayoutThumb takes that as no range, and the clamping in SetPosition settles on
        // 0.
        SetRange(0.0f, float(content - width));
        SetPosition(float(window->GetScrollX()), true);
        SetPageStep(float(width));
        SetLineStep(10.0f);
    }
}

bool CJScrollBar::ExcludeFromRect(CIntRect& rect, CIntPoint origin) const
{
    CIntRect bar = m_ScreenRect;
    bar.Offset(-origin.x, -origin.y);
    if (bar.right <= rect.left || bar.left >= rect.right || bar.bottom <= rect.top || bar.top >= rect.bottom)
        return false;
    if (IsVertical()) {
        // The side that lies within the bar is pulled back to one pixel beyond it, but not past
        // the opposite side, so the result is at worst empty. A bar at 185 to 200 turns a
        // rectangle of 0 to 200 into 0 to 184. A bar strictly inside the rectangle would split it
        // in two, so that case changes nothing.
        if (rect.left >= bar.left && rect.left <= bar.right) {
            rect.left = bar.right + 1 < rect.right ? bar.right + 1 : rect.right;
            return true;
        }
        if (rect.right >= bar.left && rect.right <= bar.right) {
            rect.right = bar.left - 1 > rect.left ? bar.left - 1 : rect.left;
            return true;
        }
        return false;
    }
    if (rect.top >= bar.top && rect.top <= bar.bottom) {
        rect.top = bar.bottom + 1 < rect.bottom ? bar.bottom + 1 : rect.bottom;
        return true;
    }
    if (rect.bottom >= bar.top && rect.bottom <= bar.bottom) {
        rect.bottom = bar.top - 1 > rect.top ? bar.top - 1 : rect.top;
        return true;
    }
    return false;
}

// Pointer.

CIntPoint CJScrollBar::ToLocal(CIntPoint point) const
{
    // The 64-bit intermediate keeps extreme coordinates from overflowing before they are
    // saturated.
    return {SaturateToInt32(int64_t(point.x) - m_ScreenRect.left + GetScrollX()),
            SaturateToInt32(int64_t(point.y) - m_ScreenRect.top + GetScrollY())};
}

int32_t CJScrollBar::HitPart(CIntPoint local) const
{
    // The order of the tests matters: the buttons win where parts overlap on a very short bar, and
    // the track comes last because the thumb lies on it.
    if (Contains(m_FirstButtonRect, local))
        return kPartFirstButton;
    if (Contains(m_SecondButtonRect, local))
        return kPartSecondButton;
    if (Contains(m_ThumbRect, local))
        return kPartThumb;
    if (Contains(m_TrackRect, local)) {
        // The thumb has already been ruled out, so comparing with its near end is enough to tell
        // the two sides apart.
        const bool after = IsVertical() ? local.y > m_ThumbRect.top : local.x > m_ThumbRect.left;
        return after ? kPartTrackAfter : kPartTrackBefore;
    }
    return kPartNone;
}

bool CJScrollBar::MouseDown(int32_t button, CIntPoint point)
{
    if (button != 0)
        return true;
    const int32_t part = HitPart(ToLocal(point));
    float position = m_Position;
    switch (part) {
    case kPartThumb:
        // The press itself moves nothing; MouseMove drags for as long as this part is held.
        m_PressedPart = kPartThumb;
        return true;
    case kPartFirstButton:
        position -= m_LineStep;
        break;
    case kPartSecondButton:
        position += m_LineStep;
        break;
    case kPartTrackBefore:
        position -= m_PageStep;
        break;
    case kPartTrackAfter:
        position += m_PageStep;
        break;
    default:
        return true;
    }
    m_PressedPart = part;
    CWindowDispatchScope scope;
    SetPosition(position, false);
    // The scope inside SetPosition has ended by now; the one opened above still covers this check.
    if (!IsWindowGone(this))
        ArmAutoRepeat(0, 0);
    return true;
}

bool CJScrollBar::MouseUp(int32_t button, CIntPoint)
{
    if (button != 0 || m_PressedPart == kPartNone)
        return false;
    m_PressedPart = kPartNone;
    return true;
}

bool CJScrollBar::MouseMove(CIntPoint, CIntPoint delta, CSequence*& cursor)
{
    if (m_PressedPart != kPartThumb)
        return false;
    // Without travel (no range, or a thumb as long as the track) a drag moves nothing.
    if (m_PixelsPerUnit > 0.0f) {
        const float travel = float(IsVertical() ? delta.y : delta.x);
        // The delta is added to the stored position, so fractions of a unit are kept from move to
        // move and travel beyond an end is dropped by the clamp. At 0.278 pixels per unit, 10
        // pixels are about 36 units.
        SetPosition(m_Position + travel / m_PixelsPerUnit, false);
    }
    cursor = GetCursorFrame(kCursorThumbDrag[IsVertical() ? 0 : 1]);
    return true;
}

bool CJScrollBar::MouseWheel(int32_t notches, CIntPoint)
{
    // Positive notches move towards the minimum. With a line step of 10 one notch moves 120 units.
    SetPosition(m_Position - float(notches) * m_LineStep * kLineStepsPerNotch, false);
    return true;
}

CSequence* CJScrollBar::GetCursor(CIntPoint point)
{
    const int32_t which = IsVertical() ? 0 : 1;
    const CIntPoint local{SaturateToInt32(int64_t(point.x) + GetScrollX()), SaturateToInt32(int64_t(point.y) + GetScrollY())};
    switch (HitPart(local)) {
    case kPartThumb:
        return GetCursorFrame(kCursorThumb[which]);
    case kPartFirstButton:
        return GetCursorFrame(kCursorFirstButton[which]);
    case kPartSecondButton:
        return GetCursorFrame(kCursorSecondButton[which]);
    case kPartTrackBefore:
        return GetCursorFrame(kCursorTrackBefore[which]);
    case kPartTrackAfter:
        return GetCursorFrame(kCursorTrackAfter[which]);
    default:
        return CJWindow::GetCursor(point);
    }
}

// Drawing.

const CStr& CJScrollBar::ButtonGlyph(bool first)
{
    static const CStr kNone;
    const CGlyphs& glyphs = Glyphs();
    if (!m_pFont)
        return kNone;
    if (IsVertical()) {
        const CStr& arrow = first ? glyphs.m_Up : glyphs.m_Down;
        if (m_pFont->HasGlyph(arrow[0]))
            return arrow;
    }
    // A font without the character would draw its box for missing characters.
    const CStr& character = first ? glyphs.m_First : glyphs.m_Second;
    return m_pFont->HasGlyph(character[0]) ? character : kNone;
}

void CJScrollBar::Draw(CFrameInterface* frame)
{
    // The bar looks the same frame after frame until its parts move or its look changes.
    CRetainedDraw retained(frame, GetRetainedDrawing(kRetainedContent));
    // The key has to hold what changes the picture. A new input to the drawing must be added here
    // too, or Replay would go on showing the old picture.
    AddLookToKey(retained.Key());
    retained.Key() << m_TrackRect << m_FirstButtonRect << m_SecondButtonRect << m_ThumbRect << m_PressedPart
                   << (m_pTarget != m_pParent) << ButtonGlyph(true) << ButtonGlyph(false);
    if (retained.Replay())
        return;
    DrawTrack(frame, m_TrackRect, m_FocusColor, m_HighlightColor, 0);
    DrawFirstButton(frame, m_FirstButtonRect, ButtonGlyph(true), m_PressedPart != kPartFirstButton);
    DrawSecondButton(frame, m_SecondButtonRect, ButtonGlyph(false), m_PressedPart != kPartSecondButton);
    DrawThumb(frame, m_ThumbRect);
}

void CJScrollBar::DrawFirstButton(CFrameInterface* frame, const CIntRect& rect, const CStr& glyph, bool raised)
{
    DrawBox(frame, rect, m_pTarget != m_pParent, glyph, raised);
}

void CJScrollBar::DrawSecondButton(CFrameInterface* frame, const CIntRect& rect, const CStr& glyph, bool raised)
{
    DrawBox(frame, rect, m_pTarget != m_pParent, glyph, raised);
}

void CJScrollBar::DrawThumb(CFrameInterface* frame, const CIntRect& rect) { DrawBox(frame, rect, false, CStr(), true); }

void CJScrollBar::DrawTrack(CFrameInterface* frame, const CIntRect& rect, const CColor& first, const CColor& second,
                            int32_t bevelStyle)
{
    DrawBox(frame, rect, m_pTarget != m_pParent, CStr(), false);
    if (rect.IsEmpty())
        return;
    ShadeRect(frame, rect, kBevelDark);
    DrawBevel(m_pFont, frame, rect, first, second, bevelStyle, kBevelAllSides, false);
}

void CJScrollBar::DrawBox(CFrameInterface* frame, const CIntRect& rect, bool alignedToParent, const CStr& glyph,
                          bool raised)
{
    if (rect.IsEmpty())
        return;
    // A pressed box shifts its texture and glyph one pixel right and down. The far edges of the
    // texture stay put, so it remains inside the rect.
    const int32_t d = raised ? 0 : 1;
    if (!m_Transparent)
        if (CFrame* texture = GetBackgroundTexture()) {
            // The pattern runs on in the bar's coordinates, or in the parent's.
            const int32_t dx = alignedToParent ? m_Rect.left : 0;
            const int32_t dy = alignedToParent ? m_Rect.top : 0;
            CIntRect destination{rect.left + d, rect.top + d, rect.right, rect.bottom};
            CIntRect source = destination;
            source.Offset(dx, dy);
            frame->Draw(texture, source, destination, &GetTiledFillBlitType());
        }
    DrawBevel(m_pFont, frame, rect, m_HighlightColor, m_FocusColor, raised ? kBevelRaised : kBevelSunken,
              kBevelAllSides, false);
    if (m_pFont && glyph.IsNotEmpty())
        m_pFont->DrawLine(frame, rect.left + (rect.right - rect.left) / 2 + d, rect.top + d + 2, glyph, kJustifyCenter);
}
