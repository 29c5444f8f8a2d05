#pragma once

#include "graphics/images/PaletteLookup.h"

#include <cstdint>

class CColorTable;

// Floyd-Steinberg error diffusion over the rows of one frame, fed pixel by pixel in
// scan order. Channels are floats 0..1 (byte x 0.003921569), channel 0 red, 1 green,
// 2 blue. The errors still to come live in three rings of width + 1 entries: the
// slot of the pixel just begun is reused for the pixel a row and one column on.
//
// A chosen colour further than the threshold (Euclidean, in channel units) from the
// pixel's own colour is given up once: the pixel is chosen again from its uncorrected
// colour, so errors never pile up into a visible smear.
class CErrorDiffusionDitherer
{
public:
    // The palette holds the output colours and the lookup finds the nearest entry
    // (entries 1 to 255); both may be null when MapToPalette is not used.
    CErrorDiffusionDitherer(int32_t width, float threshold, const CColorTable* palette, CColorTable* lookup);
    ~CErrorDiffusionDitherer();
    CErrorDiffusionDitherer(const CErrorDiffusionDitherer&) = delete;
    CErrorDiffusionDitherer& operator=(const CErrorDiffusionDitherer&) = delete;

    // Starts the next pixel: its channels are remembered, then reduced by the errors
    // that reached it and clamped to 0..1.
    inline void BeginPixel(float& c0, float& c1, float& c2);
    // Hands the chosen colour back. True asks for a retry: the channels have become
    // the pixel's uncorrected colour. Otherwise the error is spread and the result is
    // false.
    inline bool Diffuse(float& c0, float& c1, float& c2);
    // The whole dithered mapping of one pixel to a palette entry.
    uint8_t MapToPalette(uint8_t red, uint8_t green, uint8_t blue);

private:
    void Spread(int32_t slot, float weight, const float error[3])
    {
        if (slot >= m_RingSize)
            slot -= m_RingSize;
        for (int k = 0; k < 3; ++k)
            if (m_pError[k])
                m_pError[k][slot] += error[k] * weight;
    }
    static float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

    int32_t m_Width;
    int32_t m_RingSize;
    uint32_t m_Position = 0;
    uint32_t m_Column = 0;
    float* m_pError[3] = {};
    float m_Adjusted[3] = {};
    float m_GivenColor[3] = {};
    float m_ThresholdSquared;
    bool m_Retried = false;
    const CColorTable* m_pPalette;
    CPaletteLookup m_Lookup;
};

// The channel of a byte, as the ditherer takes it.
constexpr float kChannelOfByte = 0.003921569f;

// std::lround of a float that is a channel times 255 or the like (|value| < 2^23),
// without the library call: the fraction left by truncation is exact in that range.
inline int32_t RoundHalfAwayFromZero(float value)
{
    const float magnitude = value < 0.0f ? -value : value;
    int32_t rounded = int32_t(magnitude);
    if (magnitude - float(rounded) >= 0.5f)
        ++rounded;
    return value < 0.0f ? -rounded : rounded;
}

// Defined here so that the per-pixel loops of the conversions inline them.
void CErrorDiffusionDitherer::BeginPixel(float& c0, float& c1, float& c2)
{
    float* channels[3] = {&c0, &c1, &c2};
    for (int k = 0; k < 3; ++k) {
        m_GivenColor[k] = *channels[k];
        if (m_pError[k]) {
            *channels[k] -= m_pError[k][m_Position];
            m_pError[k][m_Position] = 0.0f;
        }
    }
    if (++m_Position == uint32_t(m_RingSize))
        m_Position = 0;
    if (++m_Column == uint32_t(m_Width))
        m_Column = 0;
    for (int k = 0; k < 3; ++k) {
        *channels[k] = Clamp01(*channels[k]);
        m_Adjusted[k] = *channels[k];
    }
    m_Retried = false;
}

bool CErrorDiffusionDitherer::Diffuse(float& c0, float& c1, float& c2)
{
    float* channels[3] = {&c0, &c1, &c2};
    if (!m_Retried) {
        float distance = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float d = m_GivenColor[k] - *channels[k];
            distance += d * d;
        }
        if (distance > m_ThresholdSquared) {
            m_Retried = true;
            for (int k = 0; k < 3; ++k)
                *channels[k] = m_Adjusted[k] = m_GivenColor[k];
            return true;
        }
    }
    float error[3];
    for (int k = 0; k < 3; ++k)
        error[k] = *channels[k] - m_Adjusted[k];
    // The pixel just begun; m_Position and m_Column already name the next one.
    const int32_t column = m_Column == 0 ? m_Width - 1 : int32_t(m_Column) - 1;
    const int32_t next = int32_t(m_Position);
    Spread(next, 7.0f / 16.0f, error);
    if (column != 0)
        Spread(m_Width + next - 2, 3.0f / 16.0f, error);
    Spread(m_Width + next - 1, 5.0f / 16.0f, error);
    if (column != m_Width - 1)
        Spread(m_Width + next, 1.0f / 16.0f, error);
    return false;
}
