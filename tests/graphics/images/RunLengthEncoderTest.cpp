/*
 * Checks the run-length encoder down to its packets: how rows split into skips, literals and
 * fills, how pixels are shared out among planes by alpha, and which pixels count as equal for a
 * given target depth. Raw 16-bit and 8-bit frames go through CRunLengthEncodeFilter directly,
 * while 24-bit and 32-bit ones go through EncodeBeforeConversion, which is also told the depth to
 * come. The fill threshold and g_DefaultPalette are global and alter the packets, so a test that
 * depends on either sets it before encoding.
 */
#include "graphics/images/RunLengthEncoder.h"

#include "graphics/frames/IntRect.h"
#include "graphics/images/DepthConversion.h"
#include "graphics/images/RawPixels.h"
#include "graphics/images/RunLengthFormat.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/ImageTestFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The values differ from one another and none is 0, which a 16-bit frame treats as transparent.
constexpr uint16_t A = 0x1111, B = 0x2222, C = 0x3333, D = 0x4444, X = 0xF800;

// Expected packets of 16-bit pixels: control bytes as they stand, pixels as two bytes.
struct CPackets
{
    Bytes m_Bytes;
    // A control byte with the top bit set skips as many pixels as its low seven bits say.
    // Otherwise bit 0x40 marks a literal, followed by that many pixels, and without it the byte is
    // a fill, followed by one pixel to repeat. Both of these count in the low six bits.
    CPackets& Control(uint8_t byte)
    {
        m_Bytes.push_back(byte);
        return *this;
    }
    CPackets& Pixels(uint16_t value, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // Low byte first, as 16-bit pixels lie in the stream.
            m_Bytes.push_back(uint8_t(value));
            m_Bytes.push_back(uint8_t(value >> 8));
        }
        return *this;
    }
};

std::vector<uint16_t> Row(std::initializer_list<std::pair<uint16_t, int>> runs)
{
    std::vector<uint16_t> row;
    for (const auto& [value, count] : runs)
        row.insert(row.end(), size_t(count), value);
    return row;
}

std::vector<uint16_t> Distinct(int count)
{
    std::vector<uint16_t> row;
    for (int i = 0; i < count; ++i)
        row.push_back(uint16_t(0x100 + i));
    return row;
}

CPackets DistinctPixels(CPackets packets, int first, int count)
{
    // Takes the packets by value and returns the longer copy, so calls can be nested to build
    // several literals. The base 0x100 has to match the one in Distinct.
    for (int i = first; i < first + count; ++i)
        packets.Pixels(uint16_t(0x100 + i));
    return packets;
}

class RunLengthEncoder : public CImageTest
{
protected:
    // Encodes one row of 16-bit pixels as a one-row frame; the stream's packets.
    Bytes EncodeRow16(const std::vector<uint16_t>& row, uint32_t threshold)
    {
        // The encoder reads this global while it works, so it has to be set before Apply.
        SetRleFillThreshold(threshold);
        CFrame frame;
        MakeFrame16(frame, int32_t(row.size()), 1, row);
        CRunLengthEncodeFilter filter(CRunLengthEncodeFilter::kModeAlphaLayer);
        EXPECT_TRUE(filter.Apply(frame, CIntRect{}));
        EXPECT_EQ(frame.GetFlags(), kFrameFormat16 | kFrameRleAlphaLayer);
        EXPECT_TRUE(IsValidRunLengthFrame(frame));
        // Pixels of 16 bits carry no alpha, so there is no translucent layer and plane 0 holds the
        // whole picture.
        EXPECT_EQ(frame.m_pPlane1, nullptr);
        // The first row starts behind the four bytes at the head of the stream.
        EXPECT_EQ(frame.GetRowOffsets()[0], 4);
        return StreamPackets(frame.GetPixels());
    }
};

TEST_F(RunLengthEncoder, RowsEncodeByteForByte)
{
    // Counts that overflow a packet are split: 200 skipped pixels are 127 + 73 (0xFF, 0xC9), 100
    // equal ones are fills of 63 + 37 (0x3F, 0x25), and 70 different ones are literals of 63 + 7
    // (0x7F, 0x47). A run must be longer than the threshold to become a fill. One of exactly 8
    // still ends the literal before it, then opens a new literal that may take in the pixels after
    // it, as 0x49 does.
    const struct
    {
        const char* m_Name;
        uint32_t m_Threshold;
        std::vector<uint16_t> m_Row;
        CPackets m_Packets;
    } cases[] = {
        {"200 transparent pixels", 8, Row({{0, 200}}), CPackets().Control(0xFF).Control(0xC9)},
        {"literal then a run longer than T", 8, Row({{0, 2}, {A, 1}, {B, 1}, {C, 1}, {D, 9}}),
         CPackets().Control(0x82).Control(0x43).Pixels(A).Pixels(B).Pixels(C).Control(0x09).Pixels(D)},
        {"a run of exactly T stays literal", 8, Row({{0, 2}, {A, 1}, {B, 1}, {C, 1}, {D, 8}}),
         CPackets().Control(0x82).Control(0x43).Pixels(A).Pixels(B).Pixels(C).Control(0x48).Pixels(D, 8)},
        {"a run of T ends the literal before it", 8, Row({{A, 1}, {D, 8}, {B, 1}}),
         CPackets().Control(0x41).Pixels(A).Control(0x49).Pixels(D, 8).Pixels(B)},
        {"100 equal pixels", 8, Row({{X, 100}}), CPackets().Control(0x3F).Pixels(X).Control(0x25).Pixels(X)},
        {"70 different pixels", 8, Distinct(70),
         DistinctPixels(DistinctPixels(CPackets().Control(0x7F), 0, 63).Control(0x47), 63, 7)},
        {"skips split spans", 8, Row({{A, 1}, {0, 2}, {B, 1}}),
         CPackets().Control(0x41).Pixels(A).Control(0x82).Control(0x41).Pixels(B)},
        {"trailing transparent pixels are skipped", 8, Row({{A, 1}, {0, 3}}),
         CPackets().Control(0x41).Pixels(A).Control(0x83)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeRow16(c.m_Row, c.m_Threshold), c.m_Packets.m_Bytes) << c.m_Name;
}

TEST_F(RunLengthEncoder, AThresholdOf64MakesNoFills)
{
    // Each pixel still followed by 64 equal ones is a literal of its own, the rest of
    // the run literals of up to 63.
    CPackets expected;
    // Pixel i has 99 - i equal ones after it, which is at least 64 for i from 0 to 35: 36 literals
    // of one pixel.
    for (int i = 0; i < 36; ++i)
        expected.Control(0x41).Pixels(X);
    // The 64 pixels left exceed one packet by one, hence 63 + 1.
    expected.Control(0x7F).Pixels(X, 63).Control(0x41).Pixels(X);
    EXPECT_EQ(EncodeRow16(Row({{X, 100}}), 64), expected.m_Bytes);
}

TEST_F(RunLengthEncoder, RowsFollowEachOtherAndTheTableNamesTheirStarts)
{
    CFrame frame;
    MakeFrame16(frame, 3, 3, {A, A, A, 0, 0, 0, B, 0, C});
    CRunLengthEncodeFilter filter(CRunLengthEncodeFilter::kModeAlphaLayer);
    ASSERT_TRUE(filter.Apply(frame, CIntRect{}));
    const int32_t* rows = frame.GetRowOffsets();
    // Row 0: literal of 3 (7 bytes); row 1: one skip; row 2: literal, skip, literal.
    EXPECT_EQ(rows[0], 4);
    // 4 + 1 control byte + 3 x 2 pixel bytes = 11. The empty row 1 still takes a packet, the skip
    // of 3, so row 2 starts at 12.
    EXPECT_EQ(rows[1], 11);
    EXPECT_EQ(rows[2], 12);
    EXPECT_EQ(GetRleStreamLength(frame.GetPixels()), 12u + 7u);
    // The last counted byte is the high byte of the last pixel, so the length includes the four
    // bytes at the head and nothing past the end.
    EXPECT_EQ(frame.GetPixels()[GetRleStreamLength(frame.GetPixels()) - 1], uint8_t(C >> 8));
}

TEST_F(RunLengthEncoder, EightBitFramesBecomeOneOfFivePlanes)
{
    CFrame frame;
    frame.Create(12, 1, 8);
    // Pixels 0 and 1 keep the index 0, which is transparent in an 8-bit frame and becomes the skip
    // 0x82.
    for (int32_t x = 2; x < 12; ++x)
        frame.GetPixels()[x] = 7;
    CRunLengthEncodeFilter filter(CRunLengthEncodeFilter::kModeAlphaLayer);
    ASSERT_TRUE(filter.Apply(frame, CIntRect{}));
    // The depth of the frame outranks the mode asked for: 8-bit frames are marked as five planes
    // even though the filter was made for an alpha layer.
    EXPECT_EQ(frame.GetFlags(), kFrameFormat8 | kFrameRleFivePlanes);
    EXPECT_EQ(StreamPackets(frame.GetPixels()), (Bytes{0x82, 0x0A, 7}));
    EXPECT_TRUE(IsValidRunLengthFrame(frame));
}

// A one-row 32-bit frame of the alphas, each pixel a colour of its own.
void MakeAlphaRow(CFrame& frame, const std::vector<uint8_t>& alphas)
{
    // Neighbouring colours differ, so pixels do not merge into fills. The alphas are indexed by x,
    // so the frame is exactly as wide as the list.
    MakeFrame32(frame, int32_t(alphas.size()), 1,
                [&](int32_t x, int32_t) { return CBgra{uint8_t(10 + x), uint8_t(20 + 3 * x), uint8_t(200 - x), alphas[size_t(x)]}; });
}

int PlaneOf(const CFrame& frame, int32_t x)
{
    const struct
    {
        const uint8_t* m_pStream;
        const int32_t* m_pRows;
    } planes[] = {{frame.m_pPixels, frame.m_pRowOffsets},
                  {frame.m_pPlane1, frame.m_pPlane1Rows},
                  {frame.m_pPlane2, frame.m_pPlane2Rows},
                  {frame.m_pPlane3, frame.m_pPlane3Rows},
                  {frame.m_pPlane4, frame.m_pPlane4Rows}};
    // The plane that holds the pixel; 10 + the last one when more than one does.
    int found = -1;
    for (int plane = 0; plane < 5; ++plane) {
        // Decodes one row of four-byte pixels. Planes the frame does not have are passed as null
        // and have to count as empty.
        const auto pixels = ReadPlane(planes[plane].m_pStream, planes[plane].m_pRows, frame.GetWidth(), 1, 4);
        if (pixels[size_t(x)])
            found = found < 0 ? plane : 10 + plane;
    }
    return found;
}

TEST_F(RunLengthEncoder, FivePlanesSortPixelsByAlphaBand)
{
    const std::vector<uint8_t> alphas = {25, 26, 76, 77, 127, 128, 178, 179, 229, 230, 255};
    // The alphas sit in pairs on the borders: 230 and up go to plane 0, 179 to 229 to plane 1, 128
    // to 178 to plane 2, 77 to 127 to plane 3 and 26 to 76 to plane 4. Anything below 26 is
    // dropped and appears in no plane.
    const int expected[] = {-1, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0};
    CFrame frame;
    MakeAlphaRow(frame, alphas);
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeFivePlanes, 8));
    EXPECT_EQ(frame.GetFlags(), kFrameFormat32 | kFrameRleFivePlanes);
    EXPECT_TRUE(IsValidRunLengthFrame(frame));
    for (size_t x = 0; x < alphas.size(); ++x)
        EXPECT_EQ(PlaneOf(frame, int32_t(x)), expected[x]) << "alpha " << int(alphas[x]);
}

TEST_F(RunLengthEncoder, TheAlphaLayerSplitsAt5And250)
{
    const std::vector<uint8_t> alphas = {5, 6, 250, 251};
    CFrame frame;
    MakeAlphaRow(frame, alphas);
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeAlphaLayer, 16));
    EXPECT_EQ(frame.GetFlags(), kFrameFormat32 | kFrameRleAlphaLayer);
    EXPECT_TRUE(IsValidRunLengthFrame(frame));
    // Planes 1 and 2 hold the same packets; PlaneOf reports a pixel in both as 12.
    const int expected[] = {-1, 12, 12, 0};
    for (size_t x = 0; x < alphas.size(); ++x)
        EXPECT_EQ(PlaneOf(frame, int32_t(x)), expected[x]) << "alpha " << int(alphas[x]);
    // Plane 2 starts as a copy of the layer's packets; the conversion to 16 bits later reduces it
    // to bare alphas.
    EXPECT_EQ(StreamPackets(frame.m_pPlane1), StreamPackets(frame.m_pPlane2));
    EXPECT_EQ(frame.m_pPlane3, nullptr);
    EXPECT_EQ(frame.m_pPlane4, nullptr);
}

TEST_F(RunLengthEncoder, FramesOfFaintPixelsKeepOnlyASkippingPlaneZero)
{
    CFrame frame;
    // x % 26 stays between 0 and 25, just under the lowest band, so no pixel is kept.
    MakeFrame32(frame, 140, 2, [](int32_t x, int32_t) { return CBgra{9, 9, 9, uint8_t(x % 26)}; });
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeFivePlanes, 8));
    // Each row of 140 is skipped as 127 + 13. Plane 0 is written even when it holds no pixel,
    // while the empty planes 1 to 4 stay null.
    EXPECT_EQ(StreamPackets(frame.GetPixels()), (Bytes{0xFF, 0x8D, 0xFF, 0x8D}));
    EXPECT_EQ(frame.m_pPlane1, nullptr);
    EXPECT_EQ(frame.m_pPlane2, nullptr);
    EXPECT_EQ(frame.m_pPlane3, nullptr);
    EXPECT_EQ(frame.m_pPlane4, nullptr);
}

TEST_F(RunLengthEncoder, RunsCompareWhatTheTargetCanTellApart)
{
    // Nine opaque pixels of a colour, then nine of a slightly lighter one.
    CFrame source;
    MakeFrame32(source, 18, 1, [](int32_t x, int32_t) {
        // 8 and 9 round to the same levels, 1 in five bits and 2 in six, so they are one colour at
        // 16 bits.
        const uint8_t v = x < 9 ? 8 : 9;
        return CBgra{v, v, v, 255};
    });
    auto fills = [](const CFrame& frame) { return StreamPackets(frame.GetPixels()); };
    const Bytes two = {0x09, 8, 8, 8, 255, 0x09, 9, 9, 9, 255};
    // 0x12 is a fill of 18. The nine lighter pixels take the colour 8 of the first one.
    const Bytes one = {0x12, 8, 8, 8, 255};

    // 16 bits: both colours have one RGB565 value, so they make one run; the fill
    // stores its first pixel.
    CFrame frame;
    // Encoding replaces the frame's pixels, so each case starts again from the untouched source.
    frame.CopyFromFrame(&source);
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeAlphaLayer, 16));
    EXPECT_EQ(fills(frame), one);

    // 8 bits without a default palette: the colours themselves are compared, so the
    // second colour is not lost.
    frame.CopyFromFrame(&source);
    // This case needs the default palette still unset, so it has to come before the ones that fill
    // it.
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeFivePlanes, 8));
    EXPECT_EQ(fills(frame), two);

    // 8 bits with a default palette: the nearest entries are compared.
    FillGreyPalette(g_DefaultPalette);
    frame.CopyFromFrame(&source);
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeFivePlanes, 8));
    EXPECT_EQ(fills(frame), two);
    // With entries 16 apart, 8 and 9 share their nearest entry and form one run.
    FillPalette(g_DefaultPalette, [](int i, int& r, int& g, int& b) { r = g = b = i * 16; });
    frame.CopyFromFrame(&source);
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeFivePlanes, 8));
    EXPECT_EQ(fills(frame), one);
}

TEST_F(RunLengthEncoder, TranslucentLayersRunOnlyWhereTheirAlphaMatchesFor16Bits)
{
    // 20 pixels of one colour: alpha 100 for ten, 120 for ten (100 >> 3 = 12,
    // 120 >> 3 = 15).
    CFrame source;
    MakeFrame32(source, 20, 1, [](int32_t x, int32_t) { return CBgra{50, 60, 70, uint8_t(x < 10 ? 100 : 120)}; });
    CFrame frame;
    frame.CopyFromFrame(&source);
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeAlphaLayer, 16));
    const Bytes layer16 = StreamPackets(frame.m_pPlane1);
    // Two fills of five bytes each, a control byte and one four-byte pixel. The colour never
    // changes, so only the alpha, 12 against 15 after the shift, can have split the run.
    ASSERT_EQ(layer16.size(), 10u);
    EXPECT_EQ(layer16[0], 0x0A);
    EXPECT_EQ(layer16[5], 0x0A);
    EXPECT_EQ(layer16[9], 120);

    // For 8 bits the layer makes no fills at all.
    frame.CopyFromFrame(&source);
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeAlphaLayer, 8));
    const Bytes layer8 = StreamPackets(frame.m_pPlane1);
    // A single literal of 20 pixels: one control byte and 20 x 4 pixel bytes, although the first
    // ten pixels are identical.
    ASSERT_EQ(layer8.size(), 1u + 20u * 4u);
    EXPECT_EQ(layer8[0], 0x40 | 20);
}

TEST_F(RunLengthEncoder, RefusesEncodedFramesAndKeepsTheOrigin)
{
    CFrame frame;
    MakeFrame16(frame, 4, 1, {A, B, C, D});
    frame.SetOrigin(-3, 5);
    CRunLengthEncodeFilter filter(CRunLengthEncodeFilter::kModeAlphaLayer);
    ASSERT_TRUE(filter.Apply(frame, CIntRect{}));
    EXPECT_EQ(frame.GetOriginX(), -3);
    EXPECT_EQ(frame.GetOriginY(), 5);
    const Bytes before = StreamPackets(frame.GetPixels());
    const uint32_t flags = frame.GetFlags();
    // The flags show that the frame is encoded already. Encoding it again would read packets as
    // pixels, so it is refused and nothing changes.
    EXPECT_FALSE(filter.Apply(frame, CIntRect{}));
    EXPECT_EQ(StreamPackets(frame.GetPixels()), before);
    EXPECT_EQ(frame.GetFlags(), flags);

    CFrame empty;
    // An empty frame has nothing to encode: that is a success, and no encoding flag is set.
    EXPECT_TRUE(filter.Apply(empty, CIntRect{}));
    EXPECT_EQ(empty.GetFlags(), 0u);
}

TEST_F(RunLengthEncoder, TwentyFourBitFramesAreWidenedFirst)
{
    CFrame frame;
    frame.Create(5, 1, 24);
    // Fifteen bytes are five pixels of three bytes. Widening gives each one alpha 255, and the run
    // of five is too short for a fill, so it becomes the literal 0x45.
    std::memset(frame.GetPixels(), 0x40, 15);
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeAlphaLayer, 16));
    EXPECT_EQ(frame.GetFlags(), kFrameFormat32 | kFrameRleAlphaLayer);
    // Every pixel opaque, black ones too, so all lie in plane 0.
    EXPECT_EQ(StreamPackets(frame.GetPixels()), (Bytes{0x45, 0x40, 0x40, 0x40, 255, 0x40, 0x40, 0x40, 255, 0x40,
                                                        0x40, 0x40, 255, 0x40, 0x40, 0x40, 255, 0x40, 0x40, 0x40, 255}));

    // No encoding for 24 bits: the frame stays a raw 32-bit one.
    CFrame wide;
    wide.Create(2, 2, 24);
    // The widening happens before the target depth is turned down, so even after a false result
    // the frame has changed from 24 to 32 bits.
    EXPECT_FALSE(EncodeBeforeConversion(wide, CRunLengthEncodeFilter::kModeAlphaLayer, 24));
    EXPECT_EQ(wide.GetFlags(), kFrameFormat32);
    EXPECT_EQ(Pixel32(wide, 1, 1), (CBgra{0, 0, 0, 255}));
}

TEST_F(RunLengthEncoder, TheThresholdScopePutsBackThePreviousThreshold)
{
    SetRleFillThreshold(8);
    {
        // The scope sets the threshold when it is built and restores the one it found when it is
        // destroyed, so nested scopes unwind from the inside out. It needs a name: an unnamed
        // temporary would restore the old value at the end of its own statement.
        CRleFillThresholdScope scope(64);
        EXPECT_EQ(GetRleFillThreshold(), 64u);
        {
            CRleFillThresholdScope inner(3);
            EXPECT_EQ(GetRleFillThreshold(), 3u);
        }
        EXPECT_EQ(GetRleFillThreshold(), 64u);
    }
    EXPECT_EQ(GetRleFillThreshold(), 8u);
}

TEST_F(RunLengthEncoder, ExtractAlphaBandKeepsOnlyItsBand)
{
    CFrame source, band;
    MakeAlphaRow(source, {100, 101, 200, 201});
    // The lower bound is excluded and the upper one included: 101 and 200 stay, 100 and 201 are
    // cleared. Bands that share a border therefore never hold the same pixel twice.
    ExtractAlphaBand(band, source, 100, 200);
    EXPECT_EQ(Pixel32(band, 0, 0), CBgra{});
    EXPECT_EQ(Pixel32(band, 1, 0), Pixel32(source, 1, 0));
    EXPECT_EQ(Pixel32(band, 2, 0), Pixel32(source, 2, 0));
    EXPECT_EQ(Pixel32(band, 3, 0), CBgra{});
}

} // namespace
