/*
 * Pins the registry's list of blit types and the routine tables behind twelve of them. The list
 * tests ask the one shared registry for names, indexes and objects. The table test walks a grid of
 * source and destination formats and compares each lookup with a plain scan of that type's own
 * table. The tests register nothing themselves, so they read the tables as the types set them up,
 * and the frames they use carry format flags without pixels.
 */
#include "blit/BlitTypeRegistry.h"

#include "blit/BlendAmplifyLightBlitType.h"
#include "blit/BlendLightBlitType.h"
#include "blit/NormalBlitType.h"
#include "blit/Rgb555OutputBlitType.h"
#include "blit/TiledFillBlitType.h"
#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/Frame.h"

#include <gtest/gtest.h>

namespace {

TEST(BlitTypeRegistry, HoldsTheFiveNamedTypesInLoadOrder)
{
    CBlitTypeRegistry& registry = CBlitTypeRegistry::GetInstance();
    const struct
    {
        const char* m_Name;
        CBlitType* m_pType;
    } expected[] = {
        {"Normal", &GetNormalBlitType()},
        {"Transparent Mask", &GetTransparentMaskBlitType()},
        {"Blend Black Bias", &GetBlendBlackBiasBlitType()},
        {"Blend Test Light", &GetBlendTestLightBlitType()},
        {"Blend Amplify Light", &GetBlendAmplifyLightBlitType()},
    };
    // A wrong count ends the test here, before the loop reads indexes 0 to 4.
    ASSERT_EQ(registry.GetCount(), 5u);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(registry.GetItemName(i), expected[i].m_Name);
        EXPECT_EQ(registry.GetBlitType(i), expected[i].m_pType) << expected[i].m_Name;
        EXPECT_EQ(registry.Find(expected[i].m_Name), i);
    }
    // The loop above would also pass if both getters returned one shared object; this line demands
    // two.
    EXPECT_NE(&GetBlendBlackBiasBlitType(), &GetBlendTestLightBlitType());
    EXPECT_EQ(registry.GetBlitType(5), nullptr);
    EXPECT_EQ(registry.GetBlitType(-1), nullptr);
}

TEST(BlitTypeRegistry, NamesAreFoundIgnoringCase)
{
    CBlitTypeRegistry& registry = CBlitTypeRegistry::GetInstance();
    EXPECT_EQ(registry.Find("transparent mask"), 1);
    EXPECT_EQ(registry.Find("BLEND AMPLIFY LIGHT"), 4);
    // Three registered names begin with this word, but a match needs the whole name. A miss is -1,
    // an index GetBlitType answers with null.
    EXPECT_EQ(registry.Find("Blend"), -1);
}

// A frame of that depth and encoding, without pixels: all a lookup reads.
void SetFormat(CFrame& frame, int32_t depth, int32_t encoding)
{
    // The encoding is ORed in below, so the flags start from zero; bits left from an earlier
    // format would otherwise become part of the lookup.
    frame.m_Flags = 0;
    frame.SetPixelFormat(depth);
    frame.m_Flags |= uint32_t(encoding);
}

TEST(BlitTypeRegistry, EveryTypeFindsExactlyTheRoutinesItRegistered)
{
    const struct
    {
        const char* m_What;
        CBlitType* m_pType;
        uint32_t m_Count;
    } types[] = {
        {"Normal", &GetNormalBlitType(), 19},
        {"5-5-5 output", &GetRgb555OutputBlitType(), 3},
        {"brighten", &GetAddSaturate16BlitType(), 3},
        {"darken", &GetSubtractSaturate16BlitType(), 3},
        {"Transparent Mask", &GetTransparentMaskBlitType(), 17},
        {"Blend Black Bias", &GetBlendBlackBiasBlitType(), 8},
        {"Blend Test Light", &GetBlendTestLightBlitType(), 8},
        {"Blend Amplify Light", &GetBlendAmplifyLightBlitType(), 8},
        {"tiled fill", &GetTiledFillBlitType(), 4},
        {"horizontal tile", &GetHorizontalTileBlitType(), 3},
        {"vertical tile", &GetVerticalTileBlitType(), 3},
        {"frame tiling", &GetFrameTilingBlitType(), 6},
    };
    const int32_t depths[] = {8, 16, 24, 32};
    // Four depths and four encodings on each side make 256 pairs per type. For Normal, with 19
    // entries, the other 237 pairs must come back null.
    const int32_t encodings[] = {0, 2, 4, 8};
    for (const auto& type : types) {
        const CBlitRoutineArray& routines = type.m_pType->GetRoutines();
        EXPECT_EQ(routines.GetCount(), type.m_Count) << type.m_What;
        uint32_t found = 0;
        for (int32_t sourceDepth : depths) {
            for (int32_t sourceEncoding : encodings) {
                for (int32_t destinationDepth : depths) {
                    for (int32_t destinationEncoding : encodings) {
                        DrawRoutine expected = nullptr;
                        // The test on expected keeps the first match, so a later entry with the
                        // same formats cannot hide behind it.
                        for (const CBlitterEntry& entry : routines)
                            if (entry.m_SourceDepth == sourceDepth && entry.m_SourceEncoding == sourceEncoding &&
                                entry.m_DestinationDepth == destinationDepth &&
                                entry.m_DestinationEncoding == destinationEncoding && !expected)
                                expected = entry.m_pRoutine;
                        CFrame source, destination;
                        SetFormat(source, sourceDepth, sourceEncoding);
                        SetFormat(destination, destinationDepth, destinationEncoding);
                        // Twice: the second answer comes from the lookup cache.
                        for (int pass = 0; pass < 2; ++pass)
                            ASSERT_EQ(type.m_pType->FindDrawRoutine(&source, &destination), expected)
                                << type.m_What << ": " << sourceDepth << "/" << sourceEncoding << " onto "
                                << destinationDepth << "/" << destinationEncoding;
                        // Two entries for the same formats count once here and an entry outside
                        // the grid not at all, so either leaves found below m_Count.
                        found += expected != nullptr;
                    }
                }
            }
        }
        // Every entry is a pair of its own, and every routine is there.
        EXPECT_EQ(found, type.m_Count) << type.m_What;
        // A null routine would look like a miss in the scan above, so it is checked separately.
        for (const CBlitterEntry& entry : routines)
            EXPECT_NE(entry.m_pRoutine, nullptr) << type.m_What;
    }
}

} // namespace
