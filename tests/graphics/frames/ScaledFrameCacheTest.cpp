/*
 * Checks the cache of scaled frame copies: which requests share a copy, which copies are freed and
 * when, and how large the byte bound is. The cache is one instance shared by the tests, so they
 * compare its running counters with a value read at their start, or rely on the fixture having
 * emptied it. A CScaledFrameRef holds a copy for as long as it lives, while GetScaledFrame returns
 * a bare pointer that the cache may free at a later request. Pictures are compared by drawing
 * them, against copies made outside the cache.
 */
#include "graphics/frames/ScaledFrameCache.h"

#include "blit/NormalBlitType.h"
#include "blit/PixelAccess.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrame.h"
#include "tests/graphics/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Copies at the display depth of a menu session, with the default bound and no copy
// left behind for the next test.
class ScaledFrameCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before it is changed, so that TearDown can put it back for other suites.
        m_Depth = GetDisplayDepth();
        SetDisplayDepth(16);
    }
    void TearDown() override
    {
        // A bound of 0 returns to the default one, so a tiny bound set by a test does not carry
        // over. The refs are locals of the test bodies and are gone by now, so FreeUnheld reaches
        // their copies too.
        Cache().SetByteBound(0);
        Cache().SetScreenSize(0, 0);
        Cache().FreeUnheld();
        SetDisplayDepth(m_Depth);
    }

    static CScaledFrameCache& Cache() { return CScaledFrameCache::GetInstance(); }
    static void MakeSource(CFrame& frame, uint16_t seed)
    {
        std::vector<uint16_t> pixels(24 * 16);
        // Neighbouring pixels differ, and two seeds give two pictures, so a copy of the wrong
        // source shows up in SamePicture.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint16_t(seed + i * 37);
        MakeFrame16(frame, 24, 16, pixels);
    }

    uint32_t m_Depth = 8;
};

// Both frames drawn with "Normal" onto a raw 16-bit frame of their size, compared.
bool SamePicture(CFrame& a, CFrame& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    CFrame drawnA, drawnB;
    // Both targets start with the same fill, so a pixel that one frame leaves undrawn and the
    // other draws counts as a difference, unless it is drawn in the fill's own colour.
    for (auto [from, to] : {std::pair{&a, &drawnA}, std::pair{&b, &drawnB}}) {
        to->Create(from->GetWidth(), from->GetHeight(), 16);
        to->FillByte(0x5a);
        to->DrawFrameAt(from, 0, 0, &GetNormalBlitType());
    }
    return FrameToRgba(drawnA) == FrameToRgba(drawnB);
}

TEST_F(ScaledFrameCache, MakesOneCopyPerSourceAndSizeTheSameAsAFreshOne)
{
    CFrame first, second;
    MakeSource(first, 0x0841);
    MakeSource(second, 0x1234);
    const uint64_t made = Cache().GetCopiesMade();
    const CScaledFrameRef copy = Cache().Acquire(&first, 40, 30);
    ASSERT_NE(copy.Get(), nullptr);
    // The temporary ref lets go at the end of the statement; `copy` still holds the frame.
    EXPECT_EQ(Cache().Acquire(&first, 40, 30).Get(), copy.Get());
    EXPECT_EQ(GetScaledFrame(&first, 40, 30), copy.Get());
    EXPECT_EQ(Cache().GetCopiesMade(), made + 1);

    const CScaledFrameRef smaller = Cache().Acquire(&first, 12, 9);
    const CScaledFrameRef other = Cache().Acquire(&second, 40, 30);
    EXPECT_EQ(Cache().GetCopiesMade(), made + 3);
    EXPECT_NE(smaller.Get(), copy.Get());
    EXPECT_NE(other.Get(), copy.Get());
    for (auto [ref, source] : {std::pair{&copy, &first}, std::pair{&smaller, &first}, std::pair{&other, &second}}) {
        // MakeScaledFrameCopy hands over a new frame that the caller must delete.
        std::unique_ptr<CFrame> fresh(MakeScaledFrameCopy(source, ref->Get()->GetWidth(), ref->Get()->GetHeight()));
        EXPECT_TRUE(SamePicture(*ref->Get(), *fresh));
    }
    EXPECT_TRUE(Cache().Acquire(nullptr, 40, 30).IsEmpty());
}

TEST_F(ScaledFrameCache, FreesTheLeastRecentlyUsedUnheldCopiesOnceTheBoundIsPassed)
{
    CFrame a, b, c;
    MakeSource(a, 1);
    MakeSource(b, 2);
    MakeSource(c, 3);
    const size_t before = Cache().GetBytes();
    ASSERT_NE(GetScaledFrame(&a, 32, 32), nullptr);
    const size_t one = Cache().GetBytes() - before;
    // Room for two and a half copies: if one counts 2048 bytes and the cache starts empty, the
    // bound is 5120, so two copies (4096) fit and a third (6144) does not.
    Cache().SetByteBound(before + 2 * one + one / 2);
    GetScaledFrame(&b, 32, 32);
    GetScaledFrame(&a, 32, 32); // a is now more recent than b
    GetScaledFrame(&c, 32, 32);
    EXPECT_LE(Cache().GetBytes(), Cache().GetByteBound());
    const uint64_t made = Cache().GetCopiesMade();
    GetScaledFrame(&a, 32, 32);
    EXPECT_EQ(Cache().GetCopiesMade(), made) << "a was used more recently than b";
    // This request makes b again and may push out another copy, so it has to come after the check
    // on a.
    GetScaledFrame(&b, 32, 32);
    EXPECT_EQ(Cache().GetCopiesMade(), made + 1) << "b went first";
}

// Run under the sanitizer: a held copy is drawn after the cache made room many times.
TEST_F(ScaledFrameCache, NeverFreesAHeldCopyAndFreesItWithItsLastHoldWhenOverTheBound)
{
    CFrame source, other;
    MakeSource(source, 7);
    MakeSource(other, 9);
    CScaledFrameRef held = Cache().Acquire(&source, 48, 32);
    ASSERT_NE(held.Get(), nullptr);
    std::unique_ptr<CFrame> expected(MakeScaledFrameCopy(&source, 48, 32));
    // No copy fits in one byte, so each request in the loop frees the unheld copy of the request
    // before it.
    Cache().SetByteBound(1);
    for (int32_t size = 10; size < 30; ++size)
        GetScaledFrame(&other, size, size);
    EXPECT_EQ(Cache().GetCopyCount(), 2u) << "the held copy and the one just handed out";
    // Copying a ref adds a hold, so resetting `held` leaves the copy alive through `second`.
    CScaledFrameRef second = held;
    held.Reset();
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_TRUE(SamePicture(*second.Get(), *expected));
    // Both sources are still alive here, so it is the release of the last hold that empties the
    // cache, including the 29 x 29 copy left by the loop.
    second.Reset();
    EXPECT_EQ(Cache().GetCopyCount(), 0u);
    EXPECT_EQ(Cache().GetBytes(), 0u);
}

TEST_F(ScaledFrameCache, ASourceTakesItsUnheldCopiesAlongAndLeavesTheHeldOnesToTheirHolders)
{
    auto source = std::make_unique<CFrame>();
    MakeSource(*source, 5);
    const uint32_t count = Cache().GetCopyCount();
    const CScaledFrameRef held = Cache().Acquire(source.get(), 30, 20);
    GetScaledFrame(source.get(), 60, 40);
    EXPECT_EQ(Cache().GetCopyCount(), count + 2);
    // Made while the source still exists, to compare with the held copy afterwards.
    std::unique_ptr<CFrame> expected(MakeScaledFrameCopy(source.get(), 30, 20));
    source.reset();
    // The held copy leaves the count as well, though its ref keeps it alive.
    EXPECT_EQ(Cache().GetCopyCount(), count);
    ASSERT_NE(held.Get(), nullptr);
    EXPECT_TRUE(SamePicture(*held.Get(), *expected));

    // A new frame, wherever it lives, gets copies of its own.
    CFrame next;
    MakeSource(next, 6);
    const uint64_t made = Cache().GetCopiesMade();
    // Same size as the held copy, so a match by size alone would leave the counter unchanged.
    GetScaledFrame(&next, 30, 20);
    EXPECT_EQ(Cache().GetCopiesMade(), made + 1);
}

TEST_F(ScaledFrameCache, TheDefaultBoundIsThirtyTwoMegabytesOrEightScreensWhicheverIsLarger)
{
    // Eight 16-bit screens of 640 x 480 take 4,915,200 bytes and of 1920 x 1080 take 33,177,600,
    // both below 32 MB (33,554,432). At 2560 x 1440 they take 58,982,400, and the screens decide.
    const struct
    {
        int32_t m_Width;
        int32_t m_Height;
        size_t m_Bound;
    } cases[] = {
        {640, 480, size_t(32) << 20},
        {1920, 1080, size_t(32) << 20}, // eight screens of 16 bits: 31.6 MB
        {2560, 1440, size_t(8) * 2560 * 1440 * 2},
    };
    for (const auto& c : cases) {
        Cache().SetScreenSize(c.m_Width, c.m_Height);
        EXPECT_EQ(Cache().GetByteBound(), c.m_Bound) << c.m_Width << " x " << c.m_Height;
    }
    Cache().SetByteBound(4096);
    EXPECT_EQ(Cache().GetByteBound(), 4096u);
    // The default comes back for the last screen size set, 2560 x 1440.
    Cache().SetByteBound(0);
    EXPECT_EQ(Cache().GetByteBound(), size_t(8) * 2560 * 1440 * 2);
}

} // namespace
