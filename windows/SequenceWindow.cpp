#include "windows/SequenceWindow.h"

#include "graphics/frames/Frame.h"
#include "graphics/sequences/Sequence.h"

#include <cmath>

namespace {

// Half to even, in the default rounding mode.
float RoundHalfEven(float value) { return std::nearbyint(value); }

} // namespace

CJSequenceWindow::CJSequenceWindow(CJWindow* parent, CSequence* sequence, const char* caption)
    : CJWindow(parent, caption), m_pSequence(sequence)
{
    SetEnabled(false);
    m_Position = 0.0f;
    m_Speed = sequence ? sequence->GetFramesPerSecond() : 0.0f;
    if (sequence) {
        // An empty sequence's bounds are inside out; it takes no room.
        const CIntRect& bounds = sequence->GetBounds();
        SetSize(bounds.right > 0 ? bounds.right : 0, bounds.bottom > 0 ? bounds.bottom : 0);
    }
}

CJSequenceWindow::~CJSequenceWindow() = default;

void CJSequenceWindow::Tick(float seconds)
{
    const uint32_t count = m_pSequence ? m_pSequence->GetFrameCount() : 0;
    m_Position += seconds * m_Speed;
    if (count == 0 || !std::isfinite(m_Position)) {
        // Nothing to loop over (or a rate that is no number): the animation stays put.
        m_Position = 0.0f;
    } else {
        const float frames = float(count);
        // A position many loops ahead goes back in one step; subtracting the count
        // from a float that large would change nothing.
        if (m_Position >= 2.0f * frames)
            m_Position = std::fmod(m_Position, frames);
        while (RoundHalfEven(m_Position) >= frames)
            m_Position -= frames;
    }
    if (m_ClosePending) {
        m_ClosePending = false;
        Close();
    }
}

int32_t CJSequenceWindow::GetFrameIndex() const
{
    if (!m_pSequence || !std::isfinite(m_Position))
        return -1;
    const float rounded = RoundHalfEven(m_Position);
    if (rounded < 0.0f || rounded >= float(m_pSequence->GetFrameCount()))
        return -1;
    return int32_t(rounded);
}

void CJSequenceWindow::Draw(CFrameInterface* frame)
{
    const int32_t index = GetFrameIndex();
    if (index < 0)
        return;
    if (CFrame* picture = m_pSequence->GetFrame(index))
        frame->DrawFrameAt(picture, 0, 0, m_pSequence->GetBlitType());
}

bool CJSequenceWindow::ShowToolTip(CIntPoint point)
{
    if (m_ToolTipText.IsEmpty())
        return CJWindow::ShowToolTip(point);
    SetToolTipAt(this, m_ToolTipText.GetText(), -1, -1);
    return true;
}
