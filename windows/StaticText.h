#pragma once

#include "windows/JWindow.h"

#include <cstdint>

class CTextPainter;

// A label: sized to its caption (one line, lines split at line feeds, or word-wrapped
// within a width) and drawn with the window's font and alignment. Its theme's text
// painter sets it up. Tool tips, cursors and shortcut hand-off are not part of it yet.
class CJStaticText : public CJWindow
{
public:
    CJStaticText(CJWindow* parent, const char* text);
    ~CJStaticText() override;

    virtual void SetAlignment(int32_t alignment);
    // The caption or font alone, without resizing.
    virtual void SetCaptionNoLayout(const char* text) { CJWindow::SetCaption(text); }
    virtual void SetFontNoLayout(CFont* font) { CJWindow::SetFont(font); }

    void Draw(CFrameInterface* frame) override;
    // With auto-size a single line grows the label but never shrinks it.
    void SetCaption(const char* text) override;
    // The label is measured afresh.
    void SetFont(CFont* font) override;

    // -1: no word wrap.
    void SetWrapWidth(int32_t width);
    void SetMaximumHeight(int32_t height) { m_MaximumHeight = height; }
    void SetAutoSize(bool on) { m_AutoSize = on; }
    bool IsMultiLine() const { return m_MultiLine; }
    int32_t GetAlignment() const { return m_Alignment; }

private:
    void Relayout();

    bool m_MultiLine = false;
    bool m_AutoSize = true;
    int32_t m_WrapWidth = -1;
    int32_t m_MaximumHeight = -1;
    int32_t m_Alignment = 0;
    int32_t m_FirstLeftIndent = 0;
    int32_t m_FirstRightIndent = 0;
    int32_t m_OtherJustification = 0;
    int32_t m_OtherLeftIndent = 0;
    int32_t m_OtherRightIndent = 0;
    CTextPainter* m_pPainter = nullptr;
};
