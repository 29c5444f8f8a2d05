#pragma once

#include "windows/JWindow.h"

class CSequence;

// A window that plays a sequence: each tick advances the frame position by the
// elapsed time at the sequence's frame rate, looping, and drawing shows the frame at
// the position rounded half to even. It takes no input of its own (it is disabled),
// ticks and draws no children, and is as large as the right and bottom of the
// sequence's bounds.
class CJSequenceWindow : public CJWindow
{
public:
    // The sequence is not owned; null plays nothing.
    CJSequenceWindow(CJWindow* parent, CSequence* sequence, const char* caption);
    ~CJSequenceWindow() override;

    void Tick(float seconds) override;
    void Draw(CFrameInterface* frame) override;
    // A tool-tip text shows at the pointer; without one the request climbs on.
    bool ShowToolTip(CIntPoint point) override;

    CSequence* GetSequence() const { return m_pSequence; }
    float GetFramePosition() const { return m_Position; }
    void SetFramePosition(float position) { m_Position = position; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float framesPerSecond) { m_Speed = framesPerSecond; }
    // The frame shown: the position rounded half to even; -1 when it names none.
    int32_t GetFrameIndex() const;
    void SetToolTipText(const char* text) { m_ToolTipText = text; }
    const CStr& GetToolTipText() const { return m_ToolTipText; }

private:
    CSequence* m_pSequence;
    float m_Position = 0.0f;
    float m_Speed = 0.0f;
    CStr m_ToolTipText;
};
