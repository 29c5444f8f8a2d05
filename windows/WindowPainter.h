#pragma once

#include "runtime/strings/SmallBlockPool.h"

#include <cstdint>

class CFont;
class CFrameInterface;
class CJButton;
class CJFramedWindow;
class CJStaticText;
class CMessage;

// The painters a skin theme makes for its windows (CSkinTheme::Create...Painter). A
// painter draws, and for buttons measures, the window it was made for; the window owns
// it and deletes it. Painters have no properties.
class CWindowPainter : public CEngineAllocated
{
public:
    CWindowPainter() = default;
    virtual ~CWindowPainter();
    CWindowPainter(const CWindowPainter&) = delete;
    CWindowPainter& operator=(const CWindowPainter&) = delete;

    // True when the painter took the message.
    virtual bool OnMessage(CMessage& message);
};

// The face of a push button.
class CButtonPainter : public CWindowPainter
{
public:
    explicit CButtonPainter(CJButton* button) : m_pButton(button) {}

    virtual void Draw(CFrameInterface* frame) = 0;
    // Sets the button's size to fit its caption.
    virtual void Measure() = 0;

    CJButton* GetButton() const { return m_pButton; }

protected:
    // The caption by the button's alignment, moved right by offset: left at the bevel
    // inset, centred, or right at the bevel inset.
    void DrawAlignedCaption(CFrameInterface* frame, int32_t offset, int32_t y);

    CJButton* m_pButton;
};

// Static texts draw themselves; their painter only sets them up.
class CTextPainter : public CWindowPainter
{
public:
    explicit CTextPainter(CJStaticText* text) : m_pText(text) {}

protected:
    CJStaticText* m_pText;
};

// The frame, background and heading of a framed window.
class CFramePainter : public CWindowPainter
{
public:
    explicit CFramePainter(CJFramedWindow* window) : m_pWindow(window) {}

    virtual void Draw(CFrameInterface* frame) = 0;
    // The font of the heading: the window's font.
    virtual CFont* GetTitleFont();

protected:
    CJFramedWindow* m_pWindow;
};
