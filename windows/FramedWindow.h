#pragma once

#include "windows/JWindow.h"

#include <cstdint>

class CFrameInterface;
class CFramePainter;
class CJButton;

// A window that groups controls: clipboard operations go to its first child only, and
// tool-tip requests stop at it.
class CJFramedWindowBase : public CJWindow
{
public:
    using CJWindow::CJWindow;

    bool Cut(int32_t flag) override;
    bool Copy(int32_t flag) override;
    bool Paste(int32_t flag) override;
    bool DeleteSelection(int32_t flag) override;
    // Hides the tree's tool tip.
    bool ShowToolTip(CIntPoint point) override;
};

// A window with a frame painted by its theme's frame painter and, for a caption, a
// title bar above its client area. It takes every press that lands on it; while it is
// movable a drag with the left button moves it. No window makes it a close button, so
// its painters' close-button paths are never taken.
class CJFramedWindow : public CJFramedWindowBase
{
public:
    CJFramedWindow(CJWindow* parent, const char* caption);
    ~CJFramedWindow() override;

    // The painter's frame, then the children.
    void Draw(CFrameInterface* frame) override;
    // A press inside is claimed, and offered to the window's children (and its drag)
    // at once.
    bool ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed) override;
    // No press inside falls through to the windows behind.
    bool MouseDown(int32_t button, CIntPoint point) override;
    bool MouseUp(int32_t button, CIntPoint point) override;
    bool Drag(CIntPoint point, CIntPoint delta, uint32_t mask, CSequence*& cursor) override;
    // Its own focus, whatever its parent's.
    bool IsActive() const override { return m_Focused; }
    // Below the title: ascent + 4 layout units + 2 for a caption, else 0.
    int32_t GetClientTop() const override;

    virtual void DrawFrame(CFrameInterface* frame);
    virtual CFont* GetTitleFont();

    void SetMovable(bool movable) { m_Movable = movable; }
    bool IsMovable() const { return m_Movable; }
    void SetFrameDrawn(bool drawn) { m_FrameDrawn = drawn; }
    CJButton* GetCloseButton() const { return m_pCloseButton; }
    CFramePainter* GetFramePainter() const { return m_pFramePainter; }
    int32_t GetMinimumWidth() const { return m_MinimumWidth; }
    int32_t GetMinimumHeight() const { return m_MinimumHeight; }

protected:
    CJButton* m_pCloseButton = nullptr;
    bool m_Movable = true;
    int32_t m_MinimumWidth = 10;
    int32_t m_MinimumHeight = 10;
    CFramePainter* m_pFramePainter = nullptr;
    bool m_FrameDrawn = true;
};

// A framed window with dialog keys: the arrows move the focus between tab stops, Enter
// presses the focused child (else the default button), Escape the cancel button. It
// does not move.
class CJDialogWindow : public CJFramedWindow
{
public:
    CJDialogWindow(CJWindow* parent, const char* caption);
    // A client still held goes back to the parent, else it is deleted.
    ~CJDialogWindow() override;

    bool KeyPressed(uint32_t key) override;
    // The client closes and is deleted.
    void CloseClient(intptr_t argument) override;
    bool IsDialogWindow() const override { return true; }

    void SetDefaultButton(CJWindow* button) { m_pDefaultButton = button; }
    void SetCancelButton(CJWindow* button) { m_pCancelButton = button; }

protected:
    CJWindow* m_pClient = nullptr;
    CJWindow* m_pDefaultButton = nullptr;
    CJWindow* m_pCancelButton = nullptr;
    CIntRect m_ClientRect;
};

// A dialog window showing one picture (not owned) behind its children, sized to the
// picture; it cannot be dragged.
class CJPictureWindow : public CJDialogWindow
{
public:
    CJPictureWindow(CJWindow* parent, CFrameInterface* picture, int32_t x, int32_t y);
    ~CJPictureWindow() override;

    // The picture with its hot spot at the offset, then the framed drawing.
    void Draw(CFrameInterface* frame) override;
    bool Drag(CIntPoint, CIntPoint, uint32_t, CSequence*&) override { return false; }

    void SetPicture(CFrameInterface* picture, int32_t x, int32_t y);
    CFrameInterface* GetPicture() const { return m_pPicture; }

private:
    CFrameInterface* m_pPicture = nullptr;
    int32_t m_PictureX = 0;
    int32_t m_PictureY = 0;
};
