// Placement: windows are laid out by alignment codes relative to the parent, a
// reference window or the previous sibling, and parents grow to take their children
// in. Distances are layout units (the font's ascent / 5) unless the flags say pixels.

#include "windows/JWindow.h"

#include "runtime/os/OsServices.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"

#include <algorithm>
#include <limits>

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

int32_t ClampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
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

    const CParentMetrics parent = MetricsOf(m_pParent);
    const int32_t unit = GetLayoutUnit();
    if (dx == kPlaceDefault)
        dx = DefaultDx(code, parent);
    else if (!(flags & kPlacePixels))
        dx *= unit;
    if (dy == kPlaceDefault) {
        if (code == kPlaceBelowReferenceRight || code == kPlaceBelowPreviousRight)
            dy = parent.m_Spacing;
        else if (code == kPlaceAtPointer)
            dy = 1;
        else
            dy = dx;
    } else if (!(flags & kPlacePixels)) {
        dy *= unit;
    }

    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    const CIntRect ref = reference ? reference->GetRect() : CIntRect();
    const CIntRect prev = m_pPreviousSibling ? m_pPreviousSibling->GetRect() : CIntRect();
    int32_t x = m_Rect.left;
    int32_t y = m_Rect.top;
    switch (code) {
    case kPlaceTopLeft:
    case kPlaceTopLeftSpaced:
        x = parent.m_ClientLeft + dx;
        y = parent.m_ClientTop + dy;
        break;
    case kPlaceTopRight:
        x = parent.m_Width - w - dx;
        y = parent.m_ClientTop + dy;
        break;
    case kPlaceTopRightOuter:
        x = parent.m_Width - w - dx;
        y = dy;
        break;
    case kPlaceBottomRight:
        x = parent.m_Width - w - dx;
        y = parent.m_Height - h - dy;
        break;
    case kPlaceCentred:
        x = (parent.m_VisibleWidth - w) / 2;
        y = (parent.m_VisibleHeight - h) / 2;
        if (y + h > parent.m_VisibleHeight)
            y = parent.m_VisibleHeight - h;
        break;
    case kPlaceBelowReference:
        x = ref.left;
        y = ref.bottom + dy;
        break;
    case kPlaceBelowPrevious:
        x = prev.left;
        y = prev.bottom + dy;
        break;
    case kPlaceBelowReferenceRight:
        x = ref.right - w + dx;
        y = ref.bottom + dy;
        break;
    case kPlaceBelowPreviousRight:
        x = prev.right - w + dx;
        y = prev.bottom + dy;
        break;
    case kPlaceBelowReferenceCentred:
        x = (parent.m_VisibleWidth - w) / 2;
        y = ref.bottom + dy;
        break;
    case kPlaceBelowPreviousCentred:
        x = (parent.m_VisibleWidth - w) / 2;
        y = prev.bottom + dy;
        break;
    case kPlaceRightOfReference:
        x = ref.right + dx;
        y = ref.top;
        break;
    case kPlaceRightOfPrevious:
        x = prev.right + dx;
        y = prev.top;
        break;
    case kPlaceRightOfReferenceCentred:
        x = ref.right + dx;
        y = ref.top - (h - ref.GetHeight()) / 2;
        break;
    case kPlaceRightOfPreviousCentred:
        x = prev.right + dx;
        y = prev.top - (h - prev.GetHeight()) / 2;
        break;
    case kPlaceRightOfReferenceBottom:
        x = ref.right + dx;
        y = ref.bottom - h;
        break;
    case kPlaceRightOfPreviousBottom:
        x = prev.right + dx;
        y = prev.bottom - h;
        break;
    case kPlaceRightOfParent:
        SetHeight(parent.m_Height);
        x = parent.m_Width;
        y = 0;
        break;
    case kPlaceLeftOfReference:
        x = ref.left - w - dx;
        y = ref.top;
        break;
    case kPlaceLeftOfPrevious:
        x = prev.left - w - dx;
        y = prev.top;
        break;
    case kPlaceAtPointer:
        PlaceAtPointer(dx, dy);
        x = m_Rect.left;
        y = m_Rect.top;
        break;
    case kPlaceBottomLeft:
        x = dx;
        y = parent.m_Height - h - dy;
        break;
    default:
        break;
    }
    if (code != kPlaceAtPointer && code <= kPlaceBottomLeft)
        SetPosition(x, y);
    if (!(flags & kPlaceNoGrow) && m_pParent)
        m_pParent->GrowToFit(this, (flags & kPlaceGrowNoMargin) ? 0 : kPlaceDefault);
}

void CJWindow::PlaceAtPointer(int32_t dx, int32_t dy)
{
    CMouseState& mouse = CMouseState::GetInstance();
    const CIntPoint pointer = mouse.GetPosition();
    int32_t px = pointer.x;
    int32_t py = pointer.y;
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    if (CScreenWindow* screen = GetScreenWindow()) {
        if (screen->GetWidth() - px < w && px - w >= 0)
            px -= w;
        if (screen->GetHeight() - py < h && py - h >= 0)
            py -= h;
    }
    const int32_t wantedX = px + dx;
    const int32_t wantedY = py + dy;
    int32_t x = wantedX;
    int32_t y = wantedY;
    if (m_pParent) {
        if (x + w > m_pParent->GetWidth())
            x = m_pParent->GetWidth() - w;
        if (y + h > m_pParent->GetHeight())
            y = m_pParent->GetHeight() - h;
        x = std::max(x, 0);
        y = std::max(y, 0);
    }
    SetPosition(x, y);
    // The pointer follows the window's correction, so it stays over the same point of
    // the window.
    if (x != wantedX || y != wantedY)
        mouse.SetPosition(pointer.x + x - wantedX, pointer.y + y - wantedY);
}

void CJWindow::GrowToFit(CJWindow* child, int32_t margin)
{
    if (!child)
        return;
    margin = margin == kPlaceDefault ? m_Margin : margin * GetLayoutUnit();
    // Signed: a child at negative coordinates never shrinks its parent below zero.
    const int64_t neededWidth = int64_t(child->GetRect().right) + margin;
    const int64_t neededHeight = int64_t(child->GetRect().bottom) + margin;
    const int32_t width = neededWidth > GetWidth() ? ClampToInt32(neededWidth) : GetWidth();
    const int32_t height = neededHeight > GetHeight() ? ClampToInt32(neededHeight) : GetHeight();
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
            x = ClampToInt32(visible.right - w - sx);
        if (y + sy > visible.bottom)
            y = ClampToInt32(visible.bottom - h - sy);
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
            x = ClampToInt32(rootWidth - w);
        if (y + h < 0)
            y = 0;
        if (y > rootHeight - 1)
            y = ClampToInt32(rootHeight - h);
    }
    if (x != m_Rect.left || y != m_Rect.top)
        SetPosition(x, y);
    if (shown != m_Visible)
        Show(shown, true);
    // Cascade away from a sibling that already has this place; a parent full of such
    // places stops the search rather than looping.
    if (m_pParent)
        for (uint32_t tries = 0; tries < 1000 && m_pParent->IsRectTaken(m_ScreenRect, this); ++tries)
            SetPosition(m_Rect.left + 10, m_Rect.top + 10);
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
