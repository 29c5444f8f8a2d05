/*
 * Turns a value within a range into a fraction and a caption, and draws both with a bevel.
 * SetValue computes and stores them; Draw reads the results and has GetFillWidth turn the fraction
 * into pixels. A new range or template takes effect at the next SetValue.
 */
#include "windows/ProgressBar.h"

#include "graphics/frames/FrameInterface.h"
#include "graphics/text/Font.h"
#include "windows/Bevel.h"

#include <cmath>

namespace {

// Half to even, in the default rounding mode.
int32_t RoundToInt(float value) { return TruncateToInt32(std::nearbyint(double(value))); }

} // namespace

CJProgressBar::CJProgressBar(CJWindow* parent, float maximum) : CJWindow(parent, "~CJProgressBar")
{
    m_CaptionTemplate.Empty();
    m_Minimum = 0.0f;
    m_Maximum = maximum;
    FitSize();
    // Comes after the range, which it divides by. Within a constructor the virtual call reaches
    // this class's version, even for a derived bar.
    SetValue(m_Minimum);
}

CJProgressBar::~CJProgressBar() = default;

void CJProgressBar::FitSize()
{
    if (!m_pFont)
        return;
    const int32_t a = GetLayoutUnit();
    SetSize(int32_t(m_pFont->GetTextWidthNarrow("XXXXXXXXXXXX")) + 4 * a + 2, m_pFont->GetLineHeight() + 4 * a + 2);
}

void CJProgressBar::SetRange(float minimum, float maximum)
{
    m_Minimum = minimum;
    m_Maximum = maximum;
}

void CJProgressBar::SetValue(float value)
{
    m_Value = value;
    // Equal ends have no fraction: the bar stays empty.
    const float span = m_Maximum - m_Minimum;
    const float fraction = span != 0.0f ? (value - m_Minimum) / span : 0.0f;
    // An infinite or NaN result counts as empty; finite fractions beyond 0..1 are kept and limited
    // in GetFillWidth.
    m_Fraction = std::isfinite(fraction) ? fraction : 0.0f;
    if (m_CaptionTemplate.IsEmpty())
        return;
    CStr caption = m_CaptionTemplate;
    // The second search finds a placeholder only if the template had two: "%g of %g" at 3 with
    // maximum 10 reads "3 of 10".
    if (caption.Find("%g") >= 0) {
        caption.FormatFloatPlaceholder(value);
        if (caption.Find("%g") >= 0)
            caption.FormatFloatPlaceholder(m_Maximum);
    }
    if (caption.Find("%d") >= 0) {
        caption.FormatIntPlaceholder(RoundToInt(value));
        if (caption.Find("%d") >= 0)
            caption.FormatIntPlaceholder(RoundToInt(m_Maximum));
    }
    SetCaption(caption.GetText());
}

int32_t CJProgressBar::GetValueInt() const { return TruncateToInt32(double(m_Value)); }

int32_t CJProgressBar::GetFillWidth() const
{
    // One pixel at each side belongs to the bevel: a content width of 102 leaves 100, of which a
    // fraction of 0.255 fills 25.
    const int32_t room = m_ContentWidth - 2;
    if (room <= 0)
        return 0;
    // Clamped before the conversion: a fraction beyond 0..1 fills nothing or all.
    const double fill = std::trunc(double(room) * double(m_Fraction));
    if (!(fill > 0.0))
        return 0;
    return fill >= double(room) ? room : int32_t(fill);
}

void CJProgressBar::Draw(CFrameInterface* frame)
{
    const int32_t a = GetLayoutUnit();
    const int32_t width = m_ContentWidth;
    const int32_t height = m_ContentHeight;
    frame->FillRect({1, 2 * a + 2, 1 + GetFillWidth(), height - 2 * a - 2}, m_SelectColor);
    DrawBevel(m_pFont, frame, {0, 2 * a + 1, width, height - 2 * a - 1}, m_HighlightColor, m_FocusColor, kBevelSunken,
              kBevelAllSides, false);
    if (m_pFont && m_Caption.IsNotEmpty())
        m_pFont->DrawLine(frame, width / 2, FloorHalf(height - m_pFont->GetLineHeight()), m_Caption, kJustifyCenter);
}
