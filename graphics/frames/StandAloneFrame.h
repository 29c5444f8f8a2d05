#pragma once

#include "graphics/frames/Frame.h"

#include <cstdint>

class CBlitType;
class CLoadFilter;
class CReferenceReceiver;

// The frame class of the frame library: a frame whose property file (the image's name
// with ".txt") chooses, through its flag properties, how the image is converted and
// encoded when it loads, and which blit type draws it.
class CStandAloneFrame : public CFrame
{
    ZM_DECLARE_CLASS(CStandAloneFrame);

public:
    // Bits of m_Options, one per flag property.
    static constexpr uint32_t kOptionLossLess = 1;
    static constexpr uint32_t kOptionRunLengthEncode = 2;
    static constexpr uint32_t kOptionCropColor0 = 4;
    static constexpr uint32_t kOptionDoDither = 8;
    static constexpr uint32_t kOptionRleAllCopy = 16;
    static constexpr uint32_t kOptionCenterHotSpot = 32;
    static constexpr uint32_t kOptionLoadBlackBiased = 64;

    CStandAloneFrame();
    ~CStandAloneFrame() override;

    // Loads through a copy of the filters (the default frame filters without any)
    // edited by the options: conversion dithered or not, encoding or none, blend with
    // black for "Load Black Biased", a centred hot spot; with "RLE All Copy" the
    // encoder makes no fill packets during the load.
    bool Load(const char* folder, const char* name, CLoadFilter* filters, bool useCacheRoot,
              uint32_t openFlags) override;
    // "Load Black Biased" read from a file selects "Blend Black Bias".
    void EndLoad(CReferenceReceiver* receiver) override;

    // The registry's blit type at m_BlitType (null outside the registry).
    CBlitType* GetBlitType() const;
    bool HasOption(uint32_t option) const { return (m_Options & option) != 0; }

    // Setters of the properties. Turning "Load Black Biased" on or off selects "Blend
    // Black Bias" or "Transparent Mask"; choosing a blit type sets "Load Black Biased"
    // exactly when it is "Blend Black Bias".
    void SetLoadBlackBiased(bool on);
    void SetBlitTypeIndex(int32_t index);

    uint32_t m_Options = 0;
    int32_t m_Quality = 0;
    int32_t m_BlitType = 0;
};

// The process-wide default list of frame filters, rebuilt at every call: 3, 6, 7, then
// 11 when the display depth is 8 and 12 otherwise, then 8.
CLoadFilter& GetDefaultFrameLoadFilters();
