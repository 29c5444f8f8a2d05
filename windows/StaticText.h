#pragma once

#include "graphics/text/Font.h"
#include "windows/JWindow.h"

class CTextPainter;

// A label. It sizes itself to its caption: one line (growing, never shrinking), lines
// split at line feeds, or a block word-wrapped within a wrap width; draws it with its
// font and alignment; hands its Alt shortcut on to the control after it; and shows its
// whole caption as a tool tip when the caption is cut off.
class CJStaticText : public CJWindow
{
public:
    CJStaticText(CJWindow* parent, const char* text);
    ~CJStaticText() override;

    // 0 left, 1 centred, 2 right (also the justification of wrapped text).
    virtual void SetAlignment(int32_t alignment);
    // The caption without resizing.
    virtual void SetCaptionNoLayout(const char* text);
    // The font without resizing.
    virtual void SetFontNoLayout(CFont* font);

    void Draw(CFrameInterface* frame) override;
    // Sets the caption and, with auto-size, the size (see the sizing rules in the .cpp).
    void SetCaption(const char* text) override;
    // The label is measured afresh from 0 x 0.
    void SetFont(CFont* font) override;
    CSequence* GetCursor(CIntPoint point) override;
    bool ShowToolTip(CIntPoint point) override;
    // Button-like when the next sibling is a tab stop that is not button-like itself,
    // so an Alt shortcut of the label presses that sibling.
    bool IsButtonLike() const override;

    // Options; each setter applies the caption again, as the sizing depends on them.
    void SetAutoSize(bool on);
    // -1: no word wrap.
    void SetWrapWidth(int32_t width);
    // -1: none. Lines split at line feeds that do not fit in it are left out, the last
    // line shown ending in "...".
    void SetMaximumHeight(int32_t height);
    void SetIndents(int32_t firstLeft, int32_t firstRight, int32_t otherJustification, int32_t otherLeft,
                    int32_t otherRight);
    void SetExtraToolTipText(const char* text) { m_ExtraToolTipText = text; }
    // The tool tip is placed over the caption even when the caption fits.
    void SetTipOverCaption(bool on) { m_TipOverCaption = on; }
    void SetFingerCursor(bool on) { m_FingerCursor = on; }

    int32_t GetAlignment() const { return m_Alignment; }
    bool IsMultiLine() const { return m_MultiLine; }
    bool IsAutoSize() const { return m_AutoSize; }
    int32_t GetWrapWidth() const { return m_WrapWidth; }
    int32_t GetMaximumHeight() const { return m_MaximumHeight; }
    // Whether lines of the caption are left out for the maximum height, and what is
    // drawn: the caption, or the lines that fit.
    bool IsCaptionCut() const { return m_CaptionCut; }
    const CStr& GetShownCaption() const { return m_CaptionCut ? m_CutCaption : m_Caption; }
    CTextPainter* GetPainter() const { return m_pPainter; }

private:
    // Sets the window's caption from the text and remembers the text as given.
    void StoreCaption(const char* text);
    void Layout();
    // The width the caption is wrapped in, inside the bevel.
    uint32_t WrappedWidth() const;
    CTextLayoutParams WrappedLayout() const;
    // The caption as Draw lays it out, kept while nothing it depends on changes.
    void DrawText(CFrameInterface* frame);

    CStr m_ExtraToolTipText;
    // The text as last given, '&' markers included: the caption is set again only
    // when the text changes.
    CStr m_GivenText;
    // The lines of a multi-line caption that fit in the maximum height, while some do
    // not (m_CaptionCut).
    CStr m_CutCaption;
    bool m_CaptionCut = false;
    bool m_TipOverCaption = false;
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
    bool m_FingerCursor = false;
};
