#pragma once

// graphics/images/: load filters and their lists (here, LoadFilters.h), run-length
// encoding and its row format (RunLengthEncoder.h, RunLengthFormat.h), depth conversion,
// dithering, quantizing and palette look-ups (DepthConversion.h,
// ErrorDiffusionDitherer.h, ColorQuantizer.h, PaletteLookup.h), the raw pixel helpers of
// the loaders (RawPixels.h), JPEG over libjpeg (JpegCodec.h) and TGA (TgaImage.h).

#include "runtime/strings/SmallBlockPool.h"

#include <cstdint>
#include <initializer_list>

class CFrame;
struct CIntRect;

// The codes AddById takes. Codes 9 and 12 make filters with the ids 8 and 11, so a
// list holds at most one encoding and one conversion filter.
enum ELoadFilterCode : int32_t
{
    kFilterCenterHotSpot = 2,
    kFilterAlphaThreshold = 3,
    kFilterBlendWithBlack = 4,
    kFilterDarkToTransparent = 5,
    kFilterTrimToOpaqueBounds = 6,
    kFilterUnpremultiplyAlpha = 7,
    kFilterRunLengthEncode = 8,
    kFilterRunLengthEncodeAlphaLayer = 9,
    kFilterBuildPalette = 10,
    kFilterConvertBitDepth = 11,
    kFilterConvertBitDepthDithered = 12,
};

// One step of post-processing applied to a frame after its pixels were decoded.
// Filters live in lists: a head (id 0, usually a member or a local object of its
// owner) followed by a chain of filters in ascending id order, each id at most once.
// Every filter owns the rest of the chain after it.
class CLoadFilter : public CEngineAllocated
{
public:
    explicit CLoadFilter(int32_t id = 0);
    virtual ~CLoadFilter();
    CLoadFilter(const CLoadFilter&) = delete;
    CLoadFilter& operator=(const CLoadFilter&) = delete;

    // A new filter of the same class and settings; the head's clone is a new empty
    // head. Null without memory.
    virtual CLoadFilter* Clone() const;
    // The filter's effect on the frame; the context is the frame's rectangle as it was
    // before the list ran. The head does nothing and answers true.
    virtual bool Apply(CFrame& frame, const CIntRect& context);

    // Destroys the chain after this filter.
    void Clear();
    // Makes the filter of the code and inserts it. False when the list is locked, a
    // filter whose id equals the code is there already, the code is unknown, memory
    // runs out or the insertion is refused.
    bool AddById(int32_t code);
    // Links the filter in before the first one with a larger id and takes it over;
    // false (the caller keeps it) when the list is locked or holds that id.
    bool AddFilter(CLoadFilter* filter);
    // Unlinks and destroys the first filter with the id; false when locked or absent.
    bool RemoveById(int32_t id);
    // Searched in the chain after this filter.
    bool HasId(int32_t id) const { return FindById(id) != nullptr; }
    CLoadFilter* FindById(int32_t id) const;
    // The depth of the first conversion filter after this one; else this filter's own
    // target depth when it is above 0; else the display depth.
    int32_t GetTargetDepth() const;
    // Adds a clone of every filter after this one to the other list; a clone the other
    // list refuses is discarded.
    void CopyListTo(CLoadFilter& other) const;
    // Applies this filter and every one after it in order, each with the frame's
    // rectangle taken before the first ran; the AND of all results (a false does not
    // stop the later filters).
    bool ApplyAll(CFrame& frame);

    int32_t GetId() const { return m_Id; }
    CLoadFilter* GetNext() const { return m_pNext; }
    void SetTargetDepth(int32_t depth) { m_TargetDepth = depth; }
    void SetLocked(bool locked) { m_Locked = locked ? 1 : 0; }
    bool IsLocked() const { return m_Locked != 0; }

private:
    CLoadFilter* m_pNext = nullptr;
    int32_t m_Id;
    int32_t m_TargetDepth = -1;
    uint8_t m_Locked = 0;
};

// Clears the list, then adds the codes in turn (a refused code is skipped).
void FillLoadFilterList(CLoadFilter& list, std::initializer_list<int32_t> codes);

// What a cache of that depth holds of a decoded raw 32-bit frame: the frame run-length
// encoded when asked (five planes at 8 bits, else an opaque plane with an alpha
// layer), then converted to the depth, dithered or not. The AND of the steps' results.
bool ApplyCacheSteps(CFrame& frame, int32_t depth, bool dither, bool encode);

// The default list of sequences, rebuilt at every call: 3, 6, 7, 11, 8.
CLoadFilter& GetDefaultSequenceLoadFilters();
