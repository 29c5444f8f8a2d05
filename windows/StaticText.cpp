#include "windows/StaticText.h"

#include "graphics/text/Font.h"
#include "windows/SkinTheme.h"
#include "windows/WindowPainter.h"

CJStaticText::CJStaticText(CJWindow* parent, const char* text) : CJWindow(parent, nullptr)
{
    if (CSkinTheme* theme = GetTheme())
        m_pPainter = theme->CreateTextPainter(this);
    if (CFont* font = GetFont())
        SetHeight(font->GetLineHeight() + 2 * GetBevelThickness() + 2);
    SetCaption(text);
}

CJStaticText::~CJStaticText()
{
    delete m_pPainter;
    m_pPainter = nullptr;
}

void CJStaticText::SetAlignment(int32_t alignment)
{
    m_Alignment = alignment;
    Relayout();
}

void CJStaticText::SetWrapWidth(int32_t width)
{
    m_WrapWidth = width;
    Relayout();
}

void CJStaticText::SetCaption(const char* text)
{
    if (GetCaptionString().Compare(text ? text : "") != 0)
        CJWindow::SetCaption(text);
    Relayout();
}

void CJStaticText::SetFont(CFont* font)
{
    CJWindow::SetFont(font);
    SetSize(0, 0);
    Relayout();
}

void CJStaticText::Relayout()
{
    CFont* font = GetFont();
    if (!m_AutoSize || !font)
        return;
    const int32_t bevel = GetBevelThickness();
    const CStr& caption = GetCaptionString();
    if (m_WrapWidth != -1) {
        const uint32_t width = uint32_t(m_WrapWidth - (2 * bevel + 2));
        const int32_t height = font->GetLayoutHeight(caption, width, bevel, m_Alignment, m_FirstLeftIndent,
                                                     m_FirstRightIndent, m_OtherJustification, m_OtherLeftIndent,
                                                     m_OtherRightIndent);
        const uint32_t widest = font->GetLayoutWidth(caption, width, bevel, m_Alignment, m_FirstLeftIndent,
                                                     m_FirstRightIndent, m_OtherJustification, m_OtherLeftIndent,
                                                     m_OtherRightIndent);
        SetSize(int32_t(widest) + 2 * bevel + 2, height + 2 * bevel + 2);
    } else if (caption.IsNotEmpty() && caption.FindChar('\n') >= 0) {
        m_MultiLine = true;
        const int32_t spacing = GetLayoutUnit() * 2;
        SetSize(int32_t(font->GetWidestLine(caption)) + 2 * bevel + 2,
                font->GetLinesHeight(caption, spacing) + 2 * bevel + 2);
    } else {
        m_MultiLine = false;
        const int32_t width =
            int32_t(caption.IsEmpty() ? font->GetTextWidthNarrow("XXX") : font->GetTextWidth(caption)) + 2 * bevel;
        if (GetWidth() < width)
            SetSize(width, font->GetLineHeight() + 2 * bevel + 2);
    }
    if (m_MaximumHeight != -1 && m_MaximumHeight < GetHeight())
        SetHeight(m_MaximumHeight);
}

void CJStaticText::Draw(CFrameInterface* frame)
{
    const int32_t bevel = GetBevelThickness();
    if (m_WrapWidth == -1) {
        int32_t x = 0;
        if (m_Alignment == 0)
            x = bevel;
        else if (m_Alignment == 1)
            x = GetContentWidth() / 2;
        else if (m_Alignment == 2)
            x = GetContentWidth() - bevel - 1;
        if (m_MultiLine) {
            if (CFont* font = GetFont())
                font->DrawLines(frame, x, bevel + 1, GetCaptionString(), bevel, m_Alignment);
        } else {
            DrawCaption(frame, x, bevel + 1, m_Alignment);
        }
    } else if (CFont* font = GetFont()) {
        font->DrawWrapped(frame, bevel, bevel + 1, GetCaptionString(), uint32_t(m_WrapWidth - 2 * bevel - 2), bevel,
                          m_Alignment, m_FirstLeftIndent, m_FirstRightIndent, m_OtherJustification,
                          m_OtherLeftIndent, m_OtherRightIndent);
    }
    CJWindow::Draw(frame);
}
