// Placement: windows are laid out by alignment codes relative to the parent, a
// reference window or the previous sibling, and parents grow to take their children
// in. Distances are layout units (the font's ascent / 5) unless the flags say pixels.

#include "windows/JWindow.h"

#include "runtime/os/OsServices.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"

#include <algorithm>

namespace {

// What the codes read of the parent; zeros without one.
struct CParentMetrics
{
    int32_t m_ClientLeft = 0;
    int32_t m_ClientTop = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_VisibleWidth = 0;
    int32_t m_VisibleHeight = 0;
    int32_t m_Margin = 0;
    int32_t m_Spacing = 0;
};

CParentMetrics MetricsOf(const CJWindow* parent)
{
    CParentMetrics m;
    if (!parent)
        return m;
    m.m_ClientLeft = parent->GetClientLeft();
    m.m_ClientTop = parent->GetClientTop();
    m.m_Width = parent->GetWidth();
    m.m_Height = parent->GetHeight();
    m.m_VisibleWidth = parent->GetVisibleRect().GetWidth();
    m.m_VisibleHeight = parent->GetVisibleRect().GetHeight();
    m.m_Margin = parent->GetMargin();
    m.m_Spacing = parent->GetSpacing();
    return m;
}

bool NeedsReference(int32_t code)
{
    switch (code) {
    case kPlaceBelowReference:
    case kPlaceBelowReferenceRight:
    case kPlaceBelowReferenceCentred:
    case kPlaceRightOfReference:
    case kPlaceRightOfReferenceCentred:
    case kPlaceRightOfReferenceBottom:
    case kPlaceLeftOfReference:
        return true;
    default:
        return false;
    }
}

bool NeedsPrevious(int32_t code)
{
    switch (code) {
    case kPlaceBelowPrevious:
    case kPlaceBelowPreviousRight:
    case kPlaceBelowPreviousCentred:
    case kPlaceRightOfPrevious:
    case kPlaceRightOfPreviousCentred:
    case kPlaceRightOfPreviousBottom:
    case kPlaceLeftOfPrevious:
        return true;
    default:
        return false;
    }
}

int32_t DefaultDx(int32_t code, const CParentMetrics& parent)
{
    switch (code) {
    case kPlaceTopLeft:
    case kPlaceTopRight:
    case kPlaceTopRightOuter:
    case kPlaceBottomRight:
    case kPlaceBottomLeft:
        return parent.m_Margin;
    case kPlaceBelowReferenceRight:
    case kPlaceBelowPreviousRight:
    case kPlaceRightOfParent:
    case kPlaceAtPointer:
        return 0;
    default:
        return parent.m_Spacing;
    }
}

} // namespace

void CJWindow::Place(int32_t code, CJWindow* reference, int32_t dx, int32_t dy, uint32_t flags)
{
    flags |= m_PlacementFlags;
    if (code == kPlaceNone)
        return;
    // A code without the window it aligns to behaves as code 1.
    if ((NeedsPrevious(code) && !m_pPreviousSibling) || (NeedsReference(code) && !reference))
        code = kPlaceTopLeft;

    // Distances and positions may come from form data: they are summed in 64 bits and
    // saturated into the window's coordinates.
    const CParentMetrics parent = MetricsOf(m_pParent);
    const int64_t unit = GetLayoutUnit();
    int64_t offsetX = dx;
    if (dx == kPlaceDefault)
        offsetX = DefaultDx(code, parent);
    else if (!(flags & kPlacePixels))
        offsetX *= unit;
    int64_t offsetY = dy;
    if (dy == kPlaceDefault) {
        if (code == kPlaceBelowReferenceRight || code == kPlaceBelowPreviousRight)
            offsetY = parent.m_Spacing;
        else if (code == kPlaceAtPointer)
            offsetY = 1;
        else
            offsetY = offsetX;
    } else if (!(flags & kPlacePixels)) {
        offsetY *= unit;
    }

    const int64_t w = GetWidth();
    const int64_t h = GetHeight();
    const CIntRect ref = reference ? reference->GetRect() : CIntRect();
    const CIntRect prev = m_pPreviousSibling ? m_pPreviousSibling->GetRect() : CIntRect();
    const int64_t refHeight = int64_t(ref.bottom) - ref.top;
    const int64_t prevHeight = int64_t(prev.bottom) - prev.top;
    int64_t x = m_Rect.left;
    int64_t y = m_Rect.top;
    switch (code) {
    case kPlaceTopLeft:
    case kPlaceTopLeftSpaced:
        x = parent.m_ClientLeft + offsetX;
        y = parent.m_ClientTop + offsetY;
        break;
    case kPlaceTopRight:
        x = parent.m_Width - w - offsetX;
        y = parent.m_ClientTop + offsetY;
        break;
    case kPlaceTopRightOuter:
        x = parent.m_Width - w - offsetX;
        y = offsetY;
        break;
    case kPlaceBottomRight:
        x = parent.m_Width - w - offsetX;
        y = parent.m_Height - h - offsetY;
        break;
    case kPlaceCentred:
        x = (parent.m_VisibleWidth - w) / 2;
        y = (parent.m_VisibleHeight - h) / 2;
        if (y + h > parent.m_VisibleHeight)
            y = parent.m_VisibleHeight - h;
        break;
    case kPlaceBelowReference:
        x = ref.left;
        y = ref.bottom + offsetY;
        break;
    case kPlaceBelowPrevious:
        x = prev.left;
        y = prev.bottom + offsetY;
        break;
    case kPlaceBelowReferenceRight:
        x = ref.right - w + offsetX;
        y = ref.bottom + offsetY;
        break;
    case kPlaceBelowPreviousRight:
        x = prev.right - w + offsetX;
        y = prev.bottom + offsetY;
        break;
    case kPlaceBelowReferenceCentred:
        x = (parent.m_VisibleWidth - w) / 2;
        y = ref.bottom + offsetY;
        break;
    case kPlaceBelowPreviousCentred:
        x = (parent.m_VisibleWidth - w) / 2;
        y = prev.bottom + offsetY;
        break;
    case kPlaceRightOfReference:
        x = ref.right + offsetX;
        y = ref.top;
        break;
    case kPlaceRightOfPrevious:
        x = prev.right + offsetX;
        y = prev.top;
        break;
    case kPlaceRightOfReferenceCentred:
        x = ref.right + offsetX;
        y = ref.top - (h - refHeight) / 2;
        break;
    case kPlaceRightOfPreviousCentred:
        x = prev.right + offsetX;
        y = prev.top - (h - prevHeight) / 2;
        break;
    case kPlaceRightOfReferenceBottom:
        x = ref.right + offsetX;
        y = ref.bottom - h;
        break;
    case kPlaceRightOfPreviousBottom:
        x = prev.right + offsetX;
        y = prev.bottom - h;
        break;
    case kPlaceRightOfParent:
        SetHeight(parent.m_Height);
        x = parent.m_Width;
        y = 0;
        break;
    case kPlaceLeftOfReference:
        x = ref.left - w - offsetX;
        y = ref.top;
        break;
    case kPlaceLeftOfPrevious:
        x = prev.left - w - offsetX;
        y = prev.top;
        break;
    case kPlaceAtPointer:
        PlaceAtPointer(SaturateToInt32(offsetX), SaturateToInt32(offsetY));
        break;
    case kPlaceBottomLeft:
        x = offsetX;
        y = parent.m_Height - h - offsetY;
        break;
    default:
        break;
    }
    if (code != kPlaceAtPointer && code <= kPlaceBottomLeft)
        SetPosition(SaturateToInt32(x), SaturateToInt32(y));
    if (!(flags & kPlaceNoGrow) && m_pParent)
        m_pParent->GrowToFit(this, (flags & kPlaceGrowNoMargin) ? 0 : kPlaceDefault);
}

void CJWindow::PlaceAtPointer(int32_t dx, int32_t dy)
{
    CMouseState& mouse = CMouseState::GetInstance();
    const CIntPoint pointer = mouse.GetPosition();
    int64_t px = pointer.x;
    int64_t py = pointer.y;
    const int64_t w = GetWidth();
    const int64_t h = GetHeight();
    if (CScreenWindow* screen = GetScreenWindow()) {
        if (screen->GetWidth() - px < w && px - w >= 0)
            px -= w;
        if (screen->GetHeight() - py < h && py - h >= 0)
            py -= h;
    }
    const int64_t wantedX = px + dx;
    const int64_t wantedY = py + dy;
    int64_t x = wantedX;
    int64_t y = wantedY;
    if (m_pParent) {
        if (x + w > m_pParent->GetWidth())
            x = m_pParent->GetWidth() - w;
        if (y + h > m_pParent->GetHeight())
            y = m_pParent->GetHeight() - h;
        x = std::max<int64_t>(x, 0);
        y = std::max<int64_t>(y, 0);
    }
    SetPosition(SaturateToInt32(x), SaturateToInt32(y));
    // The pointer follows the window's correction, so it stays over the same point of
    // the window.
    if (x != wantedX || y != wantedY)
        mouse.SetPosition(SaturateToInt32(pointer.x + x - wantedX), SaturateToInt32(pointer.y + y - wantedY));
}

void CJWindow::GrowToFit(CJWindow* child, int32_t margin)
{
    if (!child)
        return;
    const int64_t grow = margin == kPlaceDefault ? m_Margin : int64_t(margin) * GetLayoutUnit();
    // Signed: a child at negative coordinates never shrinks its parent below zero.
    const int64_t neededWidth = int64_t(child->GetRect().right) + grow;
    const int64_t neededHeight = int64_t(child->GetRect().bottom) + grow;
    const int32_t width = neededWidth > GetWidth() ? SaturateToInt32(neededWidth) : GetWidth();
    const int32_t height = neededHeight > GetHeight() ? SaturateToInt32(neededHeight) : GetHeight();
    if (width == GetWidth() && height == GetHeight())
        return;
    SetSize(width, height);
    if (m_pParent && !(m_pParent->GetPlacementFlags() & kPlaceNoGrow))
        m_pParent->GrowToFit(this, kPlaceDefault);
}

// Placement persistence: integers under a section of the settings file.

void CJWindow::RestorePlacement(const char* section, bool withSize)
{
    const CStr name = section ? CStr(section) : m_Caption;
    m_PlacementSection = name;
    m_HasPlacementSection = true;
    m_SaveSize = withSize;
    const char* file = GetWindowSettingsFile();
    if (!file)
        return;
    const char* key = name.GetText();
    if (withSize) {
        const int32_t width = ReadIniInt(file, key, "Width", GetWidth());
        const int32_t height = ReadIniInt(file, key, "Height", GetHeight());
        if (width > 0 && height > 0)
            SetSize(width, height);
    }
    int32_t x = ReadIniInt(file, key, "Position X", m_Rect.left);
    int32_t y = ReadIniInt(file, key, "Position Y", m_Rect.top);
    const bool shown = ReadIniInt(file, key, "Show Window", m_Visible) != 0;
    SetTransparent(ReadIniInt(file, key, "Transparent Window", m_Transparent) != 0);

    const int64_t w = GetWidth();
    const int64_t h = GetHeight();
    if (m_pParent) {
        const int64_t sx = m_pParent->GetScreenRect().left;
        const int64_t sy = m_pParent->GetScreenRect().top;
        const CIntRect& visible = m_pParent->GetVisibleRect();
        if (x + sx > visible.right)
            x = SaturateToInt32(visible.right - w - sx);
        if (y + sy > visible.bottom)
            y = SaturateToInt32(visible.bottom - h - sy);
        if (x + sx + w < visible.left)
            x = visible.left;
        if (y + sy + h < visible.top)
            y = visible.top;
    } else {
        const CScreenWindow* root = CScreenWindow::GetInstance();
        const int64_t rootWidth = root ? root->GetWidth() : 0;
        const int64_t rootHeight = root ? root->GetHeight() : 0;
        if (x + w < 0)
            x = 0;
        if (x > rootWidth - 1)
            x = SaturateToInt32(rootWidth - w);
        if (y + h < 0)
            y = 0;
        if (y > rootHeight - 1)
            y = SaturateToInt32(rootHeight - h);
    }
    if (x != m_Rect.left || y != m_Rect.top)
        SetPosition(x, y);
    if (shown != m_Visible)
        Show(shown, true);
    // Cascade away from a sibling that already has this place; a parent full of such
    // places stops the search rather than looping.
    if (m_pParent)
        for (uint32_t tries = 0; tries < 1000 && m_pParent->IsRectTaken(m_ScreenRect, this); ++tries)
            SetPosition(SaturateToInt32(int64_t(m_Rect.left) + 10), SaturateToInt32(int64_t(m_Rect.top) + 10));
}

void CJWindow::SavePlacement(const char* section, bool withSize)
{
    const char* file = GetWindowSettingsFile();
    if (!file)
        return;
    const CStr name = section ? CStr(section) : m_Caption;
    const char* key = name.GetText();
    if (withSize) {
        WriteIniInt(file, key, "Width", GetWidth());
        WriteIniInt(file, key, "Height", GetHeight());
    }
    WriteIniInt(file, key, "Position X", m_Rect.left);
    WriteIniInt(file, key, "Position Y", m_Rect.top);
    WriteIniInt(file, key, "Show Window", m_Visible ? 1 : 0);
    WriteIniInt(file, key, "Transparent Window", m_Transparent ? 1 : 0);
}
