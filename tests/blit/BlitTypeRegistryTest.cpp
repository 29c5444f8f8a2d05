#include "blit/BlitTypeRegistry.h"

#include "blit/BlendAmplifyLightBlitType.h"
#include "blit/BlendLightBlitType.h"
#include "blit/NormalBlitType.h"
#include "blit/TransparentMaskBlitType.h"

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
    ASSERT_EQ(registry.GetCount(), 5u);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(registry.GetItemName(i), expected[i].m_Name);
        EXPECT_EQ(registry.GetBlitType(i), expected[i].m_pType) << expected[i].m_Name;
        EXPECT_EQ(registry.Find(expected[i].m_Name), i);
    }
    EXPECT_NE(&GetBlendBlackBiasBlitType(), &GetBlendTestLightBlitType());
    EXPECT_EQ(registry.GetBlitType(5), nullptr);
    EXPECT_EQ(registry.GetBlitType(-1), nullptr);
}

TEST(BlitTypeRegistry, NamesAreFoundIgnoringCase)
{
    CBlitTypeRegistry& registry = CBlitTypeRegistry::GetInstance();
    EXPECT_EQ(registry.Find("transparent mask"), 1);
    EXPECT_EQ(registry.Find("BLEND AMPLIFY LIGHT"), 4);
    EXPECT_EQ(registry.Find("Blend"), -1);
}

} // namespace
