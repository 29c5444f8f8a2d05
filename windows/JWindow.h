#pragma once

// windows/, file by file: CJWindow (here; its life and drawing in JWindow.cpp, the
// child list and tab order in JWindowChildren.cpp, placement in JWindowPlacement.cpp,
// input routing in JWindowRouting.cpp, and the toolkit-wide state declared at the end
// of this header in JWindowGlobals.cpp); points and the point-in-rectangle test
// (IntPoint.h); the root CScreenWindow (ScreenWindow.h), mouse and keyboard
// (MouseState.h, KeyboardState.h), child walks (ChildWalk.h); themes, skins and
// painters (SkinTheme.h, AlphaSkinTheme.h with its bordered backgrounds in
// AlphaSkinDrawing.cpp, SkinBorder.h, WindowPainter.h, AlphaPainters.h,
// ClassicPainters.h, SkinThemeLibrary.h) and pictures at the menu's scale
// (ScaledPicture.h); framed and theme windows (FramedWindow.h, ThemeWindow.h, Bevel.h);
// the controls (StaticText.h, EditBox.h, ProgressBar.h, ScrollBar.h, Button.h,
// CheckBox.h, ImageButton.h, SequenceWindow.h); the lists (Header.h, ListBox.h with its
// rows, drawing and input in ListBoxRows.cpp, ListBoxDrawing.cpp and ListBoxInput.cpp,
// ListRows.h, ChoiceBox.h, GridWindow.h); clips (NarrowedClip.h, WidenedClip.h), the
// clipboard (Clipboard.h), the dimmed look (DimmedLook.h) and sounds (Sounds.h).

#include "graphics/frames/Color.h"
#include "graphics/frames/IntRect.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"
#include "windows/IntPoint.h"

#include <cstddef>
#include <cstdint>

class CFont;
class CFrame;
class CFrameInterface;
class CFrameLibrary;
class CJScrollBar;
class CJWindow;
class CDrawKey;
class COffsetClippedProxyFrame;
class CRetainedDrawing;
class CScreenWindow;
class CSequence;
class CSkinTheme;

// Placement codes of CJWindow::Place: where a window goes relative to its parent, a
// reference window or its previous sibling.
enum EPlacementCode : int32_t
{
    kPlaceNone = 0,
    kPlaceTopLeft = 1,           // client top-left + (dx, dy), margin
    kPlaceTopRight = 2,          // right edge - dx, client top + dy
    kPlaceTopRightOuter = 3,     // right edge - dx, dy
    kPlaceBottomRight = 4,       // right and bottom edges - (dx, dy)
    kPlaceTopLeftSpaced = 5,     // client top-left + (dx, dy), spacing
    kPlaceCentred = 6,           // centred in the parent's visible size
    kPlaceBelowReference = 7,    // below the reference, left-aligned
    kPlaceBelowPrevious = 8,     // below the previous sibling, left-aligned
    kPlaceBelowReferenceRight = 9,
    kPlaceBelowPreviousRight = 10,
    kPlaceBelowReferenceCentred = 11,
    kPlaceBelowPreviousCentred = 12,
    kPlaceRightOfReference = 13, // top-aligned
    kPlaceRightOfPrevious = 14,
    kPlaceRightOfReferenceCentred = 15,
    kPlaceRightOfPreviousCentred = 16,
    kPlaceRightOfReferenceBottom = 17,
    kPlaceRightOfPreviousBottom = 18,
    kPlaceRightOfParent = 19,    // just right of the parent, as tall as it
    kPlaceLeftOfReference = 20,
    kPlaceLeftOfPrevious = 21,
    kPlaceAtPointer = 22,        // pop-ups at the pointer, kept inside the parent
    kPlaceBottomLeft = 23,
};

// Placement flags.
constexpr uint32_t kPlaceNoGrow = 1;       // the parent does not grow to fit
constexpr uint32_t kPlacePixels = 2;       // distances are pixels, not layout units
constexpr uint32_t kPlaceGrowNoMargin = 4; // the parent grows without its margin
// The default distance of a placement code, and the default margin of GrowToFit.
constexpr int32_t kPlaceDefault = -1000;

// Codes of OnChildNotify.
constexpr int32_t kNotifyFirstDraw = 2; // the child is drawn for the first time (child null)

// Engine key codes the windows react to (produced from the host's messages).
constexpr uint32_t kKeyCopy = 3;
constexpr uint32_t kKeyCopyAlternative = 4;
constexpr uint32_t kKeyHome = 5;
constexpr uint32_t kKeyUp = 6;
constexpr uint32_t kKeyPageUp = 7;
constexpr uint32_t kKeyBackspace = 8;
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyDown = 10;
constexpr uint32_t kKeyLeft = 11;
constexpr uint32_t kKeyRight = 12;
constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kKeyEnd = 14;
constexpr uint32_t kKeyPageDown = 15;
constexpr uint32_t kKeyInsert = 16;
constexpr uint32_t kKeyDelete = 17;
constexpr uint32_t kKeyF4 = 20;
constexpr uint32_t kKeyPaste = 22;
constexpr uint32_t kKeyCut = 24;
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyDefaultAction = 250;

// Cursor ids of the cursor table.
constexpr int32_t kCursorPointer = 0;
constexpr int32_t kCursorText = 1;
constexpr int32_t kCursorFinger = 23;
constexpr int32_t kCursorCount = 24;

// A window's scroll position and content size, made when first needed and freed
// again when every field is zero. The automatic scroll bars are never switched on in
// this library; the fields keep their place for the windows that would use them.
struct CJScrollState : CEngineAllocated
{
    int32_t m_ScrollX = 0;
    int32_t m_ScrollY = 0;
    int32_t m_ContentWidth = 0; // 0: the window's own size
    int32_t m_ContentHeight = 0;
    uint8_t m_AutomaticScrollBars = 0;
    CJScrollBar* m_pVerticalBar = nullptr;
    CJScrollBar* m_pHorizontalBar = nullptr;

    bool IsAllZero() const
    {
        return m_ScrollX == 0 && m_ScrollY == 0 && m_ContentWidth == 0 && m_ContentHeight == 0 &&
               m_AutomaticScrollBars == 0 && !m_pVerticalBar && !m_pHorizontalBar;
    }
};

// The base of every window of the toolkit: a plain object in a tree, with a rectangle
// in its parent's content coordinates, drawn into the frame the root hands down.
//
// The child list is the z-order: the first child is in front and, while the parent is
// focused, holds the focus. The parent owns its children.
//
// Points of the pointer operations are screen points; a point is inside a window when
// it lies inside the window's visible rect. Routing walks the children front to back
// and stops after a modal child.
//
// Windows may delete themselves and each other from any handler or tick: a window
// deleted while input or a tick is being delivered keeps its memory until the
// delivery ends, and every walk over children skips the windows that are gone (see
// CChildWalk).
class CJWindow
{
public:
    CJWindow(CJWindow* parent, const char* caption);
    CJWindow(CJWindow* parent, const CStr& caption);
    CJWindow(const CJWindow&) = delete;
    CJWindow& operator=(const CJWindow&) = delete;

    static void* operator new(size_t size) noexcept;
    // While input or a tick is being delivered the memory is kept until it ends.
    static void operator delete(void* block, size_t size) noexcept;

    // Lifetime and theme.
    virtual ~CJWindow();
    virtual void SetTheme(CSkinTheme* theme) { m_pTheme = theme; }
    virtual CSkinTheme* GetTheme() const { return m_pTheme; }
    // Every child's tick, then the scroll bars, then a pending close.
    virtual void Tick(float seconds);
    // The children, layer 0 then layer 1 (frame: the root's proxy).
    virtual void Draw(CFrameInterface* frame);
    // Between the background and the border of a textured window.
    virtual void DrawOverBackground(CFrameInterface*) {}
    virtual bool IsDimmed() const { return false; }
    // The close runs at the end of the next tick.
    virtual void CloseLater() { m_ClosePending = true; }
    // May refuse (false); the base destroys the window.
    virtual bool Close();
    virtual void Destroy();
    // Closes the last child until none is left; false as soon as one refuses.
    virtual bool CloseAllChildren();
    // The rect grown by one pixel, in the parent's content coordinates.
    virtual void DrawOutline(CFrameInterface* frame, const CColor& color);

    // Pointer and keys (JWindowRouting.cpp).
    virtual bool ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed);
    virtual bool MouseDown(int32_t button, CIntPoint point);
    virtual bool MouseUp(int32_t button, CIntPoint point);
    virtual bool MouseRepeat(int32_t button, CIntPoint point);
    virtual bool MouseMove(CIntPoint point, CIntPoint delta, CSequence*& cursor);
    // True takes the buttons of the mask as a capture of this window.
    virtual bool Drag(CIntPoint, CIntPoint, uint32_t, CSequence*&) { return false; }
    virtual void EndDrag(CIntPoint, uint32_t) {}
    virtual void CancelDrag(uint32_t) {}
    virtual bool RouteToEnabledChildren(intptr_t a, intptr_t b);
    virtual bool MouseWheel(int32_t notches, CIntPoint point);
    virtual bool KeyPressed(uint32_t key);
    virtual bool ShortcutKey(uint32_t letter);
    // Buttons run their command.
    virtual bool Press() { return false; }

    virtual void SetFocused(bool focused);
    virtual void OnVisibilityChanged(bool) {}
    // Passed to the parent, except the first-draw notice.
    virtual void OnChildNotify(CJWindow* child, int32_t code);
    virtual bool Cut(int32_t flag);
    virtual bool Copy(int32_t flag);
    virtual bool Paste(int32_t flag);
    virtual bool DeleteSelection(int32_t flag);
    virtual void Show(bool visible, bool notify);
    virtual bool IsVisible() const { return m_Visible; }
    virtual bool IsShownRecursively() const;
    virtual void UpdateCommandState();
    virtual bool IsActive() const;

    // Child list (JWindowChildren.cpp; dx, dy and flags as for Place).
    virtual void AddChild(CJWindow* child, int32_t code, CJWindow* reference, int32_t dx, int32_t dy,
                          uint32_t flags);
    virtual void AddChildInFront(CJWindow* child, int32_t code, CJWindow* reference, int32_t dx, int32_t dy,
                                 uint32_t flags);
    virtual void RemoveChild(CJWindow* child);
    // Brings the child to the front, keeping the cyclic order, and activates this
    // window in its parent first.
    virtual void ActivateChild(CJWindow* child);
    virtual void SendChildToBack(CJWindow* child);
    // The next visible tab stop among the siblings, cyclically; never this window.
    virtual CJWindow* NextTabStop();
    virtual CJWindow* PreviousTabStop();
    virtual void NotifyParent(int32_t code);
    virtual bool IsScreenWindow() const { return false; }

    // Caption and shortcut.
    virtual void SetShortcutKey(uint32_t letter);
    virtual int32_t FindShortcutInCaption(uint32_t letter);
    virtual uint32_t GetShortcutKey() const { return m_ShortcutLetter; }
    virtual bool ClearShortcut();
    // '&' marks the shortcut ("Save &As"), "&ab&c" a range without a letter, and
    // "UNICODE-HEX<...>" runs become wide characters. Null empties the caption.
    virtual void SetCaption(const char* text);
    virtual const char* GetCaption() const { return m_Caption.GetText(); }
    virtual const CStr& GetCaptionString() const { return m_Caption; }
    virtual CFont* GetFont() const { return m_pFont; }
    virtual void SetFont(CFont* font) { m_pFont = font; }
    // Number text, free of the host's locale.
    virtual int32_t GetCaptionInt() const;
    virtual double GetCaptionFloat() const;
    virtual void SetCaptionInt(int32_t value);
    virtual void SetCaptionFloat(double value);

    // Colours.
    virtual void SetBackgroundColor(const CColor& color) { m_BackgroundColor = color; }
    virtual void SetBackgroundRGB(int32_t r, int32_t g, int32_t b) { m_BackgroundColor.SetRgba(r, g, b, 255); }
    virtual const CColor& GetBackgroundColor() const { return m_BackgroundColor; }
    virtual void SetLineRGB(int32_t r, int32_t g, int32_t b) { m_LineColor.SetRgba(r, g, b, 255); }
    virtual void SetHighlightColor(const CColor& color) { m_HighlightColor = color; }
    virtual const CColor& GetHighlightColor() const { return m_HighlightColor; }
    virtual void SetFocusRGB(int32_t r, int32_t g, int32_t b) { m_FocusColor.SetRgba(r, g, b, 255); }
    virtual void SetSelectRGB(int32_t r, int32_t g, int32_t b) { m_SelectColor.SetRgba(r, g, b, 255); }
    virtual void SetOutlineRGB(int32_t r, int32_t g, int32_t b) { m_OutlineColor.SetRgba(r, g, b, 255); }

    // Geometry (placement in JWindowPlacement.cpp).
    virtual void SetRect(const CIntRect& rect);
    virtual const CIntRect& GetRect() const { return m_Rect; }
    virtual void SetSize(int32_t width, int32_t height);
    virtual int32_t GetClientTop() const { return 0; }
    virtual int32_t GetClientLeft() const { return 0; }
    virtual void Place(int32_t code, CJWindow* reference, int32_t dx, int32_t dy, uint32_t flags);
    virtual void GrowToFit(CJWindow* child, int32_t margin);
    virtual bool IsRectTaken(const CIntRect& screenRect, const CJWindow* except) const;
    virtual bool HasChildren() const { return m_pFirstChild != nullptr; }
    virtual void CloseClient(intptr_t) {}
    virtual void NotifyVisibleChildren();
    virtual void RestorePlacement(const char* section, bool withSize);
    virtual void SavePlacement(const char* section, bool withSize);
    // The cursor over the point (relative to the window's screen top-left).
    virtual CSequence* GetCursor(CIntPoint point);
    // Climbs to the first window that shows a tip; the root hides it.
    virtual bool ShowToolTip(CIntPoint point);
    virtual CFrame* GetBackgroundTexture();
    virtual bool IsButtonLike() const { return false; }
    virtual bool IsDialogWindow() const { return false; }
    // Justification 0 left at x, 1 centred, 2 right-aligned.
    virtual void DrawCaption(CFrameInterface* frame, int32_t x, int32_t y, int32_t justification);
    virtual void UpdateScrollBars() {}

    // State.
    void SetTransparent(bool transparent);
    bool IsTransparent() const { return m_Transparent; }
    uint8_t GetLayer() const { return m_Layer; }
    void SetLayer(uint8_t layer) { m_Layer = layer; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }
    // The enabled flag and the parent's, one level only.
    bool IsEnabledWithParent() const;
    void SetModal(bool modal) { m_Modal = modal; }
    bool IsModal() const { return m_Modal; }
    bool IsFocused() const { return m_Focused; }
    void SetTabStop(bool tabStop) { m_TabStop = tabStop; }
    bool IsTabStop() const { return m_TabStop; }
    void SetToolTipWithChildren(bool on) { m_ToolTipWithChildren = on; }
    void SetKeepsShortcut(bool on) { m_KeepsShortcut = on; }
    void SetTracksPointerWhenDisabled(bool on) { m_TracksPointerWhenDisabled = on; }
    void SetPermanentOutline(bool on) { m_PermanentOutline = on; }
    void SetParseAmpersand(bool on) { m_ParseAmpersand = on; }
    bool IsClosePending() const { return m_ClosePending; }
    uint8_t GetCaptureMask() const { return m_CaptureMask; }
    void SetPlacementFlags(uint32_t flags) { m_PlacementFlags = flags; }
    uint32_t GetPlacementFlags() const { return m_PlacementFlags; }

    // Shortcut of the caption: 255 is none.
    uint8_t GetShortcutIndex() const { return m_ShortcutIndex; }
    uint8_t GetShortcutLength() const { return m_ShortcutLength; }

    // Distances: the margin and spacing are kept in 8 bits, so values above 127 wrap.
    int32_t GetMargin() const { return m_Margin; }
    int32_t GetSpacing() const { return m_Spacing; }
    void SetMargin(int32_t margin) { m_Margin = int8_t(margin); }
    void SetSpacing(int32_t spacing) { m_Spacing = int8_t(spacing); }
    int32_t GetBevelThickness() const { return m_BevelThickness; }
    // Thickness = units x the layout unit; it becomes the default of new windows too.
    void SetBevelUnits(int32_t units);
    // One layout unit of this window: its font's ascent / 5 (0 without a font).
    int32_t GetLayoutUnit() const;

    const CColor& GetLineColor() const { return m_LineColor; }
    const CColor& GetFocusColor() const { return m_FocusColor; }
    const CColor& GetSelectColor() const { return m_SelectColor; }
    const CColor& GetOutlineColor() const { return m_OutlineColor; }

    // Geometry.
    const CIntRect& GetVisibleRect() const { return m_VisibleRect; }
    const CIntRect& GetScreenRect() const { return m_ScreenRect; }
    const CIntRect& GetClipRect() const { return m_ClipRect; }
    int32_t GetWidth() const { return SaturateToInt32(int64_t(m_Rect.right) - m_Rect.left); }
    int32_t GetHeight() const { return SaturateToInt32(int64_t(m_Rect.bottom) - m_Rect.top); }
    int32_t GetContentWidth() const { return m_ContentWidth; }
    int32_t GetContentHeight() const { return m_ContentHeight; }
    int32_t GetClientWidth() const;
    int32_t GetClientHeight() const;
    void SetPosition(int32_t x, int32_t y);
    void SetX(int32_t x);
    void SetY(int32_t y);
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetContentSize(int32_t width, int32_t height);
    void SetScrollOffset(int32_t x, int32_t y);
    void SetScrollX(int32_t x);
    void SetScrollY(int32_t y);
    void ScrollBy(int32_t dx, int32_t dy);
    int32_t GetScrollX() const { return m_pScrollState ? m_pScrollState->m_ScrollX : 0; }
    int32_t GetScrollY() const { return m_pScrollState ? m_pScrollState->m_ScrollY : 0; }
    // The client area shrunk by the insets on both sides, within the visible rect, in
    // content coordinates; false when nothing of it is visible.
    bool LocalVisibleRect(int32_t xInset, int32_t yInset, CIntRect& rect) const;
    CJScrollState* GetScrollState();
    // Frees the state when every field is zero.
    void ReleaseScrollState();
    const CJScrollState* PeekScrollState() const { return m_pScrollState; }

    // Tree.
    CJWindow* GetParent() const { return m_pParent; }
    CJWindow* GetFirstChild() const { return m_pFirstChild; }
    CJWindow* GetLastChild() const { return m_pLastChild; }
    CJWindow* GetNextSibling() const { return m_pNextSibling; }
    CJWindow* GetPreviousSibling() const { return m_pPreviousSibling; }
    uint32_t CountChildren() const;
    CJWindow* GetRoot();
    // The root when it is a screen window, else null.
    CScreenWindow* GetScreenWindow();

    // Routing helpers (JWindowRouting.cpp).
    bool FocusNextChild();
    bool FocusPreviousChild();
    // Tool-tip requests to the screen window of the tree.
    void SetToolTipAt(CJWindow* requester, const char* text, int32_t x, int32_t y);
    void SetToolTip(CJWindow* requester, int32_t shortcutIndex, const char* text, int32_t x, int32_t y);
    // From inside MouseDown: repeats the current button on this window after the delay
    // and then every interval (0: the keyboard's repeat settings), in milliseconds.
    void ArmAutoRepeat(uint32_t delay, uint32_t interval);
    // Whether the slot of the current button has fired since it was armed.
    bool IsAutoRepeatFired();
    // Escape during a drag: the pointer goes back to the press point and the drag ends.
    void CancelCapture();
    CIntPoint GetPressPoint() const { return m_PressPoint; }

    // Draws the children of the layer back to front, each in its own coordinates and
    // clip (frame: the root's proxy; other frames draw no children).
    void DrawChildren(CFrameInterface* frame, uint8_t layer);

    // What the window draws the same way frame after frame, kept per part for the back
    // buffer (RetainedDrawing.h); null without memory.
    enum ERetainedPart : int32_t
    {
        kRetainedBackground,
        kRetainedBorder,
        kRetainedContent,
        kRetainedOutline,
        kRetainedPicture,
        kRetainedPartCount,
    };
    // The part's drawing for the look the window has now (GetRetainedLook).
    CRetainedDrawing* GetRetainedDrawing(ERetainedPart part);
    // A window that takes two looks in turn (a button pressed and not) keeps the
    // drawings of each apart, so that one look does not draw over the other's: the look
    // a page's button had before its last press is kept with the page, and replayed when
    // the page shows again with the pointer over it. 0 or 1.
    static constexpr int32_t kRetainedLookCount = 2;
    virtual int32_t GetRetainedLook() const { return 0; }
    // What DrawCaption depends on, for a retained drawing's key: the font, the caption,
    // its shortcut, the highlight colour, the height, the bevel and the dimmed look.
    void AddCaptionToKey(CDrawKey& key);
    // What the clip of a skin widened to the parent's area depends on.
    void AddParentAreaToKey(CDrawKey& key) const;
    // What a window's own drawing may depend on besides its class's state: the caption
    // (as above), the rectangles, the colours, the background texture and the flags of
    // its look.
    void AddLookToKey(CDrawKey& key);

protected:
    void Init(CJWindow* parent, const char* caption);
    // The offset-clipped proxy that the root draws through, or null.
    static COffsetClippedProxyFrame* AsWindowProxy(CFrameInterface* frame);

    CIntRect m_Rect;
    CIntRect m_VisibleRect;
    CIntRect m_ScreenRect;
    int32_t m_ContentWidth = 0;
    int32_t m_ContentHeight = 0;
    CIntRect m_ClipRect;
    uint32_t m_PlacementFlags = 0;
    CSkinTheme* m_pTheme = nullptr;
    CStr m_Caption;
    CStr m_PlacementSection;
    bool m_HasPlacementSection = false;
    bool m_SaveSize = false;
    uint8_t m_ShortcutIndex = 255;
    uint8_t m_ShortcutLength = 0;
    uint8_t m_ShortcutLetter = 0;
    bool m_Focused = false;
    bool m_TabStop = false;
    bool m_ToolTipWithChildren = false;
    bool m_KeepsShortcut = false;
    bool m_Visible = true;
    bool m_Enabled = true;
    bool m_TracksPointerWhenDisabled = false;
    bool m_PermanentOutline = false;
    bool m_Modal = false;
    bool m_Transparent = false;
    uint8_t m_Layer = 0;
    bool m_FirstDrawDone = false;
    uint8_t m_CaptureMask = 0;
    CIntPoint m_PressPoint;
    int8_t m_Margin = -1;
    int8_t m_Spacing = -1;
    int8_t m_BevelThickness = 0;
    bool m_ParseAmpersand = true;
    CFont* m_pFont = nullptr;
    CColor m_BackgroundColor;
    CColor m_LineColor;
    CColor m_HighlightColor;
    CColor m_FocusColor;
    CColor m_SelectColor;
    CColor m_OutlineColor;
    CJWindow* m_pParent = nullptr;
    CJWindow* m_pFirstChild = nullptr;
    CJWindow* m_pLastChild = nullptr;
    CJWindow* m_pNextSibling = nullptr;
    CJWindow* m_pPreviousSibling = nullptr;
    bool m_ClosePending = false;
    CJScrollState* m_pScrollState = nullptr;
    // kRetainedPartCount drawings for each look, made on first use.
    CRetainedDrawing* m_pRetained = nullptr;

private:
    void LinkAtBack(CJWindow* child);
    void LinkAtFront(CJWindow* child);
    void Unlink(CJWindow* child);
    // Called on a window before it is linked into a parent: when its front child is
    // not a visible tab stop, the next visible tab stop among its children comes to the
    // front (FocusNextChild), and g_KeyboardNavigation keeps its value.
    static void MoveFocusToTabStop(CJWindow* child);
    // Code 22 of Place (JWindowPlacement.cpp).
    void PlaceAtPointer(int32_t dx, int32_t dy);
    void DrawCaptionText(CFrameInterface* frame, int32_t x, int32_t y, int32_t justification, bool dimmed);
    // One pass of DrawChildren; whether a child of another layer was passed over.
    bool DrawLayer(COffsetClippedProxyFrame& proxy, uint8_t layer);
};

// What a font's glyphs and their drawing depend on, for a retained drawing's key.
void AddFontToKey(CDrawKey& key, CFont* font);
// A picture as a key names it: the frame and its pixels.
void AddPictureToKey(CDrawKey& key, const CFrame* picture);
void AddColorToKey(CDrawKey& key, const CColor& color);

// Toolkit-wide state (JWindowGlobals.cpp).
extern CFont* g_DefaultWindowFont;
extern bool g_RedrawAll;
extern bool g_KeyboardNavigation;
// The thickness copied into every new window; -1 until the first window sets it.
int32_t GetDefaultBevelThickness();
void SetDefaultBevelThickness(int32_t thickness);

// The cursor table: an unset id gives the sequence of id 0.
void SetCursorFrame(int32_t id, CSequence* sequence);
CSequence* GetCursorFrame(int32_t id);
// The settings file of placement persistence (none until set).
void SetWindowSettingsFile(const char* fileName);
const char* GetWindowSettingsFile();

// The libraries of list icons and of window textures. The textures are looked up
// once, by the first window built after the libraries are set.
void SetWindowTextureLibraries(CFrameLibrary* icons, CFrameLibrary* textures);
CFrameLibrary* GetWindowIconLibrary();
// Changes whenever the libraries are set or the textures forgotten: pictures taken
// from the libraries before are looked up again.
uint32_t GetWindowLibrariesSetCount();
CFrameLibrary* GetWindowTextureLibrary();
CFrame* GetActiveWindowTexture();
CFrame* GetActiveWindowTitleTile();
CFrame* GetInactiveWindowTexture();
CFrame* GetInactiveWindowTitleTile();
// Looks the textures up, unless that was done since they were last forgotten; on an
// 8-bit display it builds the bevel remap tables too. Every new window calls it.
void EnsureWindowTexturesLoaded();
// The next window looks the textures up again.
void ForgetWindowTextures();

// The colours of bevels: light and lighter white, dark and darker black.
enum EBevelColor : int32_t
{
    kBevelLight,
    kBevelLighter,
    kBevelDark,
    kBevelDarker,
    kBevelColorCount,
};
const CColor& GetBevelColor(EBevelColor which);
// The lightness remap tables of the display palette for the same looks (8-bit
// displays only; built by the first window while the display depth is 8).
class CColorTable;
const CColorTable* GetBevelRemapTable(EBevelColor which);
// The rectangle darkened or lightened in a bevel look: remapped on an 8-bit display
// (when its table is built), else filled with the translucent bevel colour.
void ShadeRect(CFrameInterface* frame, const CIntRect& rect, EBevelColor look);
