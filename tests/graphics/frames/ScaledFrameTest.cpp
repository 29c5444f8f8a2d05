#include "graphics/frames/ScaledFrame.h"

#include "blit/PixelAccess.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "objects/classes/ClassRegistry.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/RleFixtures.h"

#include <gtest/gtest.h>

#include <memory>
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

TEST_F(ScaledFrame, ARunLengthSourceGivesARawCopy)
{
    // An opaque disc on a transparent square: the copy is raw and black where the
    // source skipped.
    std::vector<uint32_t> picture(16 * 16, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            if ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 25)
                picture[size_t(y) * 16 + size_t(x)] = 0xffffffffu;
    CFrame source;
    EncodeTwoLayerFrame(source, picture, 16, 16, 16);
    ASSERT_NE(source.GetFlags() & kFrameRleAlphaLayer, 0u);
    std::unique_ptr<CFrame> copy(MakeScaledFrameCopy(&source, 32, 32));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFlags() & kFrameEncodingMask, 0u);
    EXPECT_EQ(copy->GetBitDepth(), 16);
    EXPECT_EQ(P16::Load(PixelAt(*copy, 0, 0)), 0u);
    EXPECT_EQ(P16::Load(PixelAt(*copy, 16, 16)), 0xffffu);
    EXPECT_FALSE(ZmWriteTestPicture("ScaledFrame-disc-32x32", *copy, 4).empty());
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
