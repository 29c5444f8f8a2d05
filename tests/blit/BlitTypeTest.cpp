/*
 * Checks the state a blit type carries: its routine table, the one-entry lookup cache in front of
 * it, and its opacity with the values derived from that. The routines are empty functions told
 * apart by address, and the lookups run on frames that have nothing but flags. Setting an opacity
 * must move the level, the plane shift and the alpha map together, so the later tests also check
 * the global tables these come from. The stream tests cover storing and loading the opacity,
 * including values out of range and a read that ends early.
 */
#include "blit/BlitType.h"

#include "blit/OpacityTables.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "runtime/files/MemoryFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Each tag instantiates a function of its own, so comparing pointers shows which entry a lookup
// returned. The bodies stay empty because the tests never call them.
template <int Tag>
void Routine(CFrameInterface*, const CIntRect&, CFrameInterface*, const CIntRect&, CBlitType*)
{
}

constexpr DrawRoutine kA = &Routine<1>;
constexpr DrawRoutine kB = &Routine<2>;
constexpr DrawRoutine kC = &Routine<3>;

// A blit type whose table a test fills, with its cache in view.
class CTestBlitType : public CBlitType
{
public:
    using CBlitType::RegisterRoutine;
    using CBlitType::RegisterRoutines;
    uint32_t GetCachedKey() const { return m_CachedKey; }
    DrawRoutine GetCachedRoutine() const { return m_CachedRoutine; }
};

CFrame& FrameWithFlags(CFrame& frame, uint32_t flags)
{
    // Replaces the whole flag word, so one frame can take several formats in turn with no bits
    // left over.
    frame.m_Flags = flags;
    return frame;
}

TEST(BlitType, StartsOpaqueWithAnEmptyTable)
{
    CTestBlitType type;
    EXPECT_EQ(type.GetOpacity(), 1.0f);
    EXPECT_TRUE(type.IsOpaque());
    EXPECT_EQ(type.GetOpacityLevel(), 255);
    EXPECT_EQ(type.GetPlaneShift(), 0);
    EXPECT_EQ(type.GetRoutines().GetCount(), 0u);
    EXPECT_EQ(type.GetColorTable()->GetKind(), 0);
    EXPECT_FALSE(type.GetColorTable()->HasData());
    EXPECT_EQ(type.GetCachedKey(), 0u);
    EXPECT_EQ(type.Reserved(1, 2), 0);
    EXPECT_TRUE(type.IsUnscaled());
}

TEST(BlitType, RegisteringTheSameFormatsAgainReplacesTheRoutine)
{
    CTestBlitType type;
    type.RegisterRoutine(8, 0, 16, 0, kA);
    type.RegisterRoutine(16, 4, 16, 0, kB);
    type.RegisterRoutine(8, 0, 16, 0, kC);
    ASSERT_EQ(type.GetRoutines().GetCount(), 2u);
    // The replacement stays in the first entry's place: kC is at index 0 and the table still has
    // two entries, not three.
    EXPECT_EQ(type.GetRoutines()[0].m_pRoutine, kC);
    EXPECT_EQ(type.FindRoutine(8, 0, 16, 0), kC);
    EXPECT_EQ(type.FindRoutine(16, 4, 16, 0), kB);
    // All four values have to match. This query differs from a registered entry in the destination
    // encoding, the next one in the source encoding.
    EXPECT_EQ(type.FindRoutine(16, 4, 16, 4), nullptr);
    EXPECT_EQ(type.FindRoutine(16, 0, 16, 0), nullptr);
}

TEST(BlitType, LookupsAreCachedMissesIncluded)
{
    CTestBlitType type;
    type.RegisterRoutine(16, 4, 16, 0, kA);
    type.RegisterRoutine(8, 2, 16, 0, kB);
    CFrame source, destination;
    FrameWithFlags(destination, kFrameFormat16);

    // Raw 16 onto 16: no routine, twice; the second answer comes from the cache.
    FrameWithFlags(source, kFrameFormat16);
    EXPECT_EQ(type.FindDrawRoutine(&source, &destination), nullptr);
    // The source's format flags fill the upper 16 bits of the key and the destination's the lower
    // 16. A miss stores its key as well.
    EXPECT_EQ(type.GetCachedKey(), (kFrameFormat16 << 16) | kFrameFormat16);
    type.RegisterRoutine(16, 0, 16, 0, kC);
    // Registering does not reset the cache, so the pair still answers with the remembered miss. A
    // routine is seen at once only if it is registered before its pair is looked up.
    EXPECT_EQ(type.FindDrawRoutine(&source, &destination), nullptr);

    // Another pair is searched; back to the first, it is searched again.
    FrameWithFlags(source, kFrameFormat16 | kFrameRleAlphaLayer);
    EXPECT_EQ(type.FindDrawRoutine(&source, &destination), kA);
    EXPECT_EQ(type.GetCachedRoutine(), kA);
    FrameWithFlags(source, kFrameFormat16);
    // The cache remembers one pair. The lookup with the alpha layer displaced this one, so the
    // table is searched again and kC is found.
    EXPECT_EQ(type.FindDrawRoutine(&source, &destination), kC);

    // Flags outside the key do not matter.
    FrameWithFlags(source, kFrameFormat8 | kFrameRleFivePlanes | kFrameBorrowedMemory | 0x1);
    EXPECT_EQ(type.FindDrawRoutine(&source, &destination), kB);
}

TEST(BlitType, TheThirdEncodingBitMakesAnotherKey)
{
    CTestBlitType type;
    type.RegisterRoutine(16, 4, 16, 0, kA);
    CFrame source, destination;
    FrameWithFlags(destination, kFrameFormat16);
    FrameWithFlags(source, kFrameFormat16 | kFrameRleAlphaLayer);
    EXPECT_EQ(type.FindDrawRoutine(&source, &destination), kA);
    // 0x8 joins the alpha layer bit to make encoding 0xc, which has no entry. If the key dropped
    // that bit, it would equal the previous one and the cache would wrongly answer kA.
    FrameWithFlags(source, kFrameFormat16 | kFrameRleAlphaLayer | 0x8);
    EXPECT_EQ(type.FindDrawRoutine(&source, &destination), nullptr);
    EXPECT_EQ(type.GetCachedKey(), ((kFrameFormat16 | 0xc) << 16) | kFrameFormat16);
}

TEST(BlitType, FramesWithoutFormatMatchTheEmptyCache)
{
    CTestBlitType type;
    CFrame source, destination;
    // Both frames give key 0, the same as a fresh cache, so the answer is the cache's initial null
    // routine.
    EXPECT_EQ(type.FindDrawRoutine(&source, &destination), nullptr);
    EXPECT_EQ(type.GetCachedKey(), 0u);
}

TEST(BlitType, GroupLinesRegisterOnlyWhereMmxIsUsable)
{
    const CBlitterRegistration table[] = {
        {8, 0, 8, 0, ECpuNeed::None, kA},
        {16, 4, 16, 0, ECpuNeed::None, kB},
        {16, 4, 16, 0, ECpuNeed::Mmx, kC},
    };
    CTestBlitType withMmx;
    withMmx.RegisterRoutines(table, true);
    ASSERT_EQ(withMmx.GetRoutines().GetCount(), 2u);
    // The MMX line has the same formats as the line before it and replaces kB in place. Order in
    // such a table therefore matters: the plain line has to come before its MMX form, or it would
    // win on every machine.
    EXPECT_EQ(withMmx.GetRoutines()[1].m_pRoutine, kC);

    CTestBlitType withoutMmx;
    withoutMmx.RegisterRoutines(table, false);
    ASSERT_EQ(withoutMmx.GetRoutines().GetCount(), 2u);
    EXPECT_EQ(withoutMmx.GetRoutines()[1].m_pRoutine, kB);

    // An MMX line alone is not registered without MMX.
    CTestBlitType onlyGroup;
    onlyGroup.RegisterRoutines(std::span(table + 2, 1), false);
    EXPECT_EQ(onlyGroup.GetRoutines().GetCount(), 0u);
}

struct COpacityCase
{
    float m_Opacity;
    int32_t m_Level;
    bool m_Opaque;
};

TEST(BlitType, OpacityLevelsRoundToEven)
{
    // The level is opacity x 255 rounded: 0.5 gives 127.5 and goes to the even 128, 0.002 gives
    // 0.51 and becomes 1. 0.999 gives 254.745 and reaches level 255 without being opaque, so the
    // level alone does not tell whether a type is opaque.
    const COpacityCase cases[] = {
        {1.0f, 255, true},   {0.999f, 255, false}, {0.6f, 153, false},  {0.5f, 128, false},
        {0.4f, 102, false},  {0.0f, 0, false},     {0.002f, 1, false},  {0.001f, 0, false},
        // Outside 0..1 the level is held to the tables; the opacity is kept as given.
        {1.5f, 255, false},  {-0.5f, 0, false},    {std::numeric_limits<float>::infinity(), 255, false},
    };
    CTestBlitType type;
    for (const COpacityCase& c : cases) {
        type.SetOpacity(c.m_Opacity);
        EXPECT_EQ(type.GetOpacity(), c.m_Opacity);
        EXPECT_EQ(type.GetOpacityLevel(), c.m_Level) << c.m_Opacity;
        EXPECT_EQ(type.IsOpaque(), c.m_Opaque) << c.m_Opacity;
        EXPECT_EQ(type.GetPlaneShift(), g_PlaneShiftByLevel[uint32_t(c.m_Level)]);
        EXPECT_EQ(type.GetAlphaMap(), g_OpacityAlphaMaps[uint32_t(c.m_Level)].data());
    }
    // NaN stands outside the table because it is unequal to itself, so the comparison of
    // GetOpacity with the given value would fail.
    type.SetOpacity(std::nanf(""));
    EXPECT_EQ(type.GetOpacityLevel(), 255);
    EXPECT_FALSE(type.IsOpaque());
}

std::array<uint8_t, 4> BytesOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Shifting the bits out gives the lowest byte first whatever the byte order of the machine.
    return {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

TEST(BlitType, OpacityIsStoredAsFourLittleEndianBytes)
{
    CTestBlitType type;
    type.SetOpacity(0.4f);
    CMemoryFile stream;
    type.WriteOpacity(stream);
    ASSERT_EQ(stream.GetSize(), 4);
    std::array<uint8_t, 4> written{};
    // Writing left the position at the end of the stream, so each read has to seek back first.
    stream.Seek(0);
    stream.Read(written.data(), 4);
    // 0.4f has the bits 0x3ecccccd, stored from the low byte up.
    EXPECT_EQ(written, (std::array<uint8_t, 4>{0xcd, 0xcc, 0xcc, 0x3e}));

    CTestBlitType read;
    stream.Seek(0);
    read.ReadOpacity(stream);
    EXPECT_EQ(read.GetOpacity(), 0.4f);
    // Loading must also refresh the derived level, not just the float: 0.4 x 255 = 102.
    EXPECT_EQ(read.GetOpacityLevel(), 102);
}

TEST(BlitType, OpacityFromAStreamIsHeldToZeroToOne)
{
    const struct
    {
        float m_Stored;
        float m_Read;
    } cases[] = {{0.75f, 0.75f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 1.0f},
                 {-std::numeric_limits<float>::infinity(), 0.0f}};
    // SetOpacity keeps 1.5 or -0.5 as given, but a loaded value is clamped, and NaN becomes full
    // opacity.
    for (const auto& c : cases) {
        const std::array<uint8_t, 4> bytes = BytesOf(c.m_Stored);
        CMemoryFile stream;
        stream.Write(bytes.data(), 4);
        stream.Seek(0);
        CTestBlitType type;
        type.ReadOpacity(stream);
        EXPECT_EQ(type.GetOpacity(), c.m_Read) << c.m_Stored;
    }
    // A short read changes nothing.
    CMemoryFile shortStream;
    // Two of the four bytes are there, so the opacity set before the read has to survive whole.
    shortStream.Write("\x01\x02", 2);
    shortStream.Seek(0);
    CTestBlitType type;
    type.SetOpacity(0.6f);
    type.ReadOpacity(shortStream);
    EXPECT_EQ(type.GetOpacity(), 0.6f);
}

TEST(OpacityTables, MapsScaleAlphaByTheLevel)
{
    for (uint32_t level = 0; level < 256; ++level) {
        const CAlphaMap& map = g_OpacityAlphaMaps[level];
        EXPECT_EQ(map[0], 0u);
        EXPECT_EQ(map[255], level);
        for (uint32_t alpha = 0; alpha < 256; ++alpha) {
            const uint32_t entry = map[alpha];
            ASSERT_LE(entry, 255u);
            // The nearest integer to alpha x level / 255.
            EXPECT_LE(std::fabs(double(entry) - double(alpha) * level / 255.0), 0.5) << level << " " << alpha;
            if (level == 255) {
                EXPECT_EQ(entry, alpha);
            }
        }
    }
    EXPECT_EQ(g_OpacityAlphaMaps[102][255], 102u);
    // 128 x 153 / 255 is 76.8, which rounds to 77; cutting off the fraction would give 76.
    EXPECT_EQ(g_OpacityAlphaMaps[153][128], 77u);
}

TEST(OpacityTables, PlaneShiftFollowsTheAlphaBands)
{
    // The levels come mostly in neighbouring pairs that straddle a band's edge, such as 230 with
    // shift 0 and 229 with shift 1. Shift 5 leaves none of the five plane slots to draw.
    const struct
    {
        uint32_t m_Level;
        int32_t m_Shift;
    } cases[] = {{255, 0}, {230, 0}, {229, 1}, {179, 1}, {178, 2}, {153, 2}, {128, 2},
                 {127, 3}, {102, 3}, {77, 3}, {76, 4}, {26, 4}, {25, 5}, {0, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(g_PlaneShiftByLevel[c.m_Level], c.m_Shift) << c.m_Level;
}

TEST(OpacityTables, TheCurrentMapStartsAsTheIdentity)
{
    // Compares the pointer, not the contents. The map of level 255 returns each alpha unchanged,
    // as the loop over the levels checks.
    EXPECT_EQ(g_CurrentAlphaMap, g_OpacityAlphaMaps[255].data());
}

} // namespace
