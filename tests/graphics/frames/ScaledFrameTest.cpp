#include "graphics/frames/ScaledFrame.h"

#include "blit/NormalBlitType.h"
#include "blit/PixelAccess.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "objects/classes/ClassRegistry.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/RleFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Scaled copies are made at the display depth: 16 bits, as in a menu session.
class ScaledFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Depth = GetDisplayDepth();
        SetDisplayDepth(16);
    }
    void TearDown() override { SetDisplayDepth(m_Depth); }

    uint32_t m_Depth = 8;
};

TEST_F(ScaledFrame, ACopyIsARawFrameOfTheDisplayDepthWithItsHotSpotAtTheCorner)
{
    CFrame source;
    MakeFrame16(source, 8, 6, std::vector<uint16_t>(48, 0x07e0));
    source.SetOrigin(-4, -3);
    std::unique_ptr<CFrame> copy(MakeScaledFrameCopy(&source, 20, 15));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 20);
    EXPECT_EQ(copy->GetHeight(), 15);
    EXPECT_EQ(copy->GetBitDepth(), 16);
    EXPECT_EQ(copy->GetOriginX(), 0);
    EXPECT_EQ(copy->GetOriginY(), 0);
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(P16::Load(PixelAt(*copy, x, y)), 0x07e0u) << x << "," << y;
    EXPECT_EQ(MakeScaledFrameCopy(nullptr, 20, 15), nullptr);
}

// A disc of the given colour and alpha on a transparent square of 16 x 16, as a
// two-layer frame; `edge` gives the pixels on its rim half the alpha.
void MakeDisc(CFrame& frame, uint32_t argb, bool edge)
{
    std::vector<uint32_t> picture(16 * 16, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t distance = (x - 8) * (x - 8) + (y - 8) * (y - 8);
            if (distance < 25)
                picture[size_t(y) * 16 + size_t(x)] = argb;
            else if (edge && distance < 36)
                picture[size_t(y) * 16 + size_t(x)] = ((argb >> 25) << 24) | (argb & 0xffffff);
        }
    EncodeTwoLayerFrame(frame, picture, 16, 16, 16);
}

TEST_F(ScaledFrame, ARunLengthSourceThatCoversItsRectangleGivesARawCopy)
{
    CFrame source;
    EncodeTwoLayerFrame(source, std::vector<uint32_t>(16 * 16, 0xff00ff00u), 16, 16, 16);
    ASSERT_NE(source.GetFlags() & kFrameRleAlphaLayer, 0u);
    std::unique_ptr<CFrame> copy(MakeScaledFrameCopy(&source, 32, 24));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFlags() & kFrameEncodingMask, 0u);
    EXPECT_EQ(copy->GetBitDepth(), 16);
    EXPECT_EQ(P16::Load(PixelAt(*copy, 0, 0)), 0x07e0u);
    EXPECT_EQ(P16::Load(PixelAt(*copy, 31, 23)), 0x07e0u);
}

// A picture on a transparent ground keeps its ground at another size: drawn onto a
// blue frame, the copy's corners stay blue and its middle is the disc's colour, with
// blends only on the rim. Before, the ground was turned black.
TEST_F(ScaledFrame, ATransparentGroundStaysTransparentInTheCopy)
{
    struct CCase
    {
        const char* m_Name;
        uint32_t m_Argb;
        bool m_Edge;
        int32_t m_Size;
        uint32_t m_Middle; // the copy's middle over blue
    };
    const CCase cases[] = {
        {"white-disc-larger", 0xffffffffu, false, 32, 0xffffu},
        {"white-disc-smaller", 0xffffffffu, false, 10, 0xffffu},
        {"red-disc-soft-rim", 0xffff0000u, true, 40, 0xf800u},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CFrame source;
        MakeDisc(source, c.m_Argb, c.m_Edge);
        std::unique_ptr<CFrame> copy(MakeScaledFrameCopy(&source, c.m_Size, c.m_Size));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetWidth(), c.m_Size);
        EXPECT_EQ(copy->GetHeight(), c.m_Size);
        EXPECT_EQ(copy->GetBitDepth(), 16);
        EXPECT_EQ(copy->GetOriginX(), 0);
        EXPECT_EQ(copy->GetOriginY(), 0);
        EXPECT_NE(copy->GetFlags() & kFrameRleAlphaLayer, 0u);

        CFrame shown;
        MakeFrame16(shown, c.m_Size, c.m_Size, std::vector<uint16_t>(size_t(c.m_Size) * size_t(c.m_Size), 0x001f));
        ASSERT_TRUE(shown.DrawFrameAt(copy.get(), 0, 0, &GetNormalBlitType()));
        const int32_t last = c.m_Size - 1;
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{last, 0}, std::pair{0, last}, std::pair{last, last}})
            EXPECT_EQ(P16::Load(PixelAt(shown, x, y)), 0x001fu) << x << "," << y;
        EXPECT_EQ(P16::Load(PixelAt(shown, c.m_Size / 2, c.m_Size / 2)), c.m_Middle);
        // Along the middle row the pixels go from blue to the colour and back; a mix of
        // the two keeps red and blue summing to about 31, a black rim would not.
        for (int32_t x = 0; x < c.m_Size; ++x) {
            const uint32_t pixel = P16::Load(PixelAt(shown, x, c.m_Size / 2));
            EXPECT_GE((pixel & 31) + (pixel >> 11), 28u) << "x " << x << ": " << std::hex << pixel;
        }
        EXPECT_FALSE(ZmWriteTestPicture(std::string("ScaledFrame-") + c.m_Name, shown, 4).empty());
    }
}

TEST_F(ScaledFrame, TheSameSizeGivesTheSameFrameAndOtherSizesKeepIt)
{
    CFrame source;
    MakeFrame16(source, 10, 10, std::vector<uint16_t>(100, 0x1234));
    CFrame* first = GetScaledFrame(&source, 20, 20);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetScaledFrame(&source, 20, 20), first);

    // A control that keeps the first copy may still draw it after another size was
    // asked for: each size keeps its own copy.
    CFrame* second = GetScaledFrame(&source, 5, 7);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetWidth(), 5);
    EXPECT_EQ(GetScaledFrame(&source, 20, 20), first);
    EXPECT_EQ(first->GetWidth(), 20);
    EXPECT_EQ(P16::Load(PixelAt(*first, 19, 19)), 0x1234u);
    EXPECT_EQ(GetScaledFrame(&source, 5, 7), second);
    EXPECT_EQ(GetScaledFrame(nullptr, 5, 7), nullptr);
}

TEST_F(ScaledFrame, ASizeThatCannotBeMadeIsNotTriedAgain)
{
    CFrame source;
    MakeFrame16(source, 4, 4, std::vector<uint16_t>(16, 0x1234));
    CFrame* refused = GetScaledFrame(&source, -3, 4);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->GetWidth(), 0);
    EXPECT_EQ(GetScaledFrame(&source, -3, 4), refused);
}

TEST_F(ScaledFrame, TheHolderOwnsItsCopy)
{
    CFrame source;
    MakeFrame16(source, 4, 4, std::vector<uint16_t>(16, 0x1234));
    CScaledFrameHolder holder(&source, 6, 9);
    ASSERT_NE(holder.GetFrame(), nullptr);
    EXPECT_EQ(holder.GetWidth(), 6);
    EXPECT_EQ(holder.GetHeight(), 9);
    const CScaledFrameHolder empty(nullptr, 6, 9);
    EXPECT_EQ(empty.GetFrame(), nullptr);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetHeight(), 0);
    std::unique_ptr<CObject> made(CClassRegistry::GetInstance().CreateObject("CScaledFrameHolder"));
    ASSERT_NE(made, nullptr);
}

} // namespace
