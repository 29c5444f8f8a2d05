#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/properties/ObjectPointerProperty.h"
#include "objects/properties/RecordArrayProperty.h"

#include <cstdint>

// The header of a ".Sequence" master (SequenceFiles.h), read and written as property
// text: where each frame lies in the master's strip picture and where its origin is,
// and the sequence's load flags, blit type and frame rate.

// The place of one frame in the strip: columns Left .. Right - 1 of rows Top .. Bottom
// - 1 (Top is 0 and Bottom the frame's height when written), and the frame's origin.
class CFrameInfo : public CObject
{
    ZM_DECLARE_CLASS(CFrameInfo);

public:
    CFrameInfo();
    ~CFrameInfo() override;

    int32_t m_Left = 0;
    int32_t m_Top = 0;
    int32_t m_Right = 0;
    int32_t m_Bottom = 0;
    int32_t m_UpperLeftXOffset = 0;
    int32_t m_UpperLeftYOffset = 0;
};

class CSequenceFrameInfoList : public CObject
{
    ZM_DECLARE_CLASS(CSequenceFrameInfoList);

public:
    CSequenceFrameInfoList();
    ~CSequenceFrameInfoList() override;

    // One item per frame entry; a null item stands for a missing frame.
    CRecordArray<CObjectPtr<CFrameInfo>> m_ChildList;
    // 1 when the frames are run-length encoded after they are decoded.
    uint8_t m_WasRle = 0;
    uint32_t m_Flags = 0;
    // The blit type's index in the registry, -1 written as 4294967295.
    uint32_t m_BlitType = 0;
    float m_FramesPerSecond = 0.0f;
};
