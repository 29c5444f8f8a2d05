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
    void BeginPixel(float& c0, float& c1, float& c2);
    // Hands the chosen colour back. True asks for a retry: the channels have become
    // the pixel's uncorrected colour. Otherwise the error is spread and the result is
    // false.
    bool Diffuse(float& c0, float& c1, float& c2);
    // The whole dithered mapping of one pixel to a palette entry.
    uint8_t MapToPalette(uint8_t red, uint8_t green, uint8_t blue);

private:
    void Spread(int32_t slot, float weight, const float error[3]);

    int32_t m_Width;
    int32_t m_RingSize;
    uint32_t m_Position = 0;
    uint32_t m_Column = 0;
    float* m_pError[3] = {};
    float m_Adjusted[3] = {};
    float m_GivenColor[3] = {};
    float m_Threshold;
    float m_ThresholdSquared;
    bool m_Retried = false;
    const CColorTable* m_pPalette;
    CPaletteLookup m_Lookup;
};

// The channel of a byte, as the ditherer takes it.
constexpr float kChannelOfByte = 0.003921569f;
