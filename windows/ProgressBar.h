#pragma once

#include "windows/JWindow.h"

// A value between a minimum and a maximum shown as a bar filled inside a bevel, with
// a caption that a template can build from the value and the maximum: "%g" takes the
// value and then the maximum as they are, "%d" both rounded half to even.
class CJProgressBar : public CJWindow
{
public:
    CJProgressBar(CJWindow* parent, float maximum);
    ~CJProgressBar() override;

    // The fraction follows; with a template the caption is built again.
    virtual void SetValue(float value);
    // Truncated toward zero (0 for a value that is no number, saturated beyond int32).
    virtual int32_t GetValueInt() const;
    virtual float GetValue() const { return m_Value; }

    void SetCaptionInt(int32_t value) override { SetValue(float(value)); }
    // The fill, the bevel and the caption; children are not drawn.
    void Draw(CFrameInterface* frame) override;

    // Stores both ends; the value and fraction stay until the next SetValue.
    void SetRange(float minimum, float maximum);
    void SetCaptionTemplate(const char* text) { m_CaptionTemplate = text; }
    const CStr& GetCaptionTemplate() const { return m_CaptionTemplate; }
    float GetMinimum() const { return m_Minimum; }
    float GetMaximum() const { return m_Maximum; }
    // (value - minimum) / (maximum - minimum); 0 for equal ends.
    float GetFraction() const { return m_Fraction; }
    // The width of the fill in a bar of the content width.
    int32_t GetFillWidth() const;
    // As wide as twelve "X" and as tall as a line, with the bevel's room.
    void FitSize();

private:
    CStr m_CaptionTemplate;
    float m_Value = 0.0f;
    float m_Fraction = 0.0f;
    float m_Minimum = 0.0f;
    float m_Maximum = 0.0f;
};
