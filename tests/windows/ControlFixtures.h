#pragma once

// Shared pieces of the control tests.

#include "graphics/frames/Frame.h"
#include "graphics/sequences/Sequence.h"
#include "windows/JWindow.h"

#include <cstdint>

// A sequence built in code that draws with the Normal blit type: n frames of a size,
// each filled with a colour of its own, at a frame rate.
class CTestSequence : public CSequence
{
public:
    CTestSequence(uint32_t frames, float framesPerSecond, int32_t width = 8, int32_t height = 6)
    {
        m_BlitTypeIndex = 0;
        m_FramesPerSecond = framesPerSecond;
        for (uint32_t i = 0; i < frames; ++i) {
            auto* frame = new CFrame();
            frame->Create(width, height, 16);
            frame->FillRect({0, 0, width, height}, CColor(20, 20, 30, 255));
            frame->FillRect({2, 2, width - 2, height - 2}, CColor(60 * (i % 4), 220 - 40 * (i % 4), 120, 255));
            AddFrame(frame, false, false);
        }
        RecomputeBounds();
    }
};

// A window that fills itself with its background colour before its children.
class CFilledWindow : public CJWindow
{
public:
    CFilledWindow(CJWindow* parent, const CColor& color) : CJWindow(parent, nullptr) { SetBackgroundColor(color); }

    void Draw(CFrameInterface* frame) override
    {
        frame->FillRect({0, 0, GetWidth(), GetHeight()}, GetBackgroundColor());
        CJWindow::Draw(frame);
    }
};
