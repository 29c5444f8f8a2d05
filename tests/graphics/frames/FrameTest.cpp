/*
 * Checks the frame's own bookkeeping: format flags, size, origin, row table, memory, palette and
 * the choice of a blit routine. Create sets the format and builds pixels and row table together;
 * FreePixels undoes both, and the borrowed-memory flag decides whether the blocks are released or
 * merely forgotten. Row offsets count pixels, so an address also needs the bytes per pixel.
 * Several tests set the public fields directly to reach states that Create does not produce. The
 * blit test records its calls in a global.
 */
#include "graphics/frames/Frame.h"

#include "blit/BlitType.h"
#include "graphics/frames/IntRect.h"
#include "graphics/frames/PaletteHolder.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/classes/DynamicProperties.h"
#include "tests/graphics/PaletteFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST(Frame, IsCreatedByClassName)
{
    const CClassRegistry& registry = CClassRegistry::GetInstance();
    const CClassDescriptor* frame = registry.Find("CFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetBase(), CFrameInterface::GetStaticDescriptor());
    EXPECT_TRUE(registry.Find("CFrameInterface")->IsAbstract());
    EXPECT_FALSE(registry.Find("CPaletteHolder")->IsAbstract());

    // Construct hands back a CObject that the caller owns, and the cast proves that the name led
    // to the real class. A new frame has no format, no row table and a pitch of 0.
    std::unique_ptr<CObject> object(frame->Construct());
    auto* made = dynamic_cast<CFrame*>(object.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetFlags(), 0u);
    EXPECT_EQ(made->GetBitDepth(), 0);
    EXPECT_EQ(made->GetRowOffsets(), nullptr);
    EXPECT_EQ(made->GetPitch(), 0);
    EXPECT_EQ(made->GetRealFrame(), made);
    EXPECT_FALSE(made->HasPalette());
}

// Size 0 has no logarithm and answers 0, the same as size 1. 65 gives 6 because 2^6 = 64 is the
// largest power of two within it, and 65535 is the largest size Create accepts.
TEST(Frame, Log2FieldsAreTheFloorOfTheSize)
{
    const struct
    {
        int32_t m_Size;
        int32_t m_Log2;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {64, 6}, {65, 6}, {65535, 15}};
    for (const auto& c : cases) {
        CFrame frame;
        frame.Create(c.m_Size, 5, 8);
        EXPECT_EQ(frame.GetWidthLog2(), c.m_Log2) << c.m_Size;
        frame.Create(5, c.m_Size, 8);
        EXPECT_EQ(frame.GetHeightLog2(), c.m_Log2) << c.m_Size;
    }
}

TEST(Frame, RowTablesHaveAtLeastTwoEntries)
{
    CFrame frame;
    frame.Create(10, 1, 16);
    ASSERT_NE(frame.GetRowOffsets(), nullptr);
    EXPECT_EQ(frame.GetRowOffsets()[0], 0);
    // Entry 1 exists even for a single row, so the pitch can be read as the difference of the
    // first two entries. It is 10 pixels, not the row's 20 bytes.
    EXPECT_EQ(frame.GetRowOffsets()[1], 10);
    EXPECT_EQ(frame.GetPitch(), 10);
    EXPECT_EQ(frame.GetFlags(), kFrameFormat16);
    EXPECT_EQ(frame.GetBytesPerPixel(), 2);

    int32_t* table = CFrame::BuildRowTable(7, 4);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[3], 21);
    // The pointer is taken by reference and set to null, so the caller is not left with a dangling
    // table.
    CFrame::FreeRowTable(table);
    EXPECT_EQ(table, nullptr);
}

// Row offsets are 32-bit pixel counts: a 60000 x 60000 frame would put its last rows at
// offsets that wrap negative and address memory far before its pixels.
TEST(Frame, NoFrameIsMadeWhoseRowsLieBeyondThirtyTwoBitOffsets)
{
    CFrame frame;
    // Each side fits in sixteen bits, so the size check alone lets this through. The last row
    // would start at 59999 * 60000 = 3599940000, above the limit of 2147483647.
    frame.Create(60000, 60000, 8);
    EXPECT_EQ(frame.GetPixels(), nullptr);
    EXPECT_EQ(frame.GetRowOffsets(), nullptr);
    EXPECT_EQ(frame.GetWidth(), 0);
    EXPECT_EQ(frame.GetHeight(), 0);

    // What must fit is the offset of the last row, (rows - 1) * pitch. For 35792 rows it is 35791
    // * 60000 = 2147460000, which fits; one more row gives 2147520000, which does not. Negative
    // pitches are held to the same limit. One row still gets a second entry, equal to the pitch,
    // so INT32_MAX just fits there.
    const struct
    {
        int32_t m_Pitch;
        int32_t m_Rows;
        bool m_Made;
    } tables[] = {{INT32_MAX, 1, true}, {INT32_MAX, 2, true}, {INT32_MAX, 3, false},
                  {60000, 35792, true}, {60000, 35793, false}, {-60000, 35793, false}};
    for (const auto& c : tables) {
        int32_t* table = CFrame::BuildRowTable(c.m_Pitch, c.m_Rows);
        EXPECT_EQ(table != nullptr, c.m_Made) << c.m_Pitch << " x " << c.m_Rows;
        // Also runs for the refused tables, where the pointer is null.
        CFrame::FreeRowTable(table);
    }
}

TEST(Frame, UpdateGeometryResetsTheOriginAndRebuildsOnlyWhenAsked)
{
    CFrame frame;
    frame.Create(8, 4, 8);
    frame.SetOrigin(-3, 7);
    int32_t* table = frame.GetRowOffsets();
    // Without the rebuild the new pitch of 100 is ignored and the table stays the same block; only
    // the origin changes.
    frame.UpdateGeometry(100, false);
    EXPECT_EQ(frame.GetOriginX(), 0);
    EXPECT_EQ(frame.GetOriginY(), 0);
    EXPECT_EQ(frame.GetRowOffsets(), table);
    EXPECT_EQ(frame.GetPitch(), 8);

    // A header over a foreign buffer gets that buffer's pitch.
    frame.UpdateGeometry(100, true);
    EXPECT_EQ(frame.GetPitch(), 100);
    EXPECT_EQ(frame.GetRowOffsets()[3], 300);

    // With height 0 the table stays.
    frame.m_Height = 0;
    // Fetched again because the rebuild above may have replaced the table.
    table = frame.GetRowOffsets();
    frame.UpdateGeometry(55, true);
    EXPECT_EQ(frame.GetRowOffsets(), table);
}

TEST(Frame, BoundsStartAtTheOrigin)
{
    CFrame frame;
    frame.Create(32, 32, 24);
    frame.SetOrigin(-16, -8);
    CIntRect bounds;
    frame.GetBounds(bounds);
    // Right and bottom are origin plus size: -16 + 32 = 16 and -8 + 32 = 24. MoveOrigin then adds
    // to the origin, where SetOrigin replaces it.
    EXPECT_EQ(bounds, (CIntRect{-16, -8, 16, 24}));
    frame.MoveOrigin(1, -2);
    frame.GetBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{-15, -10, 17, 22}));
}

TEST(Frame, PixelFormatsAreOneBitEach)
{
    const struct
    {
        int32_t m_Depth;
        uint32_t m_Flag;
        int32_t m_BitDepth;
    } cases[] = {{8, kFrameFormat8, 8}, {16, kFrameFormat16, 16}, {24, kFrameFormat24, 24},
                 {32, kFrameFormat32, 32}, {12, 0, 0},               {0, 0, 0}};
    for (const auto& c : cases) {
        CFrame frame;
        // Starts with the 32-bit flag so that a format bit left behind would show. The encoding
        // flag has to survive, as SetPixelFormat replaces the format bits alone. An unknown depth
        // such as 12 leaves none of them, and the depth and bytes per pixel become 0.
        frame.m_Flags = kFrameFormat32 | kFrameRleAlphaLayer;
        frame.SetPixelFormat(c.m_Depth);
        EXPECT_EQ(frame.GetFlags(), c.m_Flag | kFrameRleAlphaLayer) << c.m_Depth;
        EXPECT_EQ(frame.GetBitDepth(), c.m_BitDepth);
        EXPECT_EQ(frame.GetBytesPerPixel(), c.m_BitDepth / 8);
    }
}

// A second Create of equal size and depth reuses the block with its old contents and resets just
// the origin, so a caller who needs blank pixels must clear them. A change of depth gives zeroed
// pixels again.
TEST(Frame, CreateKeepsPixelsOfTheSameSizeAndDepth)
{
    CFrame frame;
    frame.Create(4, 3, 16);
    ASSERT_NE(frame.GetPixels(), nullptr);
    // 4 x 3 pixels of 2 bytes each are 24 bytes.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(frame.GetPixels()[i], 0);
    frame.GetPixels()[5] = 0xab;
    frame.SetOrigin(2, 2);
    uint8_t* pixels = frame.GetPixels();
    frame.Create(4, 3, 16);
    EXPECT_EQ(frame.GetPixels(), pixels);
    EXPECT_EQ(frame.GetPixels()[5], 0xab);
    EXPECT_EQ(frame.GetOriginX(), 0);

    frame.Create(4, 3, 8);
    EXPECT_EQ(frame.GetFlags(), kFrameFormat8);
    EXPECT_EQ(frame.GetPixels()[5], 0);
}

// An unknown depth is not refused like a bad size: the width is kept and a row table is made, but
// its offsets are all 0 and there are no pixels. Code that has a row table must therefore still
// check the pixels.
TEST(Frame, CreateWithAnUnknownDepthHasNoPixels)
{
    CFrame frame;
    frame.Create(10, 5, 12);
    EXPECT_EQ(frame.GetPixels(), nullptr);
    EXPECT_EQ(frame.GetBitDepth(), 0);
    EXPECT_EQ(frame.GetWidth(), 10);
    ASSERT_NE(frame.GetRowOffsets(), nullptr);
    for (int32_t y = 0; y < 5; ++y)
        EXPECT_EQ(frame.GetRowOffsets()[y], 0);
}

TEST(Frame, CreateRefusesSizesBeyondSixteenBits)
{
    CFrame frame;
    // One more than the largest accepted size. A refused Create leaves width and flags at 0.
    frame.Create(65536, 1, 8);
    EXPECT_EQ(frame.GetPixels(), nullptr);
    EXPECT_EQ(frame.GetWidth(), 0);
    EXPECT_EQ(frame.GetFlags(), 0u);
    frame.Create(-1, 1, 8);
    EXPECT_EQ(frame.GetWidth(), 0);
    // An empty size is valid: the format is set, but there is nothing to allocate.
    frame.Create(0, 0, 32);
    EXPECT_EQ(frame.GetPixels(), nullptr);
    EXPECT_EQ(frame.GetBitDepth(), 32);
}

TEST(Frame, FreePixelsClearsFormatAndEncodingOnly)
{
    CFrame frame;
    frame.Create(3, 3, 24);
    // The two plain numbers are bits outside the format and encoding groups, and they must outlive
    // the pixels.
    frame.m_Flags |= kFrameRleFivePlanes | 0x8 | 0x1000;
    frame.FreePixels();
    EXPECT_EQ(frame.GetFlags(), 0x8u | 0x1000u);
    EXPECT_EQ(frame.GetWidth(), 0);
    EXPECT_EQ(frame.GetHeight(), 0);
    EXPECT_EQ(frame.GetPixels(), nullptr);
    EXPECT_EQ(frame.GetRowOffsets(), nullptr);
}

// The blocks belong to the vectors, so releasing them through the frame would free them twice.
// FreePixels also drops the borrowed flag, so whoever lends memory again has to set it again.
TEST(Frame, BorrowedMemoryIsForgottenNotFreed)
{
    std::vector<uint8_t> block(64, 0x5a);
    std::vector<int32_t> rows = {0, 4, 8, 12};
    {
        CFrame frame;
        frame.m_Width = 4;
        frame.m_Height = 4;
        frame.m_pPixels = block.data();
        frame.m_pRowOffsets = rows.data();
        frame.m_pPlane1 = block.data() + 16;
        frame.m_pPlane1Rows = rows.data();
        frame.m_Flags = kFrameFormat16 | kFrameRleAlphaLayer | kFrameBorrowedMemory;
        frame.FreePixels();
        EXPECT_EQ(frame.GetFlags(), 0u);
        EXPECT_EQ(frame.GetPixels(), nullptr);
        EXPECT_EQ(frame.GetPlane1Data(), nullptr);
        EXPECT_EQ(frame.GetPlane1RowOffsets(), nullptr);
        // Lends the block once more so that the end of the scope tests the destructor as well as
        // FreePixels.
        frame.m_pPixels = block.data();
        frame.m_Flags = kFrameFormat8 | kFrameBorrowedMemory;
    }
    EXPECT_EQ(block[0], 0x5a);
    EXPECT_EQ(rows[3], 12);
}

TEST(Frame, MemorySizeCountsPixelsOrStreams)
{
    CFrame raw;
    const int32_t objectSize = int32_t(CFrame::GetStaticDescriptor()->GetObjectSize());
    EXPECT_EQ(raw.GetMemorySize(), objectSize);
    raw.Create(10, 3, 24);
    // 10 * 3 pixels of 3 bytes are 90. The row table is not counted.
    EXPECT_EQ(raw.GetMemorySize(), objectSize + 90);
    EXPECT_EQ(raw.GetObjectSize(), uint32_t(objectSize + 90));

    // Run-length planes: the length each stream carries in its first four bytes.
    CFrame encoded;
    encoded.m_Width = 8;
    encoded.m_Height = 2;
    encoded.m_Flags = kFrameFormat16 | kFrameRleAlphaLayer;
    const uint32_t lengths[] = {40, 24, 12};
    uint8_t** planes[] = {&encoded.m_pPixels, &encoded.m_pPlane1, &encoded.m_pPlane2};
    // This frame is not marked as borrowed, so it owns these blocks and they come from malloc.
    // Only the first four bytes of each are set, so the size must be found from them alone.
    for (int i = 0; i < 3; ++i) {
        *planes[i] = static_cast<uint8_t*>(std::malloc(lengths[i]));
        std::memcpy(*planes[i], &lengths[i], 4);
    }
    EXPECT_EQ(encoded.GetMemorySize(), objectSize + 40 + 24 + 12 + 8);
}

using FramePalette = CColorTablesTest;

TEST_F(FramePalette, IsACopyInTheFramesPaletteProperty)
{
    CFrame frame;
    EXPECT_EQ(frame.GetPalette(), nullptr);
    CColorTable palette;
    FillRandomPalette(palette, 5);
    frame.SetPalette(palette);
    CColorTable* held = frame.GetPalette();
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, &palette);
    // 256 entries of three bytes. HasPalette, checked next, stays false although a palette is
    // held, so GetPalette is the call to ask.
    EXPECT_EQ(std::memcmp(held->GetData(), palette.GetData(), 768), 0);
    EXPECT_FALSE(frame.HasPalette());

    // A second palette replaces the contents of the same holder.
    CColorTable greys;
    FillGreyPalette(greys);
    frame.SetPalette(greys);
    // Pointers obtained from GetPalette stay good when another palette is set.
    EXPECT_EQ(frame.GetPalette(), held);
    EXPECT_EQ(held->GetData()[3 * 9], 9);

    // Copies of the frame carry their own palette.
    std::unique_ptr<CObject> copy(frame.Clone());
    auto* copied = dynamic_cast<CFrame*>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->GetPalette(), nullptr);
    EXPECT_NE(copied->GetPalette(), held);
    ASSERT_TRUE(copied->GetPalette()->HasData());
    EXPECT_EQ(std::memcmp(copied->GetPalette()->GetData(), greys.GetData(), 768), 0);

    frame.DetachPalette();
    EXPECT_EQ(frame.GetPalette(), nullptr);
    // Makes a holder without contents, so a non-null GetPalette does not yet mean there are
    // colours; HasData tells.
    frame.EnsurePaletteHolder();
    ASSERT_NE(frame.GetPalette(), nullptr);
    EXPECT_FALSE(frame.GetPalette()->HasData());
}

// The lookup is made on each class's own descriptor: CFrame finds the property and its base does
// not.
TEST(FramePaletteProperty, IsDeclaredOnFramesOnly)
{
    const CPropertyDecl* decl = CFrame::GetStaticDescriptor()->GetDynamicList()->FindDynamicDecl("Palette");
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(CFrameInterface::GetStaticDescriptor()->GetDynamicList()->FindDynamicDecl("Palette"), nullptr);
}

// A blit type with one routine, recording its calls.
struct CBlitCall
{
    CFrameInterface* m_pSource = nullptr;
    CIntRect m_SourceRect;
    CFrameInterface* m_pDestination = nullptr;
    CIntRect m_DestinationRect;
    CBlitType* m_pType = nullptr;
    int m_Calls = 0;
};

// The routine is registered as a plain function pointer and gets no context of its own, so its
// record has to be global.
CBlitCall g_LastBlit;

void RecordBlit(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                const CIntRect& destinationRect, CBlitType* blitType)
{
    // The right side is built in full before it is assigned, so the old call count is read before
    // it is overwritten.
    g_LastBlit = {source, sourceRect, destination, destinationRect, blitType, g_LastBlit.m_Calls + 1};
}

class CRecordingBlitType : public CBlitType
{
public:
    // Registers a single pairing, the one the test below reaches with a 16-bit alpha-layer source
    // and a raw 16-bit destination.
    CRecordingBlitType() { RegisterRoutine(16, 4, 16, 0, &RecordBlit); }
};

TEST(Frame, BlitClippedDrawsThroughTheRoutineOfTheTwoFormats)
{
    CRecordingBlitType type;
    CFrame source;
    // Flags are enough here: the routine is chosen by format, and the recorder never touches
    // pixels.
    source.m_Flags = kFrameFormat16 | kFrameRleAlphaLayer;
    CFrame destination;
    destination.Create(4, 4, 16);
    // The global outlives the test, so the count has to start again from 0.
    g_LastBlit = {};
    // Both rectangles must reach the routine unchanged. This source has no size at all, so
    // BlitClipped relies on its caller to have clipped them.
    destination.BlitClipped(&source, CIntRect{1, 2, 3, 4}, CIntRect{0, 0, 2, 2}, &type);
    EXPECT_EQ(g_LastBlit.m_Calls, 1);
    EXPECT_EQ(g_LastBlit.m_pSource, &source);
    EXPECT_EQ(g_LastBlit.m_SourceRect, (CIntRect{1, 2, 3, 4}));
    EXPECT_EQ(g_LastBlit.m_pDestination, &destination);
    EXPECT_EQ(g_LastBlit.m_DestinationRect, (CIntRect{0, 0, 2, 2}));
    EXPECT_EQ(g_LastBlit.m_pType, &type);

    // No routine for raw 16-bit sources: nothing is drawn.
    source.m_Flags = kFrameFormat16;
    destination.BlitClipped(&source, CIntRect{0, 0, 1, 1}, CIntRect{0, 0, 1, 1}, &type);
    EXPECT_EQ(g_LastBlit.m_Calls, 1);
}

} // namespace
