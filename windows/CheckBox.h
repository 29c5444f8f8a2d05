#pragma once

#include "windows/Button.h"

// A button that draws its own bevelled box with a cross in front of (or after) its
// caption and toggles its check state when activated. In a radio group a checked box
// stays checked: activating another member moves the check.
class CJCheckBox : public CJButton
{
public:
    CJCheckBox(CJWindow* parent, const char* caption, CJButton* partner);
    ~CJCheckBox() override;

    // The three looks draw the same box.
    virtual void DrawBoxPressed(CFrameInterface* frame, int32_t x, int32_t y);
    virtual void DrawBoxHover(CFrameInterface* frame, int32_t x, int32_t y);
    virtual void DrawBoxNormal(CFrameInterface* frame, int32_t x, int32_t y);
    // A cross inside the box, in the line colour.
    virtual void DrawTick(CFrameInterface* frame, int32_t x, int32_t y);
    virtual void DrawCheckBoxCaption(CFrameInterface* frame);

    // With any button picture set the button's own drawing is used.
    void Draw(CFrameInterface* frame) override;
    // The size follows the caption.
    void SetCaption(const char* text) override;
    // Toggles (a checked group member stays checked), then Click.
    void Activate() override;
    void PlayActionSound() override;

    // As wide as the caption (or "XXX") and the box, as tall as the box or a line.
    void UpdateSize();
    void SetBoxOnRight(bool on) { m_BoxOnRight = on; }
    // Activation writes the new state there too (not owned; null: nowhere).
    void SetLinkedFlag(uint8_t* flag) { m_pLinkedFlag = flag; }
    void SetBoxBevelStyle(int32_t style) { m_BoxBevelStyle = style; }
    int32_t GetBoxSize() const { return m_BoxSize; }
    int32_t GetBoxBevelStyle() const { return m_BoxBevelStyle; }
    bool IsBoxOnRight() const { return m_BoxOnRight; }

private:
    int32_t CaptionWidth() const;

    // The caption and the box in its look, kept while neither changes.
    void DrawBoxAndCaption(CFrameInterface* frame);

    bool m_BoxOnRight = false;
    uint8_t* m_pLinkedFlag = nullptr;
    int32_t m_BoxSize = 0;
    int32_t m_BoxBevelStyle = 0;
};
