#pragma once

#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/images/DepthConversion.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/images/RunLengthEncoder.h"
#include "tests/graphics/PaletteFixtures.h"

#include <cstdint>
#include <vector>

// Tests that change the display depth, the encoder's fill threshold or the
// process-wide colour tables put them back.
class CImageTest : public CColorTablesTest
{
protected:
    void TearDown() override
    {
        SetDisplayDepth(m_DisplayDepth);
        SetRleFillThreshold(m_Threshold);
        CColorTablesTest::TearDown();
    }

    uint32_t m_DisplayDepth = GetDisplayDepth();
    uint32_t m_Threshold = GetRleFillThreshold();
};

// Runs the encoder of the mode in a list that converts to the depth afterwards, but
// stops before the conversion.
inline bool EncodeBeforeConversion(CFrame& frame, int32_t mode, int32_t depth, bool dither = false)
{
    CLoadFilter list;
    list.AddFilter(new CRunLengthEncodeFilter(mode));
    list.AddFilter(new CConvertBitDepthFilter(dither, depth));
    return list.FindById(kFilterRunLengthEncode)->Apply(frame, CIntRect{});
}

// The ids of the filters after the list's head, in list order.
inline std::vector<int32_t> FilterIds(const CLoadFilter& list)
{
    std::vector<int32_t> ids;
    for (const CLoadFilter* filter = list.GetNext(); filter; filter = filter->GetNext())
        ids.push_back(filter->GetId());
    return ids;
}

// The display depth while it lives; then the one before.
class CDisplayDepthScope
{
public:
    explicit CDisplayDepthScope(uint32_t depth) : m_Before(GetDisplayDepth()) { SetDisplayDepth(depth); }
    ~CDisplayDepthScope() { SetDisplayDepth(m_Before); }
    CDisplayDepthScope(const CDisplayDepthScope&) = delete;
    CDisplayDepthScope& operator=(const CDisplayDepthScope&) = delete;

private:
    uint32_t m_Before;
};
