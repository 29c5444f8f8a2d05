#include "graphics/images/ErrorDiffusionDitherer.h"

#include "graphics/frames/ColorTable.h"

#include <cmath>
#include <cstdlib>

namespace {

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

int RoundToByte(float channel) { return int(std::lround(channel * 255.0f)); }

} // namespace

CErrorDiffusionDitherer::CErrorDiffusionDitherer(int32_t width, float threshold, const CColorTable* palette,
                                                 CColorTable* lookup)
    : m_Width(width > 0 ? width : 1), m_RingSize(m_Width + 1), m_Threshold(threshold),
      m_ThresholdSquared(threshold * threshold), m_pPalette(palette), m_Lookup(lookup, 1, 256)
{
    // Without memory for the rings no error is carried: every pixel maps on its own.
    for (float*& ring : m_pError)
        ring = static_cast<float*>(std::calloc(size_t(m_RingSize), sizeof(float)));
}

CErrorDiffusionDitherer::~CErrorDiffusionDitherer()
{
    for (float* ring : m_pError)
        std::free(ring);
}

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

void CErrorDiffusionDitherer::Spread(int32_t slot, float weight, const float error[3])
{
    if (slot >= m_RingSize)
        slot -= m_RingSize;
    for (int k = 0; k < 3; ++k)
        if (m_pError[k])
            m_pError[k][slot] += error[k] * weight;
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

uint8_t CErrorDiffusionDitherer::MapToPalette(uint8_t red, uint8_t green, uint8_t blue)
{
    float c0 = float(red) * kChannelOfByte;
    float c1 = float(green) * kChannelOfByte;
    float c2 = float(blue) * kChannelOfByte;
    BeginPixel(c0, c1, c2);
    uint8_t index = 0;
    do {
        index = m_Lookup.Lookup(RoundToByte(c0), RoundToByte(c1), RoundToByte(c2));
        uint8_t r = 0, g = 0, b = 0;
        if (m_pPalette)
            m_pPalette->GetPaletteEntry(index, r, g, b);
        c0 = float(r) * kChannelOfByte;
        c1 = float(g) * kChannelOfByte;
        c2 = float(b) * kChannelOfByte;
    } while (Diffuse(c0, c1, c2));
    return index;
}
