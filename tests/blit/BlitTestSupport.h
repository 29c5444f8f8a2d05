#pragma once

#include "blit/BlitType.h"

#include <gtest/gtest.h>

#include <span>

// A blit type's opacity for one test, put back when the scope ends.
class COpacityScope
{
public:
    COpacityScope(CBlitType& type, float opacity) : m_Type(type), m_Previous(type.GetOpacity())
    {
        type.SetOpacity(opacity);
    }
    ~COpacityScope() { m_Type.SetOpacity(m_Previous); }
    COpacityScope(const COpacityScope&) = delete;
    COpacityScope& operator=(const COpacityScope&) = delete;

private:
    CBlitType& m_Type;
    float m_Previous;
};

// The type's routine table holds exactly these entries, in this order.
inline void ExpectRoutines(const CBlitType& type, std::span<const CBlitterEntry> expected)
{
    const CBlitRoutineArray& routines = type.GetRoutines();
    ASSERT_EQ(routines.GetCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(routines[i].m_SourceDepth, expected[i].m_SourceDepth) << i;
        EXPECT_EQ(routines[i].m_SourceEncoding, expected[i].m_SourceEncoding) << i;
        EXPECT_EQ(routines[i].m_DestinationDepth, expected[i].m_DestinationDepth) << i;
        EXPECT_EQ(routines[i].m_DestinationEncoding, expected[i].m_DestinationEncoding) << i;
        EXPECT_EQ(routines[i].m_pRoutine, expected[i].m_pRoutine) << i;
    }
}
