/*
 * Keeps the stored forms of a colour in step and converts between RGB and HSL. Every setter goes
 * through StoreChannels, which rebuilds the packed pixels and drops the cached palette index, and
 * then settles the flag that decides which palette a later search uses. That search waits until
 * GetPaletteIndex finds no valid index. The HSL functions work on plain floats and share no state
 * with the class.
 */
#include "graphics/frames/Color.h"

#include "blit/PaletteTables.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"

void CColor::StoreChannels(int red, int green, int blue, int alpha)
{
    m_Blue = uint8_t(blue);
    m_Green = uint8_t(green);
    m_Red = uint8_t(red);
    m_Alpha = uint8_t(alpha);
    // Packed from the narrowed members, not the arguments, so all forms agree: a red of 300 is 44
    // in each of them.
    m_Rgb24[0] = m_Blue;
    m_Rgb24[1] = m_Green;
    m_Rgb24[2] = m_Red;
    m_Rgb565 = uint16_t(Rgb565Index(m_Red, m_Green, m_Blue));
    m_Flags &= ~kPaletteIndexValid;
}

void CColor::SetRgba(int red, int green, int blue, int alpha)
{
    StoreChannels(red, green, blue, alpha);
    m_Flags |= kSetFromRgba;
}

void CColor::SetRgbaNoMark(int red, int green, int blue, int alpha)
{
    StoreChannels(red, green, blue, alpha);
    // Cleared explicitly, since a mark left by an earlier SetRgba would send the search to the
    // default palette.
    m_Flags &= ~kSetFromRgba;
}

void CColor::FromPaletteIndex(uint8_t index)
{
    uint8_t red, green, blue;
    GetDisplayPalette()->GetPaletteEntry(index, red, green, blue);
    SetRgba(red, green, blue, 255);
    // Must follow SetRgba, which clears the valid flag.
    m_PaletteIndex = index;
    m_Flags |= kPaletteIndexValid;
}

uint8_t CColor::UpdatePaletteIndex()
{
    CColorTable* display = GetDisplayPalette();
    if ((m_Flags & kSetFromRgba) || !display->HasData())
        m_PaletteIndex = g_DefaultPalette.Lookup(m_Red, m_Green, m_Blue, 0, 256);
    else
        m_PaletteIndex = display->Lookup(m_Red, m_Green, m_Blue, 1, 256);
    m_Flags |= kPaletteIndexValid;
    return m_PaletteIndex;
}

uint8_t CColor::GetPaletteIndex() { return (m_Flags & kPaletteIndexValid) ? m_PaletteIndex : UpdatePaletteIndex(); }

void RgbToHsl(float red, float green, float blue, float& hue, float& saturation, float& lightness)
{
    const float maximum = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const float minimum = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    lightness = (maximum + minimum) / 2.0f;
    // Greys leave here, before delta would be a zero divisor.
    if (maximum == minimum) {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    const float delta = maximum - minimum;
    saturation = lightness <= 0.5f ? delta / (maximum + minimum) : delta / (2.0f - maximum - minimum);
    if (red == maximum)
        hue = (green - blue) / delta;
    else if (green == maximum)
        hue = 2.0f + (blue - red) / delta;
    else
        hue = 4.0f + (red - green) / delta;
    hue *= 60.0f;
    // With red highest and blue above green the hue comes out negative: (1, 0, 0.5) gives -0.5,
    // then -30, then 330.
    if (hue < 0.0f)
        hue += 360.0f;
}

namespace {

// One channel of an HSL colour; 1/60 is the single-precision constant the stored
// remap tables were built with.
float HslChannel(float p, float q, float h)
{
    // One turn is enough, as a hue of 0 to 360 shifted by 120 stays within -120 to 480.
    if (h > 360.0f)
        h -= 360.0f;
    else if (h < 0.0f)
        h += 360.0f;
    if (h < 60.0f)
        return p + (q - p) * h * 0.016666668f;
    if (h < 180.0f)
        return q;
    if (h < 240.0f)
        return p + (q - p) * (240.0f - h) * 0.016666668f;
    return p;
}

} // namespace

void HslToRgb(float hue, float saturation, float lightness, float& red, float& green, float& blue)
{
    if (saturation == 0.0f) {
        red = green = blue = lightness;
        return;
    }
    // m2 is the highest channel and m1 the lowest. Hue 0, saturation 1 and lightness 0.5 give 1
    // and 0, hence pure red.
    const float m2 = lightness <= 0.5f ? lightness * (1.0f + saturation)
                                       : lightness + saturation - lightness * saturation;
    const float m1 = 2.0f * lightness - m2;
    red = HslChannel(m1, m2, hue + 120.0f);
    green = HslChannel(m1, m2, hue);
    blue = HslChannel(m1, m2, hue - 120.0f);
}
