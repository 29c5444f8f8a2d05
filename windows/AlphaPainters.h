#pragma once

#include "windows/WindowPainter.h"

class CJWindowAlphaTheme;

// The painters of the textured theme: faces, frames and headings drawn from the skin's
// borders and fonts.
class CAlphaButtonPainter : public CButtonPainter
{
public:
    // Takes the button's permanent outline away and gives it the skin's bevel units.
    CAlphaButtonPainter(CJButton* button, CJWindowAlphaTheme* theme);

    // "Remove Button Border" leaves the button without its border and transparent.
    bool OnMessage(CMessage& message) override;
    // The border by state (pressed, hover, normal), the pictures, the caption and, under
    // the pointer, the border picture.
    void Draw(CFrameInterface* frame) override;
    // Fits the widest caption line and the caption's lines.
    void Measure() override;

    bool IsBorderRemoved() const { return m_BorderRemoved; }

private:
    CJWindowAlphaTheme* m_pTheme;
    bool m_BorderRemoved = false;
};

// Gives the static text the skin's static-text font.
class CAlphaTextPainter : public CTextPainter
{
public:
    CAlphaTextPainter(CJStaticText* text, CJWindowAlphaTheme* theme);
};

class CAlphaFramePainter : public CFramePainter
{
public:
    CAlphaFramePainter(CJFramedWindow* window, CJWindowAlphaTheme* theme);

    // The window border over the window, then the heading, which may stand up to 100
    // pixels (at the skin's scale) above the window.
    void Draw(CFrameInterface* frame) override;
    // The skin's heading font.
    CFont* GetTitleFont() override;

private:
    CJWindowAlphaTheme* m_pTheme;
};
