// Placement: windows are laid out by alignment codes relative to the parent, a
// reference window or the previous sibling, and parents grow to take their children
// in. Distances are layout units (the font's ascent / 5) unless the flags say pixels.

#include "windows/JWindow.h"

#include "runtime/os/SettingsFiles.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"

#include <algorithm>
#include <iterator>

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

// What a placement code aligns to, and how it finds each coordinate.
enum class EAnchor : uint8_t
{
    Parent,
    Reference,
    Previous,
};
enum class EDefaultDx : uint8_t
{
    Margin,
    Spacing,
    Zero,
};
enum class EDefaultDy : uint8_t
{
    AsDx,
    Spacing,
    One,
};
enum class EPlaceX : uint8_t
{
    ClientLeft,     // client left + dx
    FromRight,      // parent width - w - dx
    Centred,        // centred in the parent's visible width
    AnchorLeft,     // the anchor's left
    AnchorRightIn,  // anchor right - w + dx
    AnchorRight,    // anchor right + dx
    ParentRight,    // the parent's width
    LeftOfAnchor,   // anchor left - w - dx
    Offset,         // dx
    Pointer,
};
enum class EPlaceY : uint8_t
{
    ClientTop,      // client top + dy
    Offset,         // dy
    FromBottom,     // parent height - h - dy
    Centred,        // centred in the parent's visible height, bottom kept inside
    BelowAnchor,    // anchor bottom + dy
    AnchorTop,      // the anchor's top
    AnchorMiddle,   // centred on the anchor's height
    AnchorBottom,   // anchor bottom - h
    Zero,
    Pointer,
};

struct CPlacementRule
{
    EAnchor m_Anchor;
    EDefaultDx m_Dx;
    EDefaultDy m_Dy;
    EPlaceX m_X;
    EPlaceY m_Y;
};

using enum EAnchor;
using X = EPlaceX;
using Y = EPlaceY;
constexpr EDefaultDx kMargin = EDefaultDx::Margin;
constexpr EDefaultDx kSpacing = EDefaultDx::Spacing;
constexpr EDefaultDx kZero = EDefaultDx::Zero;
constexpr EDefaultDy kAsDx = EDefaultDy::AsDx;

// By code, from kPlaceTopLeft to kPlaceBottomLeft.
constexpr CPlacementRule kPlacementRules[] = {
    {Parent,    kMargin,  kAsDx,               X::ClientLeft,    Y::ClientTop},    // kPlaceTopLeft
    {Parent,    kMargin,  kAsDx,               X::FromRight,     Y::ClientTop},    // kPlaceTopRight
    {Parent,    kMargin,  kAsDx,               X::FromRight,     Y::Offset},       // kPlaceTopRightOuter
    {Parent,    kMargin,  kAsDx,               X::FromRight,     Y::FromBottom},   // kPlaceBottomRight
    {Parent,    kSpacing, kAsDx,               X::ClientLeft,    Y::ClientTop},    // kPlaceTopLeftSpaced
    {Parent,    kSpacing, kAsDx,               X::Centred,       Y::Centred},      // kPlaceCentred
    {Reference, kSpacing, kAsDx,               X::AnchorLeft,    Y::BelowAnchor},  // kPlaceBelowReference
    {Previous,  kSpacing, kAsDx,               X::AnchorLeft,    Y::BelowAnchor},  // kPlaceBelowPrevious
    {Reference, kZero,    EDefaultDy::Spacing, X::AnchorRightIn, Y::BelowAnchor},  // kPlaceBelowReferenceRight
    {Previous,  kZero,    EDefaultDy::Spacing, X::AnchorRightIn, Y::BelowAnchor},  // kPlaceBelowPreviousRight
    {Reference, kSpacing, kAsDx,               X::Centred,       Y::BelowAnchor},  // kPlaceBelowReferenceCentred
    {Previous,  kSpacing, kAsDx,               X::Centred,       Y::BelowAnchor},  // kPlaceBelowPreviousCentred
    {Reference, kSpacing, kAsDx,               X::AnchorRight,   Y::AnchorTop},    // kPlaceRightOfReference
    {Previous,  kSpacing, kAsDx,               X::AnchorRight,   Y::AnchorTop},    // kPlaceRightOfPrevious
    {Reference, kSpacing, kAsDx,               X::AnchorRight,   Y::AnchorMiddle}, // kPlaceRightOfReferenceCentred
    {Previous,  kSpacing, kAsDx,               X::AnchorRight,   Y::AnchorMiddle}, // kPlaceRightOfPreviousCentred
    {Reference, kSpacing, kAsDx,               X::AnchorRight,   Y::AnchorBottom}, // kPlaceRightOfReferenceBottom
    {Previous,  kSpacing, kAsDx,               X::AnchorRight,   Y::AnchorBottom}, // kPlaceRightOfPreviousBottom
    {Parent,    kZero,    kAsDx,               X::ParentRight,   Y::Zero},         // kPlaceRightOfParent
    {Reference, kSpacing, kAsDx,               X::LeftOfAnchor,  Y::AnchorTop},    // kPlaceLeftOfReference
    {Previous,  kSpacing, kAsDx,               X::LeftOfAnchor,  Y::AnchorTop},    // kPlaceLeftOfPrevious
    {Parent,    kZero,    EDefaultDy::One,     X::Pointer,       Y::Pointer},      // kPlaceAtPointer
    {Parent,    kMargin,  kAsDx,               X::Offset,        Y::FromBottom},   // kPlaceBottomLeft
};
static_assert(std::size(kPlacementRules) == size_t(kPlaceBottomLeft));

const CPlacementRule* RuleOf(int32_t code)
{
    return code >= kPlaceTopLeft && code <= kPlaceBottomLeft ? &kPlacementRules[code - kPlaceTopLeft] : nullptr;
}

int64_t PlaceX(EPlaceX rule, const CParentMetrics& parent, const CIntRect& anchor, int64_t w, int64_t dx)
{
    switch (rule) {
    case X::ClientLeft: return parent.m_ClientLeft + dx;
    case X::FromRight: return parent.m_Width - w - dx;
    case X::Centred: return (parent.m_VisibleWidth - w) / 2;
    case X::AnchorLeft: return anchor.left;
    case X::AnchorRightIn: return anchor.right - w + dx;
    case X::AnchorRight: return anchor.right + dx;
    case X::ParentRight: return parent.m_Width;
    case X::LeftOfAnchor: return anchor.left - w - dx;
    case X::Offset: return dx;
    case X::Pointer: break;
    }
    return 0;
}

int64_t PlaceY(EPlaceY rule, const CParentMetrics& parent, const CIntRect& anchor, int64_t h, int64_t dy)
{
    switch (rule) {
    case Y::ClientTop: return parent.m_ClientTop + dy;
    case Y::Offset: return dy;
    case Y::FromBottom: return parent.m_Height - h - dy;
    case Y::Centred: return std::min((parent.m_VisibleHeight - h) / 2, parent.m_VisibleHeight - h);
    case Y::BelowAnchor: return anchor.bottom + dy;
    case Y::AnchorTop: return anchor.top;
    case Y::AnchorMiddle: return anchor.top - (h - (int64_t(anchor.bottom) - anchor.top)) / 2;
    case Y::AnchorBottom: return anchor.bottom - h;
    case Y::Zero:
    case Y::Pointer: break;
    }
    return 0;
}

} // namespace

void CJWindow::Place(int32_t code, CJWindow* reference, int32_t dx, int32_t dy, uint32_t flags)
{
    flags |= m_PlacementFlags;
    if (code == kPlaceNone)
        return;
    const CPlacementRule* rule = RuleOf(code);
    // A code without the window it aligns to behaves as code 1.
    if (rule && ((rule->m_Anchor == Previous && !m_pPreviousSibling) || (rule->m_Anchor == Reference && !reference))) {
        code = kPlaceTopLeft;
        rule = RuleOf(code);
    }
    if (!rule) {
        // Unknown codes leave the window where it is; negative ones set that place anew.
        if (code < 0)
            SetPosition(m_Rect.left, m_Rect.top);
    } else {
        // Distances and positions may come from form data: they are summed in 64 bits
        // and saturated into the window's coordinates.
        const CParentMetrics parent = MetricsOf(m_pParent);
        const int64_t unit = (flags & kPlacePixels) ? 1 : GetLayoutUnit();
        int64_t offsetX = int64_t(dx) * unit;
        if (dx == kPlaceDefault)
            offsetX = rule->m_Dx == kMargin ? parent.m_Margin : rule->m_Dx == kSpacing ? parent.m_Spacing : 0;
        int64_t offsetY = int64_t(dy) * unit;
        if (dy == kPlaceDefault)
            offsetY = rule->m_Dy == kAsDx ? offsetX : rule->m_Dy == EDefaultDy::Spacing ? parent.m_Spacing : 1;

        if (code == kPlaceAtPointer) {
            PlaceAtPointer(SaturateToInt32(offsetX), SaturateToInt32(offsetY));
        } else {
            const CJWindow* anchor = rule->m_Anchor == Reference  ? reference
                                     : rule->m_Anchor == Previous ? m_pPreviousSibling
                                                                  : nullptr;
            const CIntRect anchorRect = anchor ? anchor->GetRect() : CIntRect();
            const int64_t x = PlaceX(rule->m_X, parent, anchorRect, GetWidth(), offsetX);
            const int64_t y = PlaceY(rule->m_Y, parent, anchorRect, GetHeight(), offsetY);
            if (code == kPlaceRightOfParent)
                SetHeight(parent.m_Height);
            SetPosition(SaturateToInt32(x), SaturateToInt32(y));
        }
    }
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
