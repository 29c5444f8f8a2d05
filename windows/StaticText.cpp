/*
 * Measures and draws a caption in one of three forms: word-wrapped, split at line feeds, or a
 * single line. The option setters store their value and call SetCaption with the text already
 * held, which skips storing it and goes straight to Layout. Layout picks the form, sets the size
 * and decides whether lines are cut; DrawText later relies on those results. Wrapped text is
 * measured and drawn with the same WrappedLayout parameters, so both break lines alike.
 */
#include "windows/StaticText.h"

#include "graphics/frames/FrameInterface.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "windows/ScreenWindow.h"
#include "windows/SkinTheme.h"
#include "windows/WindowPainter.h"

#include <algorithm>

namespace {

// Set while a label asks its next sibling whether that is button-like, so a chain of
// labels answers without recursing.
bool g_InButtonLikeTest = false;

const char* const kEmptyWidthText = "XXX";

} // namespace

CJStaticText::CJStaticText(CJWindow* parent, const char* text) : CJWindow(parent, nullptr)
{
    m_ExtraToolTipText.Empty();
    m_AutoSize = true;
    m_MultiLine = false;
    // The label owns this painter and deletes it in its destructor; without a theme it stays null.
    if (CSkinTheme* theme = GetTheme())
        m_pPainter = theme->CreateTextPainter(this);
    m_WrapWidth = -1;
    m_MaximumHeight = -1;
    m_Alignment = 0;
    m_FirstLeftIndent = m_FirstRightIndent = 0;
    m_OtherJustification = 0;
    m_OtherLeftIndent = m_OtherRightIndent = 0;
    Layout();
    // The single-line form sets a height only when it widens the label, so a starting height is
    // given here. A line height of 16 and a bevel of 2 make 16 + 4 + 2 = 22.
    if (m_pFont)
        SetHeight(m_pFont->GetLineHeight() + 2 * m_BevelThickness + 2);
    SetCaption(text);
}

CJStaticText::~CJStaticText()
{
    delete m_pPainter;
    m_pPainter = nullptr;
}

void CJStaticText::StoreCaption(const char* text)
{
    m_GivenText = text;
    // The base version is named explicitly: a virtual call would reach the override below, find
    // the text unchanged and never pass it to the base class.
    CJWindow::SetCaption(text);
}

void CJStaticText::SetCaption(const char* text)
{
    if (!text)
        text = "";
    // The setters pass in m_GivenText's own buffer. As the text is then equal, the string is not
    // assigned from itself.
    if (m_GivenText != text)
        StoreCaption(text);
    // Runs even for an unchanged text, because the font or an option may have changed.
    Layout();
}

void CJStaticText::SetCaptionNoLayout(const char* text) { StoreCaption(text ? text : ""); }

void CJStaticText::SetFontNoLayout(CFont* font) { m_pFont = font; }

void CJStaticText::SetFont(CFont* font)
{
    m_pFont = font;
    // A single line never narrows the label, so the old size has to go first or a smaller font
    // would leave it too wide.
    SetSize(0, 0);
    SetCaption(m_GivenText.GetText());
}

uint32_t CJStaticText::WrappedWidth() const
{
    // With a bevel of 2, a wrap width of 100 leaves 94. A width that does not exceed the inset, or
    // -1 for no wrap, gives 0 instead of a negative number turned into a huge unsigned one.
    const int32_t width = m_WrapWidth - (2 * m_BevelThickness + 2);
    return width > 0 ? uint32_t(width) : 0;
}

CTextLayoutParams CJStaticText::WrappedLayout() const
{
    CTextLayoutParams params;
    params.m_Width = WrappedWidth();
    params.m_LineSpacing = m_BevelThickness;
    params.m_FirstJustification = m_Alignment;
    params.m_FirstLeftIndent = m_FirstLeftIndent;
    params.m_FirstRightIndent = m_FirstRightIndent;
    params.m_OtherJustification = m_OtherJustification;
    params.m_OtherLeftIndent = m_OtherLeftIndent;
    params.m_OtherRightIndent = m_OtherRightIndent;
    return params;
}

// Sizing: a wrapped block takes its layout's size, lines split at line feeds take the
// widest line and their heights, and a single line widens the label to fit but never
// narrows it; all inside the bevel, and no taller than a maximum height.
void CJStaticText::Layout()
{
    if (!m_AutoSize || !m_pFont)
        return;
    const int32_t inset = 2 * m_BevelThickness + 2;
    // Cleared before a form is chosen, so a cut from an earlier caption does not survive into a
    // wrapped or single-line one.
    m_CaptionCut = false;
    m_CutCaption.Empty();
    if (m_WrapWidth != -1) {
        const CTextLayoutParams params = WrappedLayout();
        const int32_t height = m_pFont->GetLayoutHeight(m_Caption, params);
        const int32_t width = int32_t(m_pFont->GetLayoutWidth(m_Caption, params));
        SetSize(width + inset, height + inset);
    } else if (m_Caption.IsNotEmpty() && m_Caption.FindChar('\n') >= 0) {
        m_MultiLine = true;
        // The division comes first and drops the remainder: an ascent of 14 gives 2 * 2 = 4, and
        // one below 5 gives no spacing.
        const int32_t spacing = (m_pFont->GetAscent() / 5) * 2;
        const uint32_t widest = m_pFont->GetWidestLine(m_Caption);
        if (m_MaximumHeight != -1) {
            m_CutCaption = m_pFont->CutLinesToHeight(m_Caption, m_MaximumHeight - inset, spacing, widest);
            // The text is compared as well as the length, since an added "..." can replace just as
            // many characters.
            m_CaptionCut = m_CutCaption.GetLength() != m_Caption.GetLength() || m_CutCaption != m_Caption;
            if (!m_CaptionCut)
                m_CutCaption.Empty();
        }
        // GetShownCaption depends on m_CaptionCut, so the height is measured after the cut is
        // decided and covers only the lines that remain.
        SetSize(int32_t(widest) + inset, m_pFont->GetLinesHeight(GetShownCaption(), spacing) + inset);
    } else {
        m_MultiLine = false;
        // An empty caption is measured as a short placeholder, so the label keeps some width.
        const uint32_t textWidth =
            m_Caption.IsEmpty() ? m_pFont->GetTextWidthNarrow(kEmptyWidthText) : m_pFont->GetTextWidth(m_Caption);
        const int32_t width = int32_t(textWidth) + 2 * m_BevelThickness;
        // A text 50 wide with a bevel of 2 needs 54: a label 40 wide grows to 54, while one 60
        // wide keeps both its width and its height.
        if (GetWidth() < width)
            SetSize(width, m_pFont->GetLineHeight() + inset);
    }
    // Applies to all three forms; for wrapped text this is the only limit, as its lines are not
    // cut.
    if (m_MaximumHeight != -1 && m_MaximumHeight < GetHeight())
        SetHeight(m_MaximumHeight);
}

void CJStaticText::SetAlignment(int32_t alignment)
{
    m_Alignment = alignment;
    SetCaption(m_GivenText.GetText());
}

void CJStaticText::SetAutoSize(bool on)
{
    m_AutoSize = on;
    SetCaption(m_GivenText.GetText());
}

void CJStaticText::SetWrapWidth(int32_t width)
{
    m_WrapWidth = width;
    SetCaption(m_GivenText.GetText());
}

void CJStaticText::SetMaximumHeight(int32_t height)
{
    m_MaximumHeight = height;
    SetCaption(m_GivenText.GetText());
}

void CJStaticText::SetIndents(int32_t firstLeft, int32_t firstRight, int32_t otherJustification, int32_t otherLeft,
                              int32_t otherRight)
{
    m_FirstLeftIndent = firstLeft;
    m_FirstRightIndent = firstRight;
    m_OtherJustification = otherJustification;
    m_OtherLeftIndent = otherLeft;
    m_OtherRightIndent = otherRight;
    SetCaption(m_GivenText.GetText());
}

void CJStaticText::Draw(CFrameInterface* frame)
{
    // The text is drawn before the base class adds its part.
    if (m_pFont)
        DrawText(frame);
    CJWindow::Draw(frame);
}

void CJStaticText::DrawText(CFrameInterface* frame)
{
    // A label's text is laid out the same every frame until it or its look changes.
    CRetainedDraw retained(frame, GetRetainedDrawing(kRetainedContent));
    // The key has to hold whatever the drawing below depends on, or a stale drawing would be
    // replayed after a change. The bevel thickness enters it as m_LineSpacing.
    AddCaptionToKey(retained.Key());
    retained.Key() << m_CaptionCut;
    if (m_CaptionCut)
        retained.Key() << m_CutCaption;
    const CTextLayoutParams layout = WrappedLayout();
    retained.Key() << m_WrapWidth << m_MultiLine << m_Alignment << m_ContentWidth << layout.m_Width
                   << layout.m_LineSpacing << layout.m_FirstJustification << layout.m_FirstLeftIndent
                   << layout.m_FirstRightIndent << layout.m_OtherJustification << layout.m_OtherLeftIndent
                   << layout.m_OtherRightIndent;
    if (retained.Replay())
        return;
    const int32_t bevel = m_BevelThickness;
    if (m_WrapWidth != -1) {
        m_pFont->DrawWrapped(frame, bevel, bevel + 1, m_Caption, layout);
        return;
    }
    // For a content width of 100 and a bevel of 2, x is 2 for left, 50 for centred and 97 for
    // right. Another alignment value leaves it at 0.
    int32_t x = 0;
    if (m_Alignment == 0)
        x = bevel;
    else if (m_Alignment == 1)
        x = m_ContentWidth / 2;
    else if (m_Alignment == 2)
        x = m_ContentWidth - bevel - 1;
    if (m_MultiLine)
        m_pFont->DrawLines(frame, x, bevel + 1, GetShownCaption(), bevel, m_Alignment);
    else
        DrawCaption(frame, x, bevel + 1, m_Alignment);
}

CSequence* CJStaticText::GetCursor(CIntPoint point)
{
    if (m_FingerCursor && IsEnabledWithParent())
        return GetCursorFrame(kCursorFinger);
    return CJWindow::GetCursor(point);
}

bool CJStaticText::ShowToolTip(CIntPoint point)
{
    CStr tip;
    bool cutOff = false;
    // Only a single unwrapped line counts as cut off here. The width is widened to 64 bits so that
    // an unsigned and a signed number compare correctly.
    if (m_pFont && m_Caption.IsNotEmpty() && !m_MultiLine && m_WrapWidth == -1 &&
        int64_t(m_pFont->GetTextWidth(m_Caption)) > GetWidth()) {
        tip = m_Caption;
        cutOff = true;
    }
    // The extra text goes below the cut-off caption, or stands alone when the caption fits.
    if (m_ExtraToolTipText.IsNotEmpty()) {
        if (tip.IsNotEmpty())
            tip += "\n";
        tip += m_ExtraToolTipText;
    }
    if (tip.IsEmpty()) {
        CJWindow::ShowToolTip(point);
        return false;
    }
    int32_t x = -1;
    int32_t y = -1;
    // Otherwise x and y stay -1. With the label from 100 to 200, a bevel of 2 and a tip 140 wide,
    // x is 102 for left and 150 - 70 = 80 for centred. Right gives 57, which is raised to the
    // label's left edge, 100.
    if ((cutOff || m_TipOverCaption) && m_pFont) {
        const int64_t bevel = m_BevelThickness;
        const int64_t tipWidth = m_pFont->GetWidestLine(tip);
        y = SaturateToInt32(m_ScreenRect.top + bevel + 1);
        if (m_Alignment == 1) {
            x = SaturateToInt32((int64_t(m_ScreenRect.left) + m_ScreenRect.right) / 2 - tipWidth / 2);
        } else if (m_Alignment == 2) {
            x = SaturateToInt32(std::max(m_ScreenRect.right - bevel - tipWidth - 1, int64_t(m_ScreenRect.left)));
        } else {
            x = SaturateToInt32(m_ScreenRect.left + bevel);
        }
    }
    SetToolTipAt(this, tip.ToNarrowText().GetText(), x, y);
    return true;
}

bool CJStaticText::IsButtonLike() const
{
    // Reached when a label before this one is asking. Answering false at once ends the chain, so
    // the first label counts as button-like if this one is a tab stop.
    if (g_InButtonLikeTest)
        return false;
    const CJWindow* next = m_pNextSibling;
    if (!next || !next->IsTabStop())
        return false;
    g_InButtonLikeTest = true;
    const bool nextIsButtonLike = next->IsButtonLike();
    g_InButtonLikeTest = false;
    return !nextIsButtonLike;
}
