// CJWindow's life (construction, closing, destruction), its tick and drawing, focus and
// state, caption and shortcut, and geometry and scrolling.

#include "windows/JWindow.h"

#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ProxyFrame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/TextHelpers.h"
#include "windows/ChildWalk.h"
#include "windows/DimmedLook.h"
#include "windows/ScreenWindow.h"
#include "windows/SkinTheme.h"

#include <algorithm>

namespace {

int32_t Saturate(int64_t value) { return SaturateToInt32(value); }

// The sums are made in 64 bits and each edge is clamped on its own, so a rectangle pushed past the
// 32-bit range loses width or height instead of turning inside out.
void OffsetSaturated(CIntRect& rect, int64_t dx, int64_t dy)
{
    rect = CIntRect{Saturate(rect.left + dx), Saturate(rect.top + dy), Saturate(rect.right + dx),
                    Saturate(rect.bottom + dy)};
}

} // namespace

// Construction and destruction.

CJWindow::CJWindow(CJWindow* parent, const char* caption) { Init(parent, caption); }

CJWindow::CJWindow(CJWindow* parent, const CStr& caption)
{
    // Wide text survives the 8-bit caption path as "UNICODE-HEX<" runs.
    if (caption.IsWide())
        Init(parent, caption.ToNarrowText().GetText());
    else
        Init(parent, caption.GetText());
}

void* CJWindow::operator new(size_t size) noexcept { return EngineNew(size); }

// A true answer from DeferWindowMemory means it has taken charge of the block, so it must not be
// freed here as well.
void CJWindow::operator delete(void* block, size_t size) noexcept
{
    if (!DeferWindowMemory(block, size))
        EngineDelete(block, size);
}

// Common part of both constructors. The parent only lends its theme and transparency here:
// m_pParent is left null, so linking the window into the parent's child list is a separate step.
void CJWindow::Init(CJWindow* parent, const char* caption)
{
    NoteWindowBorn(this);
    m_ClosePending = false;
    m_pFont = g_DefaultWindowFont;
    m_pTheme = nullptr;
    if (parent)
        SetTheme(parent->GetTheme());
    if (!m_pTheme)
        SetTheme(&CJWindowClassicTheme::GetDefault());

    // -1 means not chosen yet. A value still -1 after the theme has been applied is replaced below
    // by four layout units.
    m_Margin = -1;
    m_Spacing = -1;
    SetLineRGB(186, 186, 186);
    SetBackgroundRGB(0, 0, 0);
    SetFocusRGB(96, 86, 79);
    SetSelectRGB(101, 91, 85);
    SetOutlineRGB(0, 0, 0);
    SetHighlightColor(CColor(63, 154, 255, 255));

    // Applied after the default colours so that the theme's choices win. The fields assigned
    // further down, such as the layer and the visible and enabled flags, overwrite whatever a
    // theme sets in them.
    if (m_pTheme)
        m_pTheme->ApplyTo(this, parent);

    m_ParseAmpersand = true;
    m_Caption.Empty();
    m_PlacementSection.Empty();
    m_HasPlacementSection = false;
    m_SaveSize = false;
    m_Rect = m_ScreenRect = m_VisibleRect = CIntRect();
    m_PlacementFlags = 0;
    m_pScrollState = nullptr;
    m_pParent = m_pFirstChild = m_pLastChild = m_pNextSibling = m_pPreviousSibling = nullptr;
    m_Focused = m_TabStop = m_ToolTipWithChildren = m_KeepsShortcut = false;
    m_TracksPointerWhenDisabled = m_PermanentOutline = m_Modal = false;
    m_Layer = 0;
    m_FirstDrawDone = false;
    m_CaptureMask = 0;
    m_Visible = true;
    m_Enabled = true;
    m_Transparent = parent ? parent->m_Transparent : false;

    // Read only now because the unit depends on m_pFont, which the theme may have replaced. A font
    // ascent of 10 gives a unit of 2 and so a margin and spacing of 8.
    const int32_t unit = GetLayoutUnit();
    if (m_Margin == -1)
        m_Margin = int8_t(unit * 4);
    if (m_Spacing == -1)
        m_Spacing = int8_t(unit * 4);

    // SetBevelUnits also stores its result as the default, so the thickness is derived from a font
    // only while no default exists.
    if (GetDefaultBevelThickness() == -1)
        SetBevelUnits(2);
    m_BevelThickness = int8_t(GetDefaultBevelThickness());

    EnsureWindowTexturesLoaded();

    // Comes last because SetCaption reads m_ParseAmpersand. A null caption leaves the text empty.
    if (caption)
        SetCaption(caption);
}

CJWindow::~CJWindow()
{
    // Recorded before anything is torn down, so code reached from here on that asks IsWindowGone
    // already gets the answer for this window.
    NoteWindowGone(this);
    g_RedrawAll = true;
    CScreenWindow::ForgetWindow(this);
    // Saved while the rectangle and the children are still intact.
    if (m_HasPlacementSection)
        SavePlacement(m_PlacementSection.GetText(), m_SaveSize);
    // The loop ends because each child's destructor calls RemoveChild on this window, which moves
    // m_pFirstChild on. Deleting a child in any other way would have to keep that unlinking.
    while (m_pFirstChild)
        delete m_pFirstChild;
    if (m_pParent)
        m_pParent->RemoveChild(this);
    delete m_pScrollState;
    m_pScrollState = nullptr;
    delete[] m_pRetained;
    m_pRetained = nullptr;
}

CRetainedDrawing* CJWindow::GetRetainedDrawing(ERetainedPart part)
{
    // One array, made on first use, holds the parts for both looks: part p of look 1 lies at
    // kRetainedPartCount + p. If the allocation fails the result is null, and the next call tries
    // again.
    if (!m_pRetained)
        m_pRetained = new (std::nothrow) CRetainedDrawing[kRetainedPartCount * kRetainedLookCount];
    const int32_t look = GetRetainedLook() == 1 ? 1 : 0;
    return m_pRetained ? &m_pRetained[look * kRetainedPartCount + part] : nullptr;
}

void AddColorToKey(CDrawKey& key, const CColor& color) { key << color.GetValue() << color.m_Rgb565; }

void AddPictureToKey(CDrawKey& key, const CFrame* picture)
{
    // The address alone would not show that the same frame now holds other pixels, so the content
    // serial goes in beside it.
    key << picture << (picture ? picture->GetContentSerial() : 0);
}

void AddFontToKey(CDrawKey& key, CFont* font)
{
    // A null font adds just its pointer. For a real one the properties are added too, since they
    // can change while the address stays the same.
    key << font;
    if (!font)
        return;
    AddColorToKey(key, font->GetColor());
    key << font->GetBlitType() << font->GetPointSizeValue() << font->GetFontFamily() << font->GeneratesAllCaps()
        << font->GetLineHeight();
}

void CJWindow::AddCaptionToKey(CDrawKey& key)
{
    AddFontToKey(key, m_pFont);
    AddColorToKey(key, m_HighlightColor);
    // Height and bevel belong to the caption's key because they decide the row of the shortcut
    // underline. The enabled and dimmed states decide whether the underline is drawn at all.
    key << m_Caption << m_ShortcutIndex << m_ShortcutLength << GetHeight() << m_BevelThickness
        << IsEnabledWithParent() << IsDimmed();
}

void CJWindow::AddLookToKey(CDrawKey& key)
{
    // Builds on the caption's key, so a value that affects the caption needs adding only there.
    // Anything else that a retained window drawing depends on has to be added here or by the
    // caller, or an outdated drawing would be replayed.
    AddCaptionToKey(key);
    for (const CColor* color :
         {&m_BackgroundColor, &m_LineColor, &m_FocusColor, &m_SelectColor, &m_OutlineColor})
        AddColorToKey(key, *color);
    AddPictureToKey(key, GetBackgroundTexture());
    key << m_Rect << m_VisibleRect << m_ContentWidth << m_ContentHeight << GetScrollX() << GetScrollY()
        << m_Transparent << m_Focused << IsActive() << m_Enabled << GetWindowLibrariesSetCount();
}

void CJWindow::AddParentAreaToKey(CDrawKey& key) const
{
    key << m_Rect;
    if (m_pParent)
        key << m_pParent->GetScrollX() << m_pParent->GetScrollY() << m_pParent->GetWidth() << m_pParent->GetHeight();
}

bool CJWindow::Close()
{
    // The window no longer exists when true is returned, so a caller may not touch its members
    // without asking IsWindowGone first.
    Destroy();
    return true;
}

void CJWindow::Destroy() { delete this; }

bool CJWindow::CloseAllChildren()
{
    // The scope spans the whole loop because IsWindowGone is asked about windows that Close may
    // have deleted. Children go last to first, and the first refusal stops the loop with the
    // earlier ones still open.
    CWindowDispatchScope scope;
    while (CJWindow* last = m_pLastChild) {
        if (!last->Close() || IsWindowGone(this))
            return false;
        // A child that answered true but stayed would be closed for ever.
        if (!IsWindowGone(last) && last->m_pParent == this && m_pLastChild == last)
            return false;
    }
    return true;
}

// Tick and drawing.

void CJWindow::Tick(float seconds)
{
    // Children tick before the window's own work. One of them may destroy this window, and then no
    // member may be read any more, hence the immediate return.
    if (m_pFirstChild) {
        CChildWalk walk(this);
        while (CJWindow* child = walk.Next()) {
            child->Tick(seconds);
            if (walk.IsParentGone())
                return;
        }
    }
    if (m_pScrollState && m_pScrollState->m_AutomaticScrollBars)
        UpdateScrollBars();
    // A pending close waits until the child walk is over and is the last step, as Close may delete
    // this window. The flag is cleared first so that a Close that keeps the window is not repeated
    // on every tick.
    if (m_ClosePending) {
        m_ClosePending = false;
        Close();
    }
}

COffsetClippedProxyFrame* CJWindow::AsWindowProxy(CFrameInterface* frame)
{
    return dynamic_cast<COffsetClippedProxyFrame*>(frame);
}

void CJWindow::Draw(CFrameInterface* frame)
{
    // Only children are painted here, and only through a window proxy; with another kind of frame
    // they are skipped. Layers other than 0 and 1 are not drawn by this method.
    if (m_pFirstChild) {
        if (COffsetClippedProxyFrame* proxy = AsWindowProxy(frame)) {
            CWindowDispatchScope scope;
            // The second pass only when a child is on another layer (none in the library).
            if (DrawLayer(*proxy, 0) && !IsWindowGone(this))
                DrawLayer(*proxy, 1);
            if (IsWindowGone(this))
                return;
        }
    }
    // The corner between two automatic scroll bars would be filled here; no window of
    // the library has them.
    if (!m_pParent)
        g_RedrawAll = false;
}

void CJWindow::DrawChildren(CFrameInterface* frame, uint8_t layer)
{
    if (m_pFirstChild)
        if (COffsetClippedProxyFrame* proxy = AsWindowProxy(frame))
            DrawLayer(*proxy, layer);
}

bool CJWindow::DrawLayer(COffsetClippedProxyFrame& proxy, uint8_t layer)
{
    // The result tells the caller that at least one child was passed over for its layer. It is
    // also false when this window was destroyed during the walk.
    bool otherLayers = false;
    CChildWalk walk(this, CChildWalk::kBackToFront);
    while (CJWindow* child = walk.Next()) {
        if (child->m_Layer != layer) {
            otherLayers = true;
            continue;
        }
        // Sent once, and before the visibility test, so a hidden child gets it too. The flag is
        // set first to keep a nested drawing from sending it again. The handler may delete the
        // child or move it to another parent, which the checks below catch.
        if (!child->m_FirstDrawDone) {
            child->m_FirstDrawDone = true;
            child->OnChildNotify(nullptr, kNotifyFirstDraw);
            if (walk.IsParentGone())
                return false;
            if (IsWindowGone(child) || child->m_pParent != this)
                continue;
        }
        // SetRect turns an empty visible rectangle into all zeros, so this test drops children
        // that are clipped away as well as those wholly left of or above the screen origin.
        if (!child->m_Visible || child->m_VisibleRect.right <= 0 || child->m_VisibleRect.bottom <= 0)
            continue;
        // The one proxy is shared by the whole tree, so its offset and clip are saved here and put
        // back on every path that changed them, including the early return.
        const int32_t savedX = proxy.GetOffsetX();
        const int32_t savedY = proxy.GetOffsetY();
        const CIntRect savedClip = proxy.GetTargetClipRect();
        // Sets the proxy to the child's content coordinates. A child at screen left 100 that is
        // scrolled by 30 gets the offset -70, which pairs content x 30 with screen x 100.
        // m_ClipRect is in the same coordinates.
        proxy.SetOffset(Saturate(int64_t(child->GetScrollX()) - child->m_ScreenRect.left),
                        Saturate(int64_t(child->GetScrollY()) - child->m_ScreenRect.top));
        proxy.SetClipRect(child->m_ClipRect);
        child->Draw(&proxy);
        if (walk.IsParentGone()) {
            proxy.SetOffset(savedX, savedY);
            proxy.SetTargetClipRect(savedClip);
            return false;
        }
        // The child may have been deleted by its own Draw, so it is checked before its flags are
        // read.
        if (!IsWindowGone(child) && (child->m_TabStop || child->m_PermanentOutline)) {
            const bool focusOutline = child->m_Focused && g_KeyboardNavigation;
            if (focusOutline || child->m_PermanentOutline) {
                // The outline lies one pixel outside the child, where the child's own clip would
                // cut it off. It is therefore drawn in this window's coordinates and clip, with
                // this window's colours; the focus colour wins over the permanent one.
                proxy.SetOffset(Saturate(int64_t(GetScrollX()) - m_ScreenRect.left),
                                Saturate(int64_t(GetScrollY()) - m_ScreenRect.top));
                proxy.SetClipRect(m_ClipRect);
                child->DrawOutline(&proxy, focusOutline ? m_FocusColor : m_OutlineColor);
            }
        }
        proxy.SetOffset(savedX, savedY);
        proxy.SetTargetClipRect(savedClip);
    }
    return otherLayers;
}

void CJWindow::DrawOutline(CFrameInterface* frame, const CColor& color)
{
    // m_Rect is in the parent's coordinates, so the frame must be set up for the parent. Edges 10
    // and 50 become 9 and 51.
    const CIntRect outline{Saturate(int64_t(m_Rect.left) - 1), Saturate(int64_t(m_Rect.top) - 1),
                           Saturate(int64_t(m_Rect.right) + 1), Saturate(int64_t(m_Rect.bottom) + 1)};
    CRetainedDraw retained(frame, GetRetainedDrawing(kRetainedOutline));
    AddColorToKey(retained.Key(), color);
    retained.Key() << outline;
    if (!retained.Replay())
        frame->DrawRectOutline(outline, color);
}

void CJWindow::DrawCaption(CFrameInterface* frame, int32_t x, int32_t y, int32_t justification)
{
    if (!m_pFont)
        return;
    const bool dimmed = !IsEnabledWithParent() || IsDimmed();
    if (dimmed) {
        // Has to stay alive until the text is drawn, which is why the call is made inside this
        // block.
        const CDimmedLook dim;
        DrawCaptionText(frame, x, y, justification, true);
    } else {
        DrawCaptionText(frame, x, y, justification, false);
    }
}

void CJWindow::DrawCaptionText(CFrameInterface* frame, int32_t x, int32_t y, int32_t justification, bool dimmed)
{
    const CColor& glyph = m_HighlightColor;
    // Three captions stand for small drawings: an up arrow, a down arrow and a cross. They are
    // placed around (x, y) as given, without regard to justification, font or shortcut.
    if (m_Caption == "/\\") {
        frame->DrawLine(x, y - 2, x, y + 1, glyph);
        frame->SetPixel(x - 1, y - 1, glyph);
        frame->SetPixel(x + 1, y - 1, glyph);
        return;
    }
    if (m_Caption == "\\/") {
        frame->DrawLine(x, y - 2, x, y + 1, glyph);
        frame->SetPixel(x - 1, y, glyph);
        frame->SetPixel(x + 1, y, glyph);
        return;
    }
    if (m_Caption == "><") {
        frame->DrawLine(x - 3, y - 2, x + 1, y + 2, glyph);
        frame->DrawLine(x + 1, y - 2, x - 3, y + 2, glyph);
        return;
    }
    // Justification is settled here by moving x, so the text is later drawn as left-justified. A
    // centred text 15 wide moves left by 7, a right-justified one by 15.
    const uint32_t width = m_pFont->GetTextWidth(m_Caption);
    if (justification == 1)
        x -= int32_t(width / 2);
    else if (justification == 2)
        x -= int32_t(width);
    if (!dimmed && m_ShortcutIndex != 255) {
        // The underline starts after the text before the mark and is one pixel shorter at each
        // end: with 20 before and 8 marked it runs from x + 21 up to, but not including, x + 27.
        // The row is held inside the window's last line.
        const int32_t before = int32_t(m_pFont->GetTextWidth(m_Caption, m_ShortcutIndex));
        const int32_t marked = int32_t(m_pFont->GetTextWidth(m_Caption.Mid(m_ShortcutIndex), m_ShortcutLength));
        int32_t row = y + m_pFont->GetLineHeight() + m_BevelThickness / 2;
        if (row > GetHeight() - 1)
            row = GetHeight() - 1;
        CColor underline = m_HighlightColor;
        underline.SetRgba(underline.m_Red, underline.m_Green, underline.m_Blue,
                          int(255.0f * GetTransparentMaskBlitType().GetOpacity()));
        frame->FillRect(CIntRect{x + before + 1, row, x + before + marked - 1, row + 1}, underline);
    }
    m_pFont->DrawLines(frame, x, y, m_Caption, 0, kJustifyLeft);
}

// Focus, visibility and state.

void CJWindow::SetFocused(bool focused)
{
    m_Focused = focused;
    // Focus goes down through first children only; other siblings keep the flag they have.
    if (m_pFirstChild)
        m_pFirstChild->SetFocused(focused);
}

void CJWindow::OnChildNotify(CJWindow* child, int32_t code)
{
    // Passes the notice up unchanged, so an ancestor still sees which window sent it. The
    // first-draw notice stops here, at the direct parent.
    if (code != kNotifyFirstDraw && m_pParent)
        m_pParent->OnChildNotify(child, code);
}

void CJWindow::NotifyParent(int32_t code)
{
    if (m_pParent)
        m_pParent->OnChildNotify(this, code);
}

void CJWindow::Show(bool visible, bool notify)
{
    if (m_Visible == visible)
        return;
    m_Visible = visible;
    // Hiding uncovers whatever lay beneath, so everything has to be redrawn.
    if (!visible)
        g_RedrawAll = true;
    // OnVisibilityChanged may destroy this window; the scope covers the check that follows it.
    CWindowDispatchScope scope;
    OnVisibilityChanged(visible);
    if (!notify || IsWindowGone(this) || !m_pParent)
        return;
    // Showing activates this window, while hiding activates the next sibling. When the last
    // sibling is hidden, nothing is activated in its place.
    if (visible)
        m_pParent->ActivateChild(this);
    else if (m_pNextSibling)
        m_pParent->ActivateChild(m_pNextSibling);
}

bool CJWindow::IsShownRecursively() const { return m_Visible && (!m_pParent || m_pParent->IsShownRecursively()); }

void CJWindow::UpdateCommandState()
{
    CChildWalk walk(this);
    while (CJWindow* child = walk.Next())
        child->UpdateCommandState();
}

// Activity is a property of the whole tree: the topmost window's focus flag answers for every
// window below it.
bool CJWindow::IsActive() const { return m_pParent ? m_pParent->IsActive() : m_Focused; }

void CJWindow::NotifyVisibleChildren()
{
    // A hidden window ends the walk for its whole subtree, even for children that are visible
    // themselves.
    if (!m_Visible)
        return;
    CChildWalk walk(this);
    while (CJWindow* child = walk.Next())
        child->NotifyVisibleChildren();
}

void CJWindow::SetTransparent(bool transparent)
{
    m_Transparent = transparent;
    for (CJWindow* child = m_pFirstChild; child; child = child->m_pNextSibling)
        child->SetTransparent(transparent);
}

// Looks one level up only: a disabled grandparent does not count unless the parent is disabled
// too.
bool CJWindow::IsEnabledWithParent() const { return m_Enabled && (!m_pParent || m_pParent->m_Enabled); }

// Whole division: an ascent of 12 gives 2, and one below 5 gives 0, as does having no font.
int32_t CJWindow::GetLayoutUnit() const { return m_pFont ? m_pFont->GetAscent() / 5 : 0; }

void CJWindow::SetBevelUnits(int32_t units)
{
    m_BevelThickness = int8_t(units * GetLayoutUnit());
    SetDefaultBevelThickness(m_BevelThickness);
}

// Caption and shortcut.

void CJWindow::SetShortcutKey(uint32_t letter) { m_ShortcutLetter = uint8_t(FoldUpper(letter)); }

bool CJWindow::ClearShortcut()
{
    // 255 is the mark for no shortcut, since 0 is a valid index.
    m_ShortcutIndex = 255;
    m_ShortcutLength = 0;
    m_ShortcutLetter = 0;
    return false;
}

void CJWindow::SetCaption(const char* text)
{
    m_Caption.Empty();
    // The old mark refers to the old text, so it is dropped even when the new text is null or has
    // no marker.
    ClearShortcut();
    if (!text)
        return;
    m_Caption = text;
    m_Caption.DecodeNarrowText();
    if (!m_ParseAmpersand)
        return;
    const int first = m_Caption.FindChar('&');
    if (first < 0)
        return;
    const unsigned index = unsigned(first);
    // With the marker removed, the same index now names the marked character. A character of code
    // 1 directly behind the marker is removed too.
    m_Caption.Delete(index, 1);
    if (m_Caption.GetAt(index) == 1)
        m_Caption.Delete(index, 1);
    // One marker marks a single character: "&Save" gives index 0, length 1 and letter S. A second
    // one ends a longer mark: "Save &As& file" gives index 5, length 2 and no letter. Both markers
    // leave the text.
    const int second = m_Caption.FindChar('&');
    unsigned length = 1;
    uint32_t letter = 0;
    if (second < 0) {
        const uint32_t c = FoldUpper(m_Caption.GetAt(index));
        // The letter is kept in 8 bits, so a wider character can be underlined but gets no letter.
        letter = c < 256 ? c : 0;
    } else {
        // A second marker before the first (only possible as "&&") leaves nothing marked.
        length = unsigned(second) >= index ? unsigned(second) - index : 0;
        m_Caption.Delete(unsigned(second), 1);
    }
    // The index is kept in 8 bits with 255 meaning none: a marker further in marks
    // nothing rather than a wrong character.
    if (index >= 255)
        return;
    m_ShortcutIndex = uint8_t(index);
    m_ShortcutLength = uint8_t(length < 255 ? length : 255);
    m_ShortcutLetter = uint8_t(letter);
}

int32_t CJWindow::FindShortcutInCaption(uint32_t letter)
{
    // An existing mark wins, whatever letter is asked for.
    if (m_ShortcutIndex != 255)
        return m_ShortcutIndex;
    // The upper-case form is looked for first, so E in "Set Exit" marks index 4 and not the
    // earlier small e. A hit is stored as the shortcut and is underlined from then on; index 255
    // and beyond count as not found.
    int position = m_Caption.FindChar(uint16_t(FoldUpper(letter)));
    if (position < 0)
        position = m_Caption.FindChar(uint16_t(FoldLower(letter)));
    if (position < 0 || position >= 255)
        return -1;
    m_ShortcutIndex = uint8_t(position);
    m_ShortcutLength = 1;
    m_ShortcutLetter = uint8_t(FoldUpper(letter));
    return position;
}

int32_t CJWindow::GetCaptionInt() const { return m_Caption.ToInt(); }

double CJWindow::GetCaptionFloat() const { return m_Caption.ToFloat(); }

void CJWindow::SetCaptionInt(int32_t value)
{
    CStr text;
    text.Format("%d", value);
    SetCaption(text.GetText());
}

void CJWindow::SetCaptionFloat(double value)
{
    CStr text;
    // %g keeps six significant digits, so 1234567 becomes 1.23457e+06 and GetCaptionFloat reads
    // back the rounded value.
    text.Format("%g", value);
    SetCaption(text.GetText());
}

// Geometry and scrolling.

void CJWindow::SetRect(const CIntRect& rect)
{
    // m_Rect is relative to the parent's content; the other rectangles are derived from it here.
    // Code that changes the position, size or scrolling must therefore end in this method.
    m_Rect = rect;
    const CJScrollState* scroll = m_pScrollState;
    // A content size of 0 in the scroll state means as large as the window.
    m_ContentWidth = scroll && scroll->m_ContentWidth ? scroll->m_ContentWidth
                                                      : Saturate(int64_t(rect.right) - rect.left);
    m_ContentHeight = scroll && scroll->m_ContentHeight ? scroll->m_ContentHeight
                                                        : Saturate(int64_t(rect.bottom) - rect.top);
    if (!m_pParent) {
        m_ScreenRect = m_VisibleRect = rect;
    } else {
        m_ScreenRect = rect;
        // With the parent at screen left 100 and scrolled by 30, a child at left 50 lands at 120.
        OffsetSaturated(m_ScreenRect, int64_t(m_pParent->m_ScreenRect.left) - m_pParent->GetScrollX(),
                        int64_t(m_pParent->m_ScreenRect.top) - m_pParent->GetScrollY());
        m_VisibleRect = m_ScreenRect;
        // The parent's visible rectangle is already cut by its own ancestors, so one level of
        // clipping is enough. This holds only if the parent is updated before its children.
        const CIntRect& outer = m_pParent->m_VisibleRect;
        m_VisibleRect.left = std::max(m_VisibleRect.left, outer.left);
        m_VisibleRect.top = std::max(m_VisibleRect.top, outer.top);
        m_VisibleRect.right = std::min(m_VisibleRect.right, outer.right);
        m_VisibleRect.bottom = std::min(m_VisibleRect.bottom, outer.bottom);
        if (m_VisibleRect.IsEmpty())
            m_VisibleRect = CIntRect();
    }
    // The visible part again, but in this window's content coordinates, as DrawLayer hands it to
    // the proxy.
    m_ClipRect = m_VisibleRect;
    OffsetSaturated(m_ClipRect, int64_t(GetScrollX()) - m_ScreenRect.left, int64_t(GetScrollY()) - m_ScreenRect.top);
    if (m_pScrollState && m_pScrollState->m_AutomaticScrollBars)
        UpdateScrollBars();
    // Each child gets its own unchanged rectangle again, which recomputes its screen, visible and
    // clip rectangles from the new ones here. The next sibling is read beforehand in case the
    // child leaves the list.
    for (CJWindow* child = m_pFirstChild; child;) {
        CJWindow* next = child->m_pNextSibling;
        child->SetRect(child->m_Rect);
        child = next;
    }
}

void CJWindow::SetSize(int32_t width, int32_t height)
{
    SetRect(CIntRect{m_Rect.left, m_Rect.top, Saturate(int64_t(m_Rect.left) + width), Saturate(int64_t(m_Rect.top) + height)});
}

void CJWindow::SetPosition(int32_t x, int32_t y)
{
    SetRect(CIntRect{x, y, Saturate(int64_t(x) + GetWidth()), Saturate(int64_t(y) + GetHeight())});
}

void CJWindow::SetX(int32_t x) { SetPosition(x, m_Rect.top); }

void CJWindow::SetY(int32_t y) { SetPosition(m_Rect.left, y); }

void CJWindow::SetWidth(int32_t width) { SetSize(width, GetHeight()); }

void CJWindow::SetHeight(int32_t height) { SetSize(GetWidth(), height); }

int32_t CJWindow::GetClientWidth() const
{
    // Automatic scroll bars would take their thickness here; none is ever made.
    return GetWidth() - GetClientLeft();
}

int32_t CJWindow::GetClientHeight() const { return GetHeight() - GetClientTop(); }

bool CJWindow::LocalVisibleRect(int32_t xInset, int32_t yInset, CIntRect& rect) const
{
    const int64_t left = int64_t(m_ScreenRect.left) + GetClientLeft();
    const int64_t top = int64_t(m_ScreenRect.top) + GetClientTop();
    // The insets shrink the client area on both sides before it is cut to what is visible. If
    // nothing is left, the result is false and rect keeps its old value.
    CIntRect client{Saturate(left + xInset), Saturate(top + yInset), Saturate(left + GetClientWidth() - xInset),
                    Saturate(top + GetClientHeight() - yInset)};
    client.left = std::max(client.left, m_VisibleRect.left);
    client.top = std::max(client.top, m_VisibleRect.top);
    client.right = std::min(client.right, m_VisibleRect.right);
    client.bottom = std::min(client.bottom, m_VisibleRect.bottom);
    if (client.IsEmpty())
        return false;
    OffsetSaturated(client, int64_t(GetScrollX()) - m_ScreenRect.left, int64_t(GetScrollY()) - m_ScreenRect.top);
    rect = client;
    return true;
}

CJScrollState* CJWindow::GetScrollState()
{
    if (!m_pScrollState)
        m_pScrollState = new CJScrollState();
    return m_pScrollState;
}

void CJWindow::ReleaseScrollState()
{
    // A state with nothing set is given back, so a pointer from GetScrollState may be dead after
    // this call.
    if (m_pScrollState && m_pScrollState->IsAllZero()) {
        delete m_pScrollState;
        m_pScrollState = nullptr;
    }
}

void CJWindow::SetContentSize(int32_t width, int32_t height)
{
    CJScrollState* state = GetScrollState();
    if (!state)
        return;
    // Compared before the new values are stored; the rectangles are worked out again only on a
    // real change.
    const bool changed = state->m_ContentWidth != width || state->m_ContentHeight != height;
    state->m_ContentWidth = width;
    state->m_ContentHeight = height;
    ReleaseScrollState();
    if (changed)
        SetRect(m_Rect);
}

void CJWindow::SetScrollOffset(int32_t x, int32_t y)
{
    CJScrollState* state = GetScrollState();
    if (!state)
        return;
    // The upper limit comes before the lower one. Content 100 in a client width of 80 turns x = 50
    // into 20; content 60 gives -20, which the clamp below makes 0. A content size of 0 sets no
    // upper limit.
    if (state->m_ContentWidth && state->m_ContentWidth < GetClientWidth() + x)
        x = state->m_ContentWidth - GetClientWidth();
    if (state->m_ContentHeight && state->m_ContentHeight < GetClientHeight() + y)
        y = state->m_ContentHeight - GetClientHeight();
    state->m_ScrollX = x < 0 ? 0 : x;
    state->m_ScrollY = y < 0 ? 0 : y;
    ReleaseScrollState();
    // The window itself stays in place; this moves the children to the new offset.
    SetRect(m_Rect);
}

void CJWindow::SetScrollX(int32_t x)
{
    // Skips a recomputation of the whole subtree when the offset would not change.
    if (x != GetScrollX())
        SetScrollOffset(x, GetScrollY());
}

void CJWindow::SetScrollY(int32_t y)
{
    if (y != GetScrollY())
        SetScrollOffset(GetScrollX(), y);
}

void CJWindow::ScrollBy(int32_t dx, int32_t dy) { SetScrollOffset(GetScrollX() + dx, GetScrollY() + dy); }

bool CJWindow::IsRectTaken(const CIntRect& screenRect, const CJWindow* except) const
{
    for (const CJWindow* child = m_pFirstChild; child; child = child->m_pNextSibling) {
        // Descendants are searched first, including those of the excepted window. Only an exact
        // match of all four edges counts, not an overlap, and this window's own rectangle is not
        // compared.
        if (child->IsRectTaken(screenRect, except))
            return true;
        if (child != except && child->m_ScreenRect == screenRect)
            return true;
    }
    return false;
}

// Cursors, tips and textures.

CSequence* CJWindow::GetCursor(CIntPoint) { return GetCursorFrame(kCursorPointer); }

// The request climbs until an ancestor overrides this; without one the answer is false.
bool CJWindow::ShowToolTip(CIntPoint point) { return m_pParent ? m_pParent->ShowToolTip(point) : false; }

CFrame* CJWindow::GetBackgroundTexture()
{
    // The theme's texture comes first; without one the choice depends on whether the window tree
    // is active.
    if (m_pTheme)
        if (CFrame* texture = m_pTheme->GetBackgroundTexture(this))
            return texture;
    return IsActive() ? GetActiveWindowTexture() : GetInactiveWindowTexture();
}
