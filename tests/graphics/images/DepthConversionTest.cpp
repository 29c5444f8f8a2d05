/*
 * Checks what happens to a frame's pixels when its depth is lowered to 24, 16 or 8 bits, raw or
 * run-length encoded, and how rounding errors spread when the result is dithered. The tests build
 * a small frame from a formula, encode it first where packets matter, convert it, and compare
 * flags, pixel bytes and packet streams with values worked out by hand. Encoding has to come
 * before conversion, because the conversion rewrites the pixels inside packets that already exist.
 * The tests that expect palette indices fill the global g_DefaultPalette first, since the nearest
 * entries are looked up there.
 */
#include "graphics/images/DepthConversion.h"

#include "graphics/frames/IntRect.h"
#include "graphics/images/ErrorDiffusionDitherer.h"
#include "graphics/images/RawPixels.h"
#include "graphics/images/RunLengthEncoder.h"
#include "graphics/images/RunLengthFormat.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/ImageTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class DepthConversion : public CImageTest
{
};

uint16_t Pixel16(const CFrame& frame, int32_t x, int32_t y)
{
    uint16_t value;
    // Copying two bytes avoids reading a uint16_t through a byte pointer, which would break the
    // aliasing rules and might be misaligned.
    std::memcpy(&value, PixelAt(frame, x, y), 2);
    return value;
}

TEST_F(DepthConversion, RawFramesConvertTo16BitsInPlace)
{
    CFrame frame;
    MakeFrame32(frame, 2, 1, [](int32_t x, int32_t) { return x ? CBgra{4, 2, 4, 255} : CBgra{255, 255, 255, 255}; });
    uint8_t* block = frame.GetPixels();
    CConvertBitDepthFilter filter(false, 16);
    EXPECT_TRUE(filter.Apply(frame, CIntRect{}));
    EXPECT_EQ(frame.GetFlags(), kFrameFormat16);
    // Two-byte pixels fit in the block that held four-byte ones, so the conversion must not
    // allocate: the pointer stays the same.
    EXPECT_EQ(frame.GetPixels(), block);
    EXPECT_EQ(Pixel16(frame, 0, 0), 0xFFFF);
    // Channels round to the nearest level: red and blue 4 are half a 5-bit step of 8, green 2 is
    // half a 6-bit step of 4, so each becomes level 1, and 1 << 11 | 1 << 5 | 1 = 0x0821. White
    // above must not carry past the top level when rounded the same way.
    EXPECT_EQ(Pixel16(frame, 1, 0), 0x0821);
}

TEST_F(DepthConversion, TwentyFourBitsNeedsEveryPixelNearlyOpaque)
{
    CFrame frame;
    // Only the last pixel falls short, with alpha 249, so the check has to reach the end of the
    // row before anything is rewritten.
    MakeFrame32(frame, 3, 1, [](int32_t x, int32_t) { return CBgra{uint8_t(x), 2, 3, uint8_t(x == 2 ? 249 : 255)}; });
    ConvertTo24(frame);
    EXPECT_EQ(frame.GetFlags(), kFrameFormat32);
    // A refused conversion leaves the pixel as it was, alpha included.
    EXPECT_EQ(Pixel32(frame, 2, 0), (CBgra{2, 2, 3, 249}));

    MakeFrame32(frame, 3, 1, [](int32_t x, int32_t) { return CBgra{uint8_t(x), 2, 3, 250}; });
    ConvertTo24(frame);
    EXPECT_EQ(frame.GetFlags(), kFrameFormat24);
    // Alpha 250 is just enough. The alphas are dropped and the rest closes up to three bytes a
    // pixel in blue, green, red order: 3 x 3 = 9 bytes.
    EXPECT_EQ(Bytes(frame.GetPixels(), frame.GetPixels() + 9), (Bytes{0, 2, 3, 1, 2, 3, 2, 2, 3}));
}

TEST_F(DepthConversion, AFrameWithoutPixelsTakesOnlyTheDepth)
{
    CFrame frame;
    CConvertBitDepthFilter filter(true, 16);
    // With no pixels there is nothing to convert, yet the call succeeds and records the depth, and
    // it allocates no block.
    EXPECT_TRUE(filter.Apply(frame, CIntRect{}));
    EXPECT_EQ(frame.GetFlags(), kFrameFormat16);
    EXPECT_EQ(frame.GetPixels(), nullptr);
}

// A 32-bit alpha-layer frame of one row: skip 3, a literal of 2 translucent pixels
// (alphas 100 and 200), a fill of 10 (alpha 50), one opaque pixel.
void MakeLayerRow(CFrame& frame)
{
    MakeFrame32(frame, 16, 1, [](int32_t x, int32_t) {
        if (x < 3)
            return CBgra{};
        if (x == 3)
            return CBgra{255, 0, 0, 100};
        if (x == 4)
            return CBgra{0, 255, 0, 200};
        if (x < 15)
            return CBgra{0, 0, 255, 50};
        // Alpha 255 puts this pixel in plane 0; the translucent ones before it go to plane 1.
        return CBgra{8, 8, 8, 255};
    });
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it, so the caller
    // checks the packets again with an assertion of its own.
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeAlphaLayer, 16));
}

TEST_F(DepthConversion, AlphaLayersKeepTheirPacketsAndGetABareAlphaStream)
{
    CFrame frame;
    MakeLayerRow(frame);
    const Bytes before = StreamPackets(frame.m_pPlane1);
    // 0x83 skips 3 pixels, 0x42 is a literal of 2 with four bytes each, 0x0A is a fill of 10 that
    // stores its pixel once, and 0x81 skips the opaque pixel that lies in plane 0.
    ASSERT_EQ(before, (Bytes{0x83, 0x42, 255, 0, 0, 100, 0, 255, 0, 200, 0x0A, 0, 0, 255, 50, 0x81}));
    uint8_t* block = frame.m_pPlane1;
    ConvertTo16(frame, false);
    EXPECT_EQ(frame.GetFlags(), kFrameFormat16 | kFrameRleAlphaLayer);
    EXPECT_TRUE(IsValidRunLengthFrame(frame));
    // The packets shrink, so they can be rewritten in the same block from front to back.
    EXPECT_EQ(frame.m_pPlane1, block);
    const uint16_t blue = uint16_t(Rgb565Index(0, 0, 255)), green = uint16_t(Rgb565Index(0, 255, 0)),
                   red = uint16_t(Rgb565Index(255, 0, 0));
    // The control bytes 0x83, 0x42, 0x0A and 0x81 survive; only the pixels change, from four bytes
    // to two with the low byte first.
    EXPECT_EQ(StreamPackets(frame.m_pPlane1), (Bytes{0x83, 0x42, uint8_t(blue), uint8_t(blue >> 8), uint8_t(green),
                                                     uint8_t(green >> 8), 0x0A, uint8_t(red), uint8_t(red >> 8), 0x81}));
    // Plane 2 loses its control bytes and keeps one alpha for each pixel stored in plane 1: two
    // for the literal, one for the whole fill. A reader has to walk plane 1 to know how many
    // pixels an alpha covers.
    EXPECT_EQ(StreamPackets(frame.m_pPlane2), (Bytes{100, 200, 50}));
    // Row offsets count from the start of the stream, so the first row begins after the four bytes
    // in front of the packets.
    EXPECT_EQ(frame.m_pPlane2Rows[0], 4);
    const uint16_t grey = uint16_t(Rgb565Index(8, 8, 8));
    // Plane 0 skips the 15 pixels held by the layer (0x8F) and stores one literal pixel.
    EXPECT_EQ(StreamPackets(frame.GetPixels()), (Bytes{0x8F, 0x41, uint8_t(grey), uint8_t(grey >> 8)}));
}

TEST_F(DepthConversion, ConvertedRowsStartAtTheSamePackets)
{
    CFrame frame;
    // The transparent diagonal makes each row begin differently: 0x81 in row 0, 0x41 in row 1,
    // 0x42 in row 2. An offset left pointing into another row would therefore show.
    MakeFrame32(frame, 9, 3, [](int32_t x, int32_t y) { return CBgra{uint8_t(x * 20), uint8_t(y * 50), 7, uint8_t(x == y ? 0 : 255)}; });
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeAlphaLayer, 16));
    std::vector<uint8_t> controls;
    for (int32_t y = 0; y < 3; ++y)
        controls.push_back(frame.GetPixels()[frame.GetRowOffsets()[y]]);
    // Pixels go from four bytes to two, so later rows move forward and their offsets have to be
    // worked out again.
    ConvertTo16(frame, false);
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(frame.GetPixels()[frame.GetRowOffsets()[y]], controls[size_t(y)]) << y;
    EXPECT_TRUE(IsValidRunLengthFrame(frame));
}

TEST_F(DepthConversion, FivePlaneFramesBecomePaletteIndices)
{
    FillGreyPalette(g_DefaultPalette);
    CFrame frame;
    // Alpha 150 lies in the band from 128 to 178, so the last pixel goes to plane 2 and the three
    // opaque ones to plane 0.
    MakeFrame32(frame, 4, 1, [](int32_t x, int32_t) { return CBgra{uint8_t(60 * x), uint8_t(60 * x), uint8_t(60 * x), uint8_t(x == 3 ? 150 : 255)}; });
    CLoadFilter list;
    list.AddFilter(new CRunLengthEncodeFilter(CRunLengthEncodeFilter::kModeFivePlanes));
    list.AddFilter(new CConvertBitDepthFilter(false, 8));
    ASSERT_TRUE(list.ApplyAll(frame));
    EXPECT_EQ(frame.GetFlags(), kFrameFormat8 | kFrameRleFivePlanes);
    EXPECT_TRUE(IsValidRunLengthFrame(frame));
    // Grey 0 takes entry 1, the nearest of 1 to 254.
    EXPECT_EQ(StreamPackets(frame.GetPixels()), (Bytes{0x43, 1, 60, 120, 0x81}));
    // Three skipped pixels, then a literal of one whose index is 180, the grey 60 x 3.
    EXPECT_EQ(StreamPackets(frame.m_pPlane2), (Bytes{0x83, 0x41, 180}));
}

TEST_F(DepthConversion, RawFramesConvertTo8BitsByTheDefaultPalette)
{
    FillGreyPalette(g_DefaultPalette);
    CFrame frame;
    // 0x0841 expands to grey 8.
    MakeFrame16(frame, 3, 1, {0x0000, 0xFFFF, 0x0841});
    ConvertTo8(frame, false);
    EXPECT_EQ(frame.GetFlags(), kFrameFormat8);
    // Entries 0 and 255 are not candidates, so black takes 1 and white takes 254 although the
    // palette holds exact matches for both.
    EXPECT_EQ(Bytes(frame.GetPixels(), frame.GetPixels() + 3), (Bytes{1, 254, 8}));
}

TEST_F(DepthConversion, ConversionsThatWouldMislabelPixelsAreRefused)
{
    CFrame raw16;
    MakeFrame16(raw16, 2, 1, {1, 2});
    ConvertTo24(raw16);
    EXPECT_EQ(raw16.GetFlags(), kFrameFormat16);

    CFrame fivePlanes;
    MakeFrame32(fivePlanes, 2, 1, [](int32_t, int32_t) { return CBgra{1, 2, 3, 255}; });
    ASSERT_TRUE(EncodeBeforeConversion(fivePlanes, CRunLengthEncodeFilter::kModeFivePlanes, 8));
    const Bytes packets = StreamPackets(fivePlanes.GetPixels());
    // Five planes are an encoding for 8-bit targets. Converting to 16 or 24 bits must leave flags
    // and packets alone, or the flags would describe pixels that are not there.
    ConvertTo16(fivePlanes, false);
    ConvertTo24(fivePlanes);
    EXPECT_EQ(fivePlanes.GetFlags(), kFrameFormat32 | kFrameRleFivePlanes);
    EXPECT_EQ(StreamPackets(fivePlanes.GetPixels()), packets);
}

TEST_F(DepthConversion, DitheringKeepsFlatLevelsAndTheMeanOfGradients)
{
    // A colour that is a level of RGB565 stays exactly that level.
    CFrame flat;
    MakeFrame32(flat, 8, 4, [](int32_t, int32_t) { return CBgra{0, 0, 255, 255}; });
    ConvertTo16(flat, true);
    // The last row is read because an error wrongly carried down from the rows above would have
    // built up there.
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(Pixel16(flat, x, 3), 0xF800);

    // A slow ramp between two levels mixes both, keeping the mean brightness.
    CFrame ramp;
    MakeFrame32(ramp, 64, 16, [](int32_t x, int32_t) {
        // x / 8 runs from 0 to 7, so v runs from 66 to 73, between the 5-bit levels 8 (about 65.8)
        // and 9 (about 74.0).
        const uint8_t v = uint8_t(66 + x / 8);
        return CBgra{v, v, v, 255};
    });
    CFrame plain;
    plain.CopyFromFrame(&ramp);
    ConvertTo16(ramp, true);
    ConvertTo16(plain, false);
    int distinctDithered = 0;
    double meanIn = 0, meanOut = 0;
    for (int32_t x = 0; x < 64; ++x) {
        // One value per column is enough for the input, since its rows are equal; the output is
        // averaged over its 16 rows to match.
        meanIn += 66 + x / 8;
        for (int32_t y = 0; y < 16; ++y)
            meanOut += double(Expand565(Pixel16(ramp, x, y)) & 255) / 16.0;
        // The source rows are identical, so two output rows can differ only through the error
        // passed on from pixel to pixel.
        if (Pixel16(ramp, x, 8) != Pixel16(ramp, x, 9))
            ++distinctDithered;
    }
    EXPECT_GT(distinctDithered, 0);
    // The tolerance of 4 is about half the distance between two 5-bit levels.
    EXPECT_NEAR(meanOut / 64.0, meanIn / 64.0, 4.0);
}

TEST_F(DepthConversion, ADitherPassOnlyMovesColoursToLevels)
{
    CFrame frame;
    MakeFrame32(frame, 16, 4, [](int32_t x, int32_t y) { return CBgra{uint8_t(x * 16), uint8_t(y * 60), 100, uint8_t(x * 10)}; });
    DitherTo565Levels(frame);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const CBgra c = Pixel32(frame, x, y);
            // Dithering touches the colours only; alpha passes through unrounded.
            EXPECT_EQ(c.a, x * 10);
            // Every channel is a level: k x 255 / 31 (or / 63 for green), rounded.
            EXPECT_EQ(std::lround(std::round(c.r * 31.0 / 255.0) * 255.0 / 31.0), c.r);
            // For example 20 is a level: 20 x 63 / 255 = 4.94 rounds to 5, and 5 x 255 / 63 = 20.2
            // rounds back to 20. A value of 21 would also come back as 20 and fail.
            EXPECT_EQ(std::lround(std::round(c.g * 63.0 / 255.0) * 255.0 / 63.0), c.g);
        }
}

// Every byte a dithered conversion writes, pinned: a change of the arithmetic (the
// order of the float steps, the rounding) changes pictures the caches hold and the
// menus show. FNV-1a of the rows of a noisy picture with gradients and translucency.
TEST_F(DepthConversion, DitheredConversionsKeepEveryByte)
{
    const auto digest = [](const CFrame& frame) {
        uint64_t hash = 14695981039346656037ull;
        // Only the bytes of visible pixels are hashed, at the depth the frame has after
        // conversion, so padding at the end of a row cannot change the digest.
        const size_t rowBytes = size_t(frame.GetWidth()) * size_t(frame.GetBytesPerPixel());
        for (int32_t y = 0; y < frame.GetHeight(); ++y) {
            const uint8_t* row = PixelAt(frame, 0, y);
            for (size_t i = 0; i < rowBytes; ++i)
                hash = (hash ^ row[i]) * 1099511628211ull;
        }
        return hash;
    };
    const auto picture = [](CFrame& frame, int32_t width, int32_t height) {
        uint32_t noise = 12345;
        MakeFrame32(frame, width, height, [&](int32_t x, int32_t y) {
            // The generator's state runs on from pixel to pixel, so the picture depends on the
            // order in which MakeFrame32 asks for pixels. Unsigned overflow wraps by definition,
            // which keeps the sequence the same on each platform.
            noise = noise * 1103515245u + 12345u;
            const uint8_t n = uint8_t(noise >> 24);
            // Setting the top bit keeps alpha between 128 and 255. The casts wrap channels that
            // pass 255, as blue does in the wide picture.
            return CBgra{uint8_t(x * 4 + (n & 7)), uint8_t(y * 7 ^ n), uint8_t((x + y) * 3), uint8_t(n | 0x80)};
        });
    };
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*convert)(CFrame&);
        int32_t width, height;
        uint64_t digest;
    };
    // Narrow pictures, where the pixels that take an error meet, and a wide one.
    const Case cases[] = {
        {"565 levels", [](CFrame& f) { DitherTo565Levels(f); }, 61, 37, 16399372419402150368ull},
        {"565 levels, 1 wide", [](CFrame& f) { DitherTo565Levels(f); }, 1, 9, 5397714788196471476ull},
        {"565 levels, 2 wide", [](CFrame& f) { DitherTo565Levels(f); }, 2, 9, 1036253556483842656ull},
        {"565 levels, 3 wide", [](CFrame& f) { DitherTo565Levels(f); }, 3, 9, 17440871357363381581ull},
        {"565 levels, wide", [](CFrame& f) { DitherTo565Levels(f); }, 300, 4, 12478234526904151181ull},
        {"16 bits dithered", [](CFrame& f) { ConvertTo16(f, true); }, 61, 37, 6243928576833788314ull},
        {"palette", [](CFrame& f) { DitherToPalette(f); }, 61, 37, 12232509683266052013ull},
    };
    for (const Case& c : cases) {
        CFrame frame;
        picture(frame, c.width, c.height);
        c.convert(frame);
        EXPECT_EQ(digest(frame), c.digest) << c.name;
    }
}

TEST(ErrorDiffusionDitherer, RoundsAsTheLibraryRoundsHalvesAwayFromZero)
{
    // 0.49999997f is the float just below one half: adding 0.5 to it in float arithmetic gives
    // 1.0, so rounding by "add a half and truncate" would return 1 instead of 0. 8388607.5f lies
    // just under 2^23, above which floats hold no fractions.
    const float values[] = {0.0f, 0.49999997f, 0.5f, 0.50000006f, 1.5f, 2.5f, 254.49998f, 254.5f, 255.0f,
                            -0.5f, -0.49999997f, -2.5f, 8388607.5f, 1e-30f, -1e-30f};
    for (float v : values)
        EXPECT_EQ(RoundHalfAwayFromZero(v), std::lround(v)) << v;
    // Steps of 1/64 are exact in binary, so each half from 0.5 to 254.5 is met exactly.
    for (int i = 0; i <= 255 * 64; ++i) {
        const float v = float(i) / 64.0f;
        ASSERT_EQ(RoundHalfAwayFromZero(v), std::lround(v)) << v;
        // The float just below each step must still round down at a half: right under 2.5 the
        // answer is 2.
        ASSERT_EQ(RoundHalfAwayFromZero(std::nextafter(v, 0.0f)), std::lround(std::nextafter(v, 0.0f))) << v;
    }
}

TEST(ErrorDiffusionDitherer, SpreadsSevenSixteenthsToTheNextPixel)
{
    CErrorDiffusionDitherer ditherer(4, 0.5f, nullptr, nullptr);
    float c0 = 0.5f, c1 = 0.5f, c2 = 0.5f;
    // BeginPixel changes its arguments, adding the error waiting for this pixel. The same
    // variables then carry the chosen colour into Diffuse.
    ditherer.BeginPixel(c0, c1, c2);
    // Chosen 0.5 + 0.16: an error of 0.16 is taken from the pixels to come.
    c0 = c1 = c2 = 0.66f;
    // The distance is sqrt(3 x 0.0256) = 0.28, under the threshold of 0.5, so the choice stands
    // and its error is passed on.
    EXPECT_FALSE(ditherer.Diffuse(c0, c1, c2));
    float n0 = 0.5f, n1 = 0.5f, n2 = 0.5f;
    ditherer.BeginPixel(n0, n1, n2);
    // 0.16 x 7 / 16 = 0.07, so the next pixel starts from 0.43 instead of 0.5.
    EXPECT_FLOAT_EQ(n0, 0.5f - 0.16f * 7.0f / 16.0f);
}

TEST(ErrorDiffusionDitherer, FallsBackToTheUncorrectedColourBeyondTheThreshold)
{
    CErrorDiffusionDitherer ditherer(4, 0.5f, nullptr, nullptr);
    float c0 = 0.2f, c1 = 0.2f, c2 = 0.2f;
    ditherer.BeginPixel(c0, c1, c2);
    c0 = c1 = c2 = 1.0f;
    // sqrt(3 x 0.64) > 0.5: choose again from the pixel's own colour.
    EXPECT_TRUE(ditherer.Diffuse(c0, c1, c2));
    // Diffuse has put the pixel's own colour back into the arguments, ready for the second choice.
    EXPECT_FLOAT_EQ(c0, 0.2f);
    c0 = c1 = c2 = 1.0f;
    // The second choice is accepted however far off it is, so a caller that repeats while Diffuse
    // returns true stops after one retry.
    EXPECT_FALSE(ditherer.Diffuse(c0, c1, c2));
}

} // namespace
