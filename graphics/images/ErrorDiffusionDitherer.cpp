/*
 * Maps the pixels of a frame one by one onto palette entries while carrying each pixel's colour
 * error to its neighbours. Every call takes up the error left by earlier ones, so one object
 * serves one frame, fed in scan order.
 */
#include "graphics/images/ErrorDiffusionDitherer.h"

#include "graphics/frames/ColorTable.h"

#include <cstdlib>

namespace {

int RoundToByte(float channel) { return RoundHalfAwayFromZero(channel * 255.0f); }

} // namespace

CErrorDiffusionDitherer::CErrorDiffusionDitherer(int32_t width, float threshold, const CColorTable* palette,
                                                 CColorTable* lookup)
    : m_Width(width > 0 ? width : 1), m_RingSize(m_Width + 1),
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

uint8_t CErrorDiffusionDitherer::MapToPalette(uint8_t red, uint8_t green, uint8_t blue)
{
    float c0 = float(red) * kChannelOfByte;
    float c1 = float(green) * kChannelOfByte;
    float c2 = float(blue) * kChannelOfByte;
    BeginPixel(c0, c1, c2);
    uint8_t index = 0;
    // Runs at most twice: Diffuse may refuse the first choice and put the pixel's own colour back
    // into the channels, but it accepts the second. Without a palette the chosen colour counts as
    // black.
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
