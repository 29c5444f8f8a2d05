#pragma once

#include <cstdint>

// A colour held at once in every pixel form: bytes blue, green, red, alpha (read
// together as a little-endian 32-bit value they are the 32-bit pixel 0xAARRGGBB), the
// 24-bit pixel, the RGB565 pixel and a cached index into the display palette.
class CColor
{
public:
    // m_PaletteIndex holds the index of the colour.
    static constexpr uint32_t kPaletteIndexValid = 1;
    // The colour was set from explicit red, green, blue and alpha.
    static constexpr uint32_t kSetFromRgba = 2;

    CColor() = default;
    CColor(int red, int green, int blue, int alpha) { SetRgba(red, green, blue, alpha); }

    // Each value is stored as its low byte. Both forms forget a cached palette index,
    // which belonged to the colour before the change.
    void SetRgba(int red, int green, int blue, int alpha);
    // As SetRgba, but the colour does not count as set from RGBA (property defaults).
    void SetRgbaNoMark(int red, int green, int blue, int alpha);

    // Entry `index` of the display palette, opaque, with that index cached. An empty
    // display palette gives black.
    void FromPaletteIndex(uint8_t index);
    // Finds and caches the nearest palette entry: in the default palette (all 256
    // entries) for a colour set from RGBA or while the display palette is empty,
    // else in the display palette without its entry 0.
    uint8_t UpdatePaletteIndex();
    // The cached index, found first when there is none.
    uint8_t GetPaletteIndex();

    // The 32-bit pixel 0xAARRGGBB.
    uint32_t GetValue() const
    {
        return uint32_t(m_Blue) | (uint32_t(m_Green) << 8) | (uint32_t(m_Red) << 16) | (uint32_t(m_Alpha) << 24);
    }
    // The 24-bit pixel with blue in the low byte.
    uint32_t GetRgb24Value() const
    {
        return uint32_t(m_Rgb24[0]) | (uint32_t(m_Rgb24[1]) << 8) | (uint32_t(m_Rgb24[2]) << 16);
    }

    uint8_t m_Blue = 0;
    uint8_t m_Green = 0;
    uint8_t m_Red = 0;
    uint8_t m_Alpha = 0;
    uint8_t m_Rgb24[3] = {};
    uint16_t m_Rgb565 = 0;
    uint8_t m_PaletteIndex = 0;
    uint32_t m_Flags = 0;

private:
    void StoreChannels(int red, int green, int blue, int alpha);
};

// Colour space helpers on channels 0..1: hue in degrees (0..360), saturation and
// lightness 0..1, in single precision.
void RgbToHsl(float red, float green, float blue, float& hue, float& saturation, float& lightness);
void HslToRgb(float hue, float saturation, float lightness, float& red, float& green, float& blue);
