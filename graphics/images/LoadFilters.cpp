/*
 * Changes decoded pixels, mostly in place through ForEachRawPixel, with blue, green, red and alpha
 * at bytes 0 to 3. The filters depend on each other only through the frame and the chain: blending
 * with black turns brightness into alpha, which the unpremultiplying step later divides the
 * colours by. Trimming is the one that replaces the pixel block with a smaller one and moves the
 * origin to match.
 */
#include "graphics/images/LoadFilters.h"

#include "graphics/frames/ColorTable.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/images/ColorQuantizer.h"
#include "graphics/images/RawPixels.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool IsRaw32(const CFrame& frame) { return IsRawFrame(frame) && frame.GetBitDepth() == 32; }

uint8_t Brightest(const uint8_t* pixel) { return std::max({pixel[0], pixel[1], pixel[2]}); }

} // namespace

// Half the size is rounded down: a context of 101 by 50 moves the origin by -50 and -25. Unsigned
// arithmetic wraps where signed overflow would be undefined.
bool CCenterHotSpotFilter::Apply(CFrame& frame, const CIntRect& context)
{
    const uint32_t width = uint32_t(context.right) - uint32_t(context.left);
    const uint32_t height = uint32_t(context.bottom) - uint32_t(context.top);
    frame.SetOrigin(int32_t(uint32_t(frame.GetOriginX()) - (width >> 1)),
                    int32_t(uint32_t(frame.GetOriginY()) - (height >> 1)));
    return true;
}

// The product is truncated, not rounded: a fraction of 0.5 gives 127.5 and so a threshold of 127.
CAlphaThresholdFilter::CAlphaThresholdFilter(float fraction)
    : CLoadFilter(kFilterAlphaThreshold), m_Threshold(int32_t(fraction * 255.0f))
{
}

CLoadFilter* CAlphaThresholdFilter::Clone() const
{
    return new CAlphaThresholdFilter(float(m_Threshold) / 255.0f);
}

bool CAlphaThresholdFilter::Apply(CFrame& frame, const CIntRect&)
{
    if (!IsRaw32(frame))
        return false;
    ForEachRawPixel(frame, [this](uint8_t* pixel) {
        if (pixel[3] < m_Threshold)
            pixel[3] = 0;
    });
    return true;
}

bool CBlendWithBlackFilter::Apply(CFrame& frame, const CIntRect&)
{
    if (frame.GetWidth() == 0 || !IsRawFrame(frame))
        return false;
    // Pixels darker than this in every channel count as black.
    constexpr uint8_t kDarkLimit = 40;
    const int32_t depth = frame.GetBitDepth();
    if (GetTargetDepth() == 8) {
        switch (depth) {
        case 8:
            ForEachRawPixel(frame, [](uint8_t* pixel) {
                uint8_t red, green, blue;
                g_DisplayPalette.GetPaletteEntry(*pixel, red, green, blue);
                if (*pixel != 0 && std::max({red, green, blue}) < kDarkLimit)
                    *pixel = 0;
            });
            break;
        case 24:
        case 32:
            ForEachRawPixel(frame, [depth](uint8_t* pixel) {
                // The limit itself is not dark: 39, 39, 39 is cleared, together with its alpha at
                // 32 bits, while a single channel of 40 keeps the pixel.
                if (Brightest(pixel) < kDarkLimit)
                    std::fill(pixel, pixel + depth / 8, uint8_t(0));
            });
            break;
        default:
            break;
        }
        return true;
    }
    if (depth == 24 && !WidenToRgba(frame))
        return false;
    // The depth is read again because widening has changed it; frames of 8 and 16 bits are refused
    // here.
    if (frame.GetBitDepth() != 32)
        return false;
    ForEachRawPixel(frame, [](uint8_t* pixel) {
        // Blue 10, green 200, red 30 gets alpha 200; unpremultiplying then scales by 255/200,
        // giving 13, 255, 38.
        if (pixel[3] > 5)
            pixel[3] = Brightest(pixel);
    });
    return true;
}

bool CDarkToTransparentFilter::Apply(CFrame& frame, const CIntRect&)
{
    if (!IsRaw32(frame))
        return false;
    ForEachRawPixel(frame, [this](uint8_t* pixel) {
        if (Brightest(pixel) < m_Limit)
            std::fill(pixel, pixel + 4, uint8_t(0));
    });
    return true;
}

bool CTrimToOpaqueBoundsFilter::Apply(CFrame& frame, const CIntRect&)
{
    if (!IsRawFrame(frame))
        return false;
    const int32_t originX = frame.GetOriginX();
    const int32_t originY = frame.GetOriginY();
    // The origin is zeroed while the box is measured and cut out. Its corner is then added to the
    // saved origin: 10, 20 with a box starting at 3, 4 gives 13, 24.
    frame.SetOrigin(0, 0);
    CIntRect bounds;
    frame.GetOpaqueBounds(bounds);
    if (bounds.IsEmpty()) {
        frame.FreePixels();
        return true;
    }
    CFrame trimmed;
    trimmed.CopyRect(&frame, bounds);
    if (!trimmed.GetPixels()) {
        frame.SetOrigin(originX, originY);
        return false;
    }
    AdoptRawPixels(frame, trimmed);
    frame.SetOrigin(originX + bounds.left, originY + bounds.top);
    return true;
}

bool CUnpremultiplyAlphaFilter::Apply(CFrame& frame, const CIntRect&)
{
    if (!IsRaw32(frame))
        return false;
    // Single precision throughout, with the reciprocals taken as they stand.
    constexpr float kInverse255 = 1.0f / 255.0f;
    ForEachRawPixel(frame, [](uint8_t* pixel) {
        const uint8_t alpha = pixel[3];
        if (alpha == 0 || alpha == 255)
            return;
        float f = float(alpha) * kInverse255;
        // The divisor is raised until no channel passes 255. With alpha 51 it starts at 0.2; a
        // channel of 102 would give 510, so it becomes 0.4, and 102 turns into 255 while 20 turns
        // into 50. The stored alpha does not change.
        for (int channel : {2, 1, 0})
            if (float(pixel[channel]) / f > 255.0f)
                f = float(pixel[channel]) * kInverse255;
        const float scale = 1.0f / f;
        for (int channel : {0, 1, 2}) {
            const int32_t value = int32_t(float(pixel[channel]) * scale + 0.5f);
            // Without the cap a rounded 256 would wrap to 0.
            pixel[channel] = uint8_t(std::min(value, 255));
        }
    });
    return true;
}

bool CBuildPaletteFilter::Apply(CFrame& frame, const CIntRect&)
{
    // Counting needs cells that start at zero, hence calloc; the block is freed whether or not the
    // frame could be counted.
    auto* histogram = static_cast<uint32_t*>(std::calloc(kHistogramCells, sizeof(uint32_t)));
    if (!histogram)
        return false;
    const bool counted = AddFrameToHistogram(histogram, frame);
    if (counted) {
        frame.EnsurePaletteHolder();
        if (CColorTable* palette = frame.GetPalette())
            palette->BuildPaletteFromHistogram(histogram, 1, 254);
    }
    std::free(histogram);
    return counted;
}
