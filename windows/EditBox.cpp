/*
 * Keys, mouse and clipboard commands come down to moving two indices, caret and anchor, and
 * handing a new text to StoreText. KeyPressed saves the old text, lets TypeCharacter or
 * DeleteSelection edit, and then has CheckRange restore it or notify the parent; Paste sends its
 * bytes down the same path. Caret moves leave the scroll alone: DrawField brings the caret into
 * view while the field is active, then replays or redraws the field. Code that can reach handlers
 * runs in a dispatch scope and asks IsWindowGone before using the window again.
 */
#include "windows/EditBox.h"

#include "graphics/frames/FrameInterface.h"
#include "graphics/frames/ProxyFrame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "platform/Clock.h"
#include "windows/Bevel.h"
#include "windows/ChildWalk.h"
#include "windows/Clipboard.h"
#include "windows/DimmedLook.h"
#include "windows/KeyboardState.h"
#include "windows/Sounds.h"

#include <cmath>
#include <optional>

namespace {

bool g_InsertMode = true;

// Engine key codes of the edit box.
constexpr uint32_t kKeySelectAll = 1;
constexpr uint32_t kFirstCharacter = 32;
constexpr uint32_t kPageSteps = 20;

bool IsNumberCharacter(uint32_t c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// Pasted bytes that are typed: the control codes would run as editing keys.
bool IsPrintable(uint8_t c) { return c >= kFirstCharacter && c != 127; }

} // namespace

bool CJEditBox::IsInsertMode() { return g_InsertMode; }

void CJEditBox::SetInsertMode(bool insert) { g_InsertMode = insert; }

CJEditBox::CJEditBox(CJWindow* parent, const char* text) : CJWindow(parent, nullptr)
{
    m_ForbiddenCharacters.Empty();
    SetTabStop(true);
    SetPermanentOutline(true);
    SetParseAmpersand(false);
    StoreText(CStr(text));
    // A width given beforehand is kept, but the height is replaced by what one line needs: a line
    // height of 14 with a bevel of 2 gives 14 + 4 + 2 = 20.
    if (m_pFont) {
        const int32_t bevel = m_BevelThickness;
        if (GetWidth() == 0) {
            const int32_t width =
                m_Caption.IsNotEmpty()
                    ? int32_t(m_pFont->GetTextWidth(m_Caption)) + bevel + int32_t(m_pFont->GetTextWidthNarrow("XXXX")) + 1
                    : int32_t(m_pFont->GetTextWidthNarrow("XXXXXXXXXXXX"));
            SetWidth(width);
        }
        SetHeight(m_pFont->GetLineHeight() + 2 * bevel + 2);
    }
    m_Caret = TextLength();
    m_Anchor = 0;
}

CJEditBox::~CJEditBox() = default;

void CJEditBox::SetCaption(const char* text) { SetWholeText(CStr(text)); }

void CJEditBox::SetWholeText(const CStr& text)
{
    m_Scroll = 0;
    StoreText(text);
    m_Caret = TextLength();
    m_Anchor = 0;
}

// Edits build a whole new text and pass it here, so that caret and anchor are cut back to its
// length. The parent is not notified and the range is not checked; callers that need either do it
// themselves.
void CJEditBox::StoreText(const CStr& text)
{
    // What the window's caption setter does with '&' parsing off.
    ClearShortcut();
    m_Caption = text;
    m_Caption.DecodeNarrowText();
    // A decoded run is shorter than the text it came from.
    const uint32_t length = TextLength();
    if (m_Caret > length)
        m_Caret = length;
    if (m_Anchor > length)
        m_Anchor = length;
}

void CJEditBox::SetCaret(uint32_t index, int32_t mode)
{
    // Shift is read at the moment of the call, so the same mode serves both keys and clicks.
    if (mode == kCaretByShift)
        mode = CKeyboardState::GetInstance().IsShiftDown() ? kCaretExtend : kCaretCollapse;
    const uint32_t length = TextLength();
    m_Caret = index < length ? index : length;
    if (mode == kCaretCollapse)
        m_Anchor = m_Caret;
    else if (m_Anchor > length)
        m_Anchor = length;
}

uint32_t CJEditBox::IndexFromX(int32_t x)
{
    if (x < 0 || x >= GetWidth() || !m_pFont)
        return 0;
    const uint32_t target = uint32_t(int64_t(x) + m_Scroll);
    // Widths only grow with n, so one pass over the prefix widths finds the largest n.
    const uint32_t length = TextLength();
    // With 8-pixel characters and no scroll, x = 6 gives 0, x = 7 gives 1 and x = 15 gives 2; an x
    // beyond the last character gives the text's length.
    uint32_t best = 0;
    uint32_t width = 0;
    for (uint32_t n = 1; n <= length; ++n) {
        width += uint32_t(m_pFont->GetCharWidth(m_Caption[n - 1]));
        // Unsigned, as the caret rule measures: widths below 2 never count.
        if (width - 2u < target)
            best = n;
        else if (width >= 2)
            break;
    }
    return best;
}

void CJEditBox::ScrollIntoView(int32_t left, int32_t right, int32_t viewWidth, int32_t textWidth)
{
    // A caret after the last character reaches one pixel past the text, so the text counts as
    // ending no earlier than the range. The next step closes the gap that a shortened text leaves:
    // width 120, view 100 and scroll 82 give scroll 20.
    if (textWidth < right)
        textWidth = right;
    if (m_Scroll != 0 && textWidth - m_Scroll < viewWidth)
        m_Scroll = textWidth - viewWidth;
    // A text narrower than the view starts at the view's left edge, not inside it.
    if (m_Scroll < 0)
        m_Scroll = 0;
    if (left < m_Scroll)
        m_Scroll = left;
    // The right edge comes last and wins when the range is wider than the view. A caret at
    // 180..181 in a view of 100 gives scroll 181 - 100 + 1 = 82, which puts it at 98..99 of the
    // view.
    if (right - m_Scroll >= viewWidth)
        m_Scroll = right - viewWidth + 1;
}

bool CJEditBox::CheckValue(const CStr& text)
{
    if ((m_RangeMinimum == 0.0f && m_RangeMaximum == 0.0f) || text.IsEmpty())
        return true;
    // A NaN fails both comparisons and so counts as outside.
    const double value = text.ToFloat();
    if (value >= m_RangeMinimum && value <= m_RangeMaximum)
        return true;
    RequestSound(kSoundError);
    return false;
}

void CJEditBox::CheckRange(const CStr& backup)
{
    if (!CheckValue(m_Caption)) {
        SetWholeText(backup);
        return;
    }
    NotifyParent(1);
}

bool CJEditBox::TypeCharacter(uint32_t character)
{
    // Upper-casing comes before the filters, so a forbidden A also stops a typed a.
    if (m_UpperCase && character >= 'a' && character <= 'z')
        character = character - 'a' + 'A';
    if ((m_ForbiddenCharacters.IsNotEmpty() && m_ForbiddenCharacters.FindChar(uint16_t(character)) >= 0) ||
        (m_NumbersOnly && !IsNumberCharacter(character))) {
        RequestSound(kSoundError);
        return false;
    }
    const uint32_t length = TextLength();
    // Replacing a selection or overwriting a character cannot lengthen the text, so only insertion
    // meets the limit. Typing X with 1..3 of "abcd" selected gives "aXd" and caret 2; overwriting
    // at 1 gives "aXcd", inserting there "aXbcd", both with caret 2.
    if (HasSelection()) {
        const uint32_t start = GetSelectionStart();
        CStr text = m_Caption.Mid(0, start);
        text.AppendChar(uint16_t(character));
        text.Append(m_Caption.Mid(GetSelectionEnd()));
        StoreText(text);
        SetCaret(start + 1, kCaretCollapse);
    } else if (!g_InsertMode && m_Caret < length) {
        CStr text = m_Caption;
        text.SetAt(m_Caret, uint16_t(character));
        StoreText(text);
        SetCaret(m_Caret + 1, kCaretCollapse);
    } else if (m_MaximumLength && length >= m_MaximumLength) {
        // A full text still answers true, so KeyPressed treats the key as handled, unlike one
        // refused by a filter.
        RequestSound(kSoundError);
    } else {
        CStr text = m_Caption.Mid(0, m_Caret);
        text.AppendChar(uint16_t(character));
        text.Append(m_Caption.Mid(m_Caret));
        StoreText(text);
        SetCaret(m_Caret + 1, kCaretCollapse);
    }
    return true;
}

bool CJEditBox::KeyPressed(uint32_t key)
{
    // The text as it was before the key, whole, for a failed range check.
    const CStr backup = m_Caption;
    if (key >= kFirstCharacter) {
        if (!m_Editable)
            return true;
        // The scope covers the edit and the check after it: a handler reached in between may close
        // the window, and CheckRange must not run on a window that is gone.
        CWindowDispatchScope scope;
        if (!TypeCharacter(key))
            return false;
        if (!IsWindowGone(this))
            CheckRange(backup);
        return true;
    }
    const uint32_t length = TextLength();
    switch (key) {
    case kKeySelectAll:
        m_Anchor = 0;
        m_Caret = length;
        return true;
    case kKeyHome:
        SetCaret(0, kCaretByShift);
        return true;
    case kKeyEnd:
        SetCaret(length, kCaretByShift);
        return true;
    case kKeyLeft:
    case kKeyPageUp:
        for (uint32_t i = 0; i < (key == kKeyLeft ? 1 : kPageSteps); ++i)
            SetCaret(m_Caret > 0 ? m_Caret - 1 : 0, kCaretByShift);
        return true;
    case kKeyRight:
    case kKeyPageDown:
        for (uint32_t i = 0; i < (key == kKeyRight ? 1 : kPageSteps); ++i)
            SetCaret(m_Caret < length ? m_Caret + 1 : m_Caret, kCaretByShift);
        return true;
    case kKeyBackspace:
    case kKeyDelete: {
        if (key == kKeyBackspace) {
            if (m_Caret == 0)
                return true;
            // The step left turns Backspace into Delete. In "abc" with the caret at 3 it goes to
            // 2, and DeleteSelection removes the c after it; with Shift down the anchor stays at
            // 3, and the same c goes as a selection.
            if (!HasSelection())
                SetCaret(m_Caret - 1, kCaretByShift);
        }
        CWindowDispatchScope scope;
        DeleteSelection(1);
        if (!IsWindowGone(this))
            CheckRange(backup);
        return true;
    }
    case kKeyInsert: {
        const CKeyboardState& keyboard = CKeyboardState::GetInstance();
        // Insert with Shift or Ctrl is reported as unhandled, except that a read-only field keeps
        // Shift+Insert to itself. Insert alone flips the mode of every edit box.
        if (keyboard.IsShiftDown())
            return !m_Editable;
        if (keyboard.IsCtrlDown())
            return false;
        g_InsertMode = !g_InsertMode;
        return true;
    }
    default:
        return false;
    }
}

bool CJEditBox::DeleteSelection(int32_t flag)
{
    if (flag != 1)
        return true;
    if (HasSelection()) {
        const uint32_t start = GetSelectionStart();
        if (m_Editable) {
            CStr text = m_Caption;
            text.Delete(start, GetSelectionEnd() - start);
            StoreText(text);
        }
        // Both ends must move: after deleting 1..3 from "abcdef", a caret left at 3 would select
        // "de" of the remaining "adef". The notice comes last because its handler may close the
        // window.
        m_Caret = m_Anchor = start;
        NotifyParent(1);
    } else if (m_Caret < TextLength() && m_Editable) {
        CStr text = m_Caption;
        text.Delete(m_Caret, 1);
        StoreText(text);
        NotifyParent(1);
    }
    return true;
}

bool CJEditBox::Copy(int32_t flag)
{
    if (!m_ClipboardAllowed || !HasSelection())
        return false;
    if (flag == 1) {
        const uint32_t start = GetSelectionStart();
        CStr selected = m_Caption.Mid(start, GetSelectionEnd() - start);
        if (selected.IsWide())
            selected = selected.ToNarrowText();
        CClipboard::GetInstance().CopyText(selected.GetText(), selected.GetLength());
    }
    return true;
}

bool CJEditBox::Cut(int32_t flag)
{
    // Copy must run while the selection still exists. It also answers false without one, which
    // keeps DeleteSelection from removing the character after the caret instead.
    if (!m_ClipboardAllowed || !Copy(flag))
        return false;
    if (flag == 1)
        DeleteSelection(1);
    return true;
}

bool CJEditBox::Paste(int32_t flag)
{
    if (!m_ClipboardAllowed)
        return false;
    // Merely asking with flag 0 also reads the clipboard and replaces the text kept from the last
    // paste.
    const char* pasted = CClipboard::GetInstance().PasteText();
    if (!pasted)
        return false;
    if (flag != 1)
        return true;
    // Typed one by one, so every filter, sound and check applies; the copy outlives
    // any paste a handler makes meanwhile.
    const CStr text(pasted);
    CWindowDispatchScope scope;
    DeleteSelection(1);
    // A refused character is skipped and the rest still typed. Line breaks fall out as control
    // codes, so a carriage return and line feed between "ab" and "cd" leave "abcd".
    for (unsigned i = 0, length = text.GetLength(); i < length && !IsWindowGone(this); ++i)
        if (IsPrintable(text.GetByteAt(i)))
            KeyPressed(text.GetByteAt(i));
    return true;
}

bool CJEditBox::MouseDown(int32_t button, CIntPoint point)
{
    CWindowDispatchScope scope;
    CJWindow::MouseDown(button, point);
    if (IsWindowGone(this) || button != 0)
        return false;
    // Placed after the base call: should that give the field the focus, SetFocused selects the
    // whole text, and the click then sets its own caret.
    SetCaret(IndexFromX(SaturateToInt32(int64_t(point.x) - m_ScreenRect.left)), kCaretByShift);
    return true;
}

bool CJEditBox::Drag(CIntPoint point, CIntPoint delta, uint32_t mask, CSequence*& cursor)
{
    if (!(mask & 1))
        return CJWindow::Drag(point, delta, mask, cursor);
    SetCaret(IndexFromX(SaturateToInt32(int64_t(point.x) - m_ScreenRect.left)), kCaretExtend);
    return true;
}

void CJEditBox::SetFocused(bool focused)
{
    // Only the change to focused selects the text; a repeated call leaves caret and selection
    // alone.
    if (focused && !m_Focused) {
        m_Caret = TextLength();
        m_Anchor = 0;
    }
    CJWindow::SetFocused(focused);
}

CSequence* CJEditBox::GetCursor(CIntPoint point)
{
    if (IsEnabledWithParent())
        return GetCursorFrame(kCursorText);
    return CJWindow::GetCursor(point);
}

void CJEditBox::DrawVisibleText(CFrameInterface* frame, const CIntRect& rect)
{
    // Only the characters in view are drawn: a long text costs its widths, not a glyph
    // drawing for every character.
    CFont& font = *m_pFont;
    // With 8-pixel characters, scroll 20 and a view of 30, the first loop stops at character 2
    // with x = 16 and the second at end 7. Characters 2 to 6 are drawn from 4 pixels left of the
    // view, and the caller's clip cuts the overhang.
    const uint32_t length = TextLength();
    int32_t x = 0;
    uint32_t first = 0;
    for (; first < length; ++first) {
        const int32_t width = font.GetCharWidth(m_Caption[first]);
        if (x + width > m_Scroll)
            break;
        x += width;
    }
    uint32_t end = first;
    for (int32_t right = x; end < length && right < m_Scroll + rect.GetWidth(); ++end)
        right += font.GetCharWidth(m_Caption[end]);
    if (end > first)
        font.DrawLine(frame, rect.left - m_Scroll + x, rect.top + m_BevelThickness, m_Caption.Mid(first, end - first),
                      kJustifyLeft);
}

void CJEditBox::Draw(CFrameInterface* frame)
{
    // Kept apart from the base drawing because DrawField returns early after a replay or without
    // visible text, and the base class must still draw.
    DrawField(frame);
    CJWindow::Draw(frame);
}

void CJEditBox::DrawField(CFrameInterface* frame)
{
    const bool enabled = IsEnabledWithParent();
    CIntRect rect;
    const bool textShown = m_pFont && LocalVisibleRect(m_BevelThickness, 0, rect);
    const bool active = m_Focused && enabled;
    int32_t caretX = 0;
    int32_t caretWidth = 1;
    // Only a field with the focus measures its text and caret: no other draws a caret
    // or scrolls.
    if (textShown && active) {
        CFont& font = *m_pFont;
        const int32_t textWidth = int32_t(font.GetTextWidth(m_Caption));
        caretX = int32_t(font.GetTextWidth(m_Caption, int32_t(m_Caret)));
        // In overwrite mode the caret covers the character it will replace; at the end of the text
        // it stays one pixel wide.
        if (!g_InsertMode && m_Caret < TextLength())
            caretWidth = font.GetCharWidth(m_Caption[m_Caret]);
        // The caret is kept in view before anything is drawn, so text and caret agree.
        ScrollIntoView(caretX, caretX + caretWidth, rect.GetWidth(), textWidth);
    }
    // The caret blinks: 256 ms shown, 256 ms hidden.
    const bool caretShown = textShown && active && (PlatformTickCount() & 256u);

    CRetainedDraw retained(frame, GetRetainedDrawing(kRetainedContent));
    AddLookToKey(retained.Key());
    // State that alters the picture has to be in this key, or an outdated drawing is replayed.
    // Caret and selection enter as constants while the field is inactive, so moving them then
    // forces no redraw.
    retained.Key() << m_BevelStyle << textShown << rect << m_Scroll << active << caretShown << caretX << caretWidth
                   << (active && HasSelection() ? GetSelectionStart() : 0) << (active ? GetSelectionEnd() : 0);
    if (retained.Replay())
        return;

    // The optional carries the dimming past the if, to the end of the function, where its
    // destructor restores the opacities.
    std::optional<CDimmedLook> dimmed;
    if (!enabled)
        dimmed.emplace();
    // Drawn before the clip narrows to the text's rectangle, since the bevel spans the whole
    // content size.
    DrawBevel(m_pFont, frame, {0, 0, m_ContentWidth, m_ContentHeight}, m_HighlightColor, m_FocusColor, m_BevelStyle,
              kBevelAllSides, false);
    if (!textShown)
        return;
    CFont& font = *m_pFont;
    // Text, selection and caret stay inside the field.
    COffsetClippedProxyFrame* proxy = AsWindowProxy(frame);
    const CIntRect savedClip = proxy ? proxy->GetTargetClipRect() : CIntRect();
    if (proxy)
        proxy->SetClipRect(rect);

    // Filled first, so that the text is drawn over it; the caret goes on top of both.
    if (active && HasSelection()) {
        const int32_t start = int32_t(font.GetTextWidth(m_Caption, int32_t(GetSelectionStart())));
        const int32_t end = int32_t(font.GetTextWidth(m_Caption, int32_t(GetSelectionEnd())));
        frame->FillRect({rect.left + start - m_Scroll, rect.top, rect.left + end - m_Scroll, rect.bottom},
                        m_SelectColor);
    }
    DrawVisibleText(frame, rect);
    if (caretShown) {
        const int32_t x = rect.left + caretX - m_Scroll;
        frame->FillRect({x, rect.top, x + caretWidth, rect.bottom}, m_HighlightColor);
    }
    // The frame belongs to the caller and the base class draws into it next, so it gets its former
    // clip back.
    if (proxy)
        proxy->SetTargetClipRect(savedClip);
}
