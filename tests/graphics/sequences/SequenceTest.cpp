/*
 * Checks the sequence class against fixed numbers: its declared properties and defaults, how a
 * frame is picked by index, fraction or clock, and how bounds, render offset and object size
 * follow from the frames. Each test builds a sequence on the stack, hands it frames made with new
 * and reads the result back through the getters. Frames are told apart by their origin x, so a
 * picked frame can be turned back into an index. The blit type registry, class registry, message
 * dispatcher and platform clock are shared by the whole process, so a test that registers with or
 * pins one of them must undo that before it ends.
 */
#include "graphics/sequences/Sequence.h"

#include "blit/BlitTypeRegistry.h"
#include "graphics/frames/Frame.h"
#include "graphics/sequences/FrameInfo.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/classes/PropertyDecl.h"
#include "objects/propertyfiles/BinaryRecord.h"
#include "platform/Clock.h"
#include "runtime/messages/Message.h"
#include "runtime/messages/MessageDispatcher.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/objects/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Looks the index up by name, so the expected values do not depend on the order in which blit
// types were registered.
int32_t BlitTypeIndex(const char* name) { return CBlitTypeRegistry::GetInstance().Find(name); }

// A raw 32-bit frame of the size with its origin, every pixel opaque.
CFrame* NewFrame(int32_t width, int32_t height, int32_t originX = 0, int32_t originY = 0)
{
    // The caller gets a bare pointer. The tests pass it to AddFrame and never delete it
    // themselves.
    auto* frame = new CFrame;
    MakeFrame32(*frame, width, height, [](int32_t x, int32_t y) { return CBgra{uint8_t(x), uint8_t(y), 9, 255}; });
    frame->SetOrigin(originX, originY);
    return frame;
}

// A sequence of count frames, each 2 x 2 and told apart by its origin x (the index).
void FillNumbered(CSequence& sequence, uint32_t count)
{
    // Both flags stay false: centring would replace the origin that carries the index.
    for (uint32_t i = 0; i < count; ++i)
        sequence.AddFrame(NewFrame(2, 2, int32_t(i)), false, false);
}

// Gives the first index that holds the pointer, or -1. Since FillNumbered adds no null entries, a
// null frame from a getter also ends up as -1 and fails the comparison.
int32_t IndexOf(const CSequence& sequence, const CFrame* frame)
{
    for (uint32_t i = 0; i < sequence.GetFrameCount(); ++i)
        if (sequence.GetFrame(int32_t(i)) == frame)
            return int32_t(i);
    return -1;
}

// Reads the value text into the declaration of the key, as a property editor does.
void SetProperty(CSequence& sequence, const char* key, const char* value)
{
    // The lookup goes through the class descriptor, so the value takes the declaration's own path
    // with its side effects, unlike a plain write to the member. A failed assertion leaves this
    // helper only; the calling test goes on.
    CPropertyDecl* decl = sequence.GetClassDescriptor()->FindDecl(key);
    ASSERT_NE(decl, nullptr) << key;
    decl->ReadValue(&sequence, CStr(value), nullptr);
}

TEST(Sequence, TheClassKeepsItsVersionAndItsKeysInRecordOrder)
{
    const CClassDescriptor* descriptor = CClassRegistry::GetInstance().Find("CSequence");
    ASSERT_EQ(descriptor, CSequence::GetStaticDescriptor());
    // 3 x 7 (CObject) + 119 + 7 x 12: the version every cache record carries.
    EXPECT_TRUE(IsSameClassVersion(descriptor->GetVersion(), 224.0f));
    // The order matters as well as the names, because the loop below compares by position. The
    // first key has an empty name and is the one that must not be listed.
    const char* const keys[] = {"",         "Frames Per Second", "Blit Type",         "X Offset",
                                "Y Offset", "Center Hot Spot",   "Blended With Black", "Crop Clor 0",
                                "Use 8 Bit Alpha", "Do Dither",   "Loss Less",         "Quality"};
    // Inherited declarations come first in the descriptor, so the class's own key i sits at
    // GetInheritedCount() + i.
    ASSERT_EQ(descriptor->GetCount() - descriptor->GetInheritedCount(), std::size(keys));
    for (uint32_t i = 0; i < std::size(keys); ++i)
        EXPECT_STREQ(descriptor->GetDecl(descriptor->GetInheritedCount() + i)->GetName(), keys[i]) << i;
    EXPECT_FALSE(descriptor->GetDecl(descriptor->GetInheritedCount())->IsListed());
    // The help texts are compared to the letter, including the runs of two and three spaces.
    EXPECT_STREQ(descriptor->FindDecl("Quality")->GetHelpText().GetText(),
                 "This controls the quality of the lossy compression.  A higher number makes a higher quality "
                 "image with a larger file size.  A lower number will make a lower quality image with a smaller "
                 "file size.");
    EXPECT_STREQ(descriptor->FindDecl("Loss Less")->GetHelpText().GetText(),
                 "This controls if the image is saved with lossy or loss less   compression.  Lossy compression "
                 "makes a lower quality image   and a smaller file size, Loss Less is perfect quality but a   larger "
                 "file size.");

    // The sums are 3 + 42 + 21 = 66 here and 2 + 35 + 21 = 58 for the list.
    EXPECT_TRUE(IsSameClassVersion(CFrameInfo::GetStaticDescriptor()->GetVersion(), 3.0f + 7 * 6 + 21));
    EXPECT_TRUE(IsSameClassVersion(CSequenceFrameInfoList::GetStaticDescriptor()->GetVersion(), 2.0f + 7 * 5 + 21));
}

TEST(Sequence, ANewSequenceTakesTheDeclaredDefaultsOnlyWhenReset)
{
    CSequence sequence;
    // Before the reset one load flag is set and the blit type index is -1, for which GetBlitType
    // gives null.
    EXPECT_EQ(sequence.m_LoadFlags, CSequence::kLoadCenterHotSpot);
    EXPECT_EQ(sequence.m_BlitTypeIndex, -1);
    EXPECT_EQ(sequence.GetBlitType(), nullptr);
    EXPECT_EQ(sequence.m_FramesPerSecond, 15.0f);
    EXPECT_EQ(sequence.m_Quality, 65u);
    EXPECT_EQ(sequence.GetFrameCount(), 0u);

    FillNumbered(sequence, 3);
    sequence.ResetToDefaults();
    // The reset adds three flags to the constructor's one. Neither 8-bit alpha nor lossless is
    // among them.
    EXPECT_EQ(sequence.m_LoadFlags, CSequence::kLoadCenterHotSpot | CSequence::kLoadBlendedWithBlack |
                                        CSequence::kLoadCropColor0 | CSequence::kLoadDoDither);
    EXPECT_EQ(sequence.m_BlitTypeIndex, BlitTypeIndex("Transparent Mask"));
    EXPECT_NE(sequence.GetBlitType(), nullptr);
    // The frames are not properties: they stay, and so does their count.
    EXPECT_EQ(sequence.GetFrameCount(), 3u);
    EXPECT_EQ(sequence.m_FrameCount, 3u);

    // A copy takes the properties, never a count of frames it does not have.
    std::unique_ptr<CObject> copy(sequence.Clone());
    // The clone comes back as a CObject owned by the unique_ptr; the cast only borrows it.
    auto* copied = dynamic_cast<CSequence*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->m_FrameCount, 0u);
    EXPECT_EQ(copied->GetFrame(1), nullptr);
    EXPECT_EQ(copied->m_LoadFlags, sequence.m_LoadFlags);
}

TEST(Sequence, FramesAreChosenByFraction)
{
    CSequence sequence;
    FillNumbered(sequence, 10);
    // The fraction is multiplied by the count and cut toward zero: 0.55 x 10 = 5.5 gives 5, and
    // -0.05 x 10 = -0.5 gives 0. A result outside 0 to 9 gives the last frame, so 1.0 (10), -0.5
    // (-5), 2.5 (25) and a NaN all end at 9.
    const struct
    {
        float m_Fraction;
        int32_t m_Frame;
    } cases[] = {
        {0.0f, 0},   {0.55f, 5}, {0.95f, 9}, {1.0f, 9}, {-0.5f, 9}, {-0.05f, 0}, {2.5f, 9},
        {std::nanf(""), 9},
        // 10 x 0.3f is a little above 3.
        {0.3f, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexOf(sequence, sequence.GetFrameAtFraction(c.m_Fraction)), c.m_Frame) << c.m_Fraction;

    // With no frames there is no last one to fall back on, so every fraction gives null.
    CSequence empty;
    for (float fraction : {0.0f, 0.5f, 1.0f, -1.0f})
        EXPECT_EQ(empty.GetFrameAtFraction(fraction), nullptr);
}

TEST(Sequence, FramesOutsideTheArrayAreNull)
{
    CSequence sequence;
    sequence.AddFrame(NewFrame(3, 3), false, false);
    // A null frame still takes an entry, so the count becomes 2 and index 1 is valid but empty.
    sequence.AddFrame(nullptr, false, false);
    EXPECT_EQ(sequence.GetFrameCount(), 2u);
    EXPECT_NE(sequence.GetFrame(0), nullptr);
    // Index 1 is the null entry, 2 is the first one past the end, and the negative ones must not
    // wrap round to a valid entry.
    for (int32_t index : {1, 2, 3, -1, INT32_MIN})
        EXPECT_EQ(sequence.GetFrame(index), nullptr) << index;
    sequence.FreeFrames();
    EXPECT_EQ(sequence.GetFrameCount(), 0u);
    EXPECT_EQ(sequence.GetFrame(0), nullptr);
}

TEST(Sequence, TheFrameAtATimeFollowsTheTickCount)
{
    CSequence sequence;
    FillNumbered(sequence, 7);
    sequence.m_FramesPerSecond = 30.0f;
    // The frame is the tick in milliseconds x frames per second x 0.001f, rounded, modulo the
    // count. Tick 10000 gives 300, and 300 % 7 = 6. Tick 50 gives just over 1.5 and rounds up to
    // 2.
    const struct
    {
        int64_t m_Tick;
        int32_t m_Frame;
    } cases[] = {
        {0, 0},
        // 10 s at 30 frames a second: frame 300 of 7.
        {10000, 300 % 7},
        // 50 x 30 x 0.001f is a little above 1.5.
        {50, 2},
        // The tick counts in 24 bits.
        {(int64_t(1) << 24) + 100, 3},
    };
    for (const auto& c : cases) {
        // The clock is pinned in nanoseconds, hence the factor of a million from the millisecond
        // tick.
        PinPlatformClock(c.m_Tick * 1000000);
        EXPECT_EQ(IndexOf(sequence, sequence.GetRandomFrame()), c.m_Frame) << c.m_Tick;
    }
    CSequence empty;
    EXPECT_EQ(empty.GetRandomFrame(), nullptr);
    // The pinned time is global and would leak into later tests. The checks above are all EXPECTs,
    // which do not return early, so this line is reached.
    UnpinPlatformClock();
}

TEST(Sequence, BoundsAreTheUnionOfTheFrames)
{
    CSequence sequence;
    sequence.RecomputeBounds();
    // The empty bounds are inside out, left above right and top above bottom, so the first real
    // frame replaces all four edges in a minimum and maximum union. A null frame leaves them as
    // they are.
    EXPECT_EQ(sequence.GetBounds(), (CIntRect{99999, 999999, -999999, -999999}));
    sequence.AddFrame(nullptr, false, false);
    EXPECT_EQ(sequence.GetBounds(), (CIntRect{99999, 999999, -999999, -999999}));
    sequence.AddFrame(NewFrame(10, 20, -5, -8), false, false);
    // Right and bottom are origin plus size: -5 + 10 = 5 and -8 + 20 = 12.
    EXPECT_EQ(sequence.GetBounds(), (CIntRect{-5, -8, 5, 12}));
    sequence.AddFrame(NewFrame(4, 4, 3, -20), false, false);
    // The second frame spans 3 to 7 and -20 to -16, so it moves the top and right edges and leaves
    // the other two.
    EXPECT_EQ(sequence.GetBounds(), (CIntRect{-5, -20, 7, 12}));
}

TEST(Sequence, AddFrameCentresAndTrimsWhenAsked)
{
    CSequence sequence;
    // The last argument centres the frame: the origin becomes minus half the size, here -10 / 2
    // and -6 / 2.
    sequence.AddFrame(NewFrame(10, 6), false, true);
    EXPECT_EQ(sequence.GetFrame(0)->GetOriginX(), -5);
    EXPECT_EQ(sequence.GetFrame(0)->GetOriginY(), -3);

    auto* bordered = new CFrame;
    MakeFrame32(*bordered, 8, 8, [](int32_t x, int32_t y) {
        return x >= 2 && y >= 3 && x < 5 && y < 7 ? CBgra{1, 2, 3, 255} : CBgra{};
    });
    // The middle argument trims the clear border. The opaque block keeps its place, so the bounds
    // start at 2, 3 and end one past the last opaque pixel, at 5, 7.
    sequence.AddFrame(bordered, true, false);
    CIntRect bounds;
    sequence.GetFrame(1)->GetBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{2, 3, 5, 7}));
}

// Counts the anti-aliasing change messages sent while it is alive. It registers itself by address,
// so the destructor must take it off the dispatcher again.
class CMessageCounter : public CMessageListener
{
public:
    CMessageCounter() { CMessageDispatcher::GetInstance().AddListener(this); }
    ~CMessageCounter() override { CMessageDispatcher::GetInstance().RemoveListener(this); }
    bool HandleMessage(CMessage& message) override
    {
        if (message.IsOfType(CChangedAntiAliasingMessage::GetType()))
            ++m_Count;
        return false;
    }
    int m_Count = 0;
};

TEST(Sequence, TheRenderOffsetMovesEveryFrameAndTellsTheListeners)
{
    CSequence sequence;
    sequence.AddFrame(NewFrame(4, 4, 10, 20), false, false);
    sequence.AddFrame(nullptr, false, false);
    sequence.AddFrame(NewFrame(2, 2, -1, -2), false, false);
    CMessageCounter counter;

    // The offset is subtracted from each origin: 10 - 5 = 5 and -1 - 5 = -6. The null entry
    // between the two frames is passed over.
    SetProperty(sequence, "X Offset", "5");
    EXPECT_EQ(sequence.m_OffsetX, 5);
    EXPECT_EQ(sequence.GetFrame(0)->GetOriginX(), 5);
    EXPECT_EQ(sequence.GetFrame(2)->GetOriginX(), -6);
    EXPECT_EQ(sequence.GetBounds(), (CIntRect{-6, -2, 9, 24}));
    // A negative offset moves the origins up in value: 20 + 3 = 23 and -2 + 3 = 1.
    SetProperty(sequence, "Y Offset", "-3");
    EXPECT_EQ(sequence.GetFrame(0)->GetOriginY(), 23);
    EXPECT_EQ(sequence.GetFrame(2)->GetOriginY(), 1);
    EXPECT_EQ(counter.m_Count, 2);

    // The same value again changes nothing but is still told.
    SetProperty(sequence, "Y Offset", "-3");
    EXPECT_EQ(sequence.GetFrame(0)->GetOriginY(), 23);
    EXPECT_EQ(counter.m_Count, 3);

    // Setting an offset takes the old one back before applying the new one, so zero restores the
    // origins the frames were added with.
    SetProperty(sequence, "X Offset", "0");
    SetProperty(sequence, "Y Offset", "0");
    EXPECT_EQ(sequence.GetFrame(0)->GetOriginX(), 10);
    EXPECT_EQ(sequence.GetFrame(0)->GetOriginY(), 20);
    EXPECT_EQ(sequence.GetFrame(2)->GetOriginX(), -1);
    EXPECT_EQ(sequence.GetBounds(), (CIntRect{-1, -2, 14, 24}));

    // Applied directly, the offset moves the frames once more.
    sequence.m_OffsetX = 2;
    // Writing the member moves nothing by itself. This call subtracts the offset without taking an
    // earlier one back: 10 - 2 = 8, and -1 - 2 = -3 becomes the left edge.
    sequence.ApplyRenderOffset();
    EXPECT_EQ(sequence.GetFrame(0)->GetOriginX(), 8);
    EXPECT_EQ(sequence.GetBounds().left, -3);
}

TEST(Sequence, TheLegacyBlackBiasKeySelectsBlendBlackBias)
{
    // The key matches in either case and any nonzero number selects the bias type. Zero or an
    // empty value leaves the default blit type.
    const struct
    {
        const char* m_Line;
        const char* m_BlitType;
    } cases[] = {
        {"LOAD BLACK BIAS=1", "Blend Black Bias"},
        {"load black bias=7", "Blend Black Bias"},
        {"Load Black Bias=0", "Transparent Mask"},
        {"Load Black Bias=", "Transparent Mask"},
        {"Blit Type=Normal", "Normal"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CObject> object(ReadObjectText(Lines({"CSequence", "{", c.m_Line, "}"})));
        auto* sequence = dynamic_cast<CSequence*>(object.get());
        ASSERT_NE(sequence, nullptr) << c.m_Line;
        EXPECT_EQ(sequence->m_BlitTypeIndex, BlitTypeIndex(c.m_BlitType)) << c.m_Line;
    }
}

TEST(Sequence, TheObjectSizeCountsTheFramesAndTheirEntries)
{
    CSequence sequence;
    const uint32_t empty = sequence.GetObjectSize();
    EXPECT_EQ(empty, CSequence::GetStaticDescriptor()->GetObjectSize());
    CFrame* frame = NewFrame(5, 3);
    // The size is taken before the frame is handed over to the sequence.
    const uint32_t frameSize = uint32_t(frame->GetMemorySize());
    sequence.AddFrame(frame, false, false);
    sequence.AddFrame(nullptr, false, false);
    // Each entry adds 4 bytes, the null one too, on top of the memory of the one real frame.
    EXPECT_EQ(sequence.GetObjectSize(), empty + frameSize + 2 * 4);
}

} // namespace
