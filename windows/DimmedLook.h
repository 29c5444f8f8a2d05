#pragma once

// The dimmed look of disabled windows: while alive, "Transparent Mask" draws at opacity
// 0.4 and "Blend Black Bias" at 0.6; each gets its own former opacity back when it
// goes, on every way out of a drawing.
class CDimmedLook
{
public:
    CDimmedLook();
    ~CDimmedLook();
    CDimmedLook(const CDimmedLook&) = delete;
    CDimmedLook& operator=(const CDimmedLook&) = delete;

private:
    float m_MaskOpacity;
    float m_BlackBiasOpacity;
};
