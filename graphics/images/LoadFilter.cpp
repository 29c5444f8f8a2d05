/*
 * Keeps the steps that clean up, encode and convert a decoded frame as a linked chain behind a
 * head, sorted by id, and runs them in that order. AddById turns a code into a filter and
 * AddFilter links it in, so the order of adding does not decide the order of running. It can still
 * decide how a filter is set up: the encoder's mode is taken from GetTargetDepth while the filter
 * is being made, so a conversion filter counts only if it is already in the list.
 */
#include "graphics/images/LoadFilter.h"

#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/images/DepthConversion.h"
#include "graphics/images/LoadFilters.h"
#include "graphics/images/RunLengthEncoder.h"

CLoadFilter::CLoadFilter(int32_t id) : m_Id(id) {}

CLoadFilter::~CLoadFilter() { Clear(); }

void CLoadFilter::Clear()
{
    // Unlinked one by one, so a long chain never recurses.
    while (CLoadFilter* next = m_pNext) {
        m_pNext = next->m_pNext;
        next->m_pNext = nullptr;
        delete next;
    }
}

CLoadFilter* CLoadFilter::Clone() const { return new CLoadFilter(m_Id); }

bool CLoadFilter::Apply(CFrame&, const CIntRect&) { return true; }

bool CLoadFilter::AddById(int32_t code)
{
    // Filters made here never carry the ids 9 or 12, so a repeated 9 or 12 passes this test;
    // AddFilter then refuses it by its real id, and the new filter is deleted below.
    if (m_Locked || HasId(code))
        return false;
    CLoadFilter* filter = nullptr;
    switch (code) {
    case kFilterCenterHotSpot:
        filter = new CCenterHotSpotFilter();
        break;
    case kFilterAlphaThreshold:
        filter = new CAlphaThresholdFilter(5.0f / 255.0f);
        break;
    case kFilterBlendWithBlack:
        filter = new CBlendWithBlackFilter();
        // The colours are divided by the alpha the filter makes, except at 8 bits.
        if (GetTargetDepth() != 8)
            AddById(kFilterUnpremultiplyAlpha);
        break;
    case kFilterDarkToTransparent:
        filter = new CDarkToTransparentFilter(15);
        break;
    case kFilterTrimToOpaqueBounds:
        filter = new CTrimToOpaqueBoundsFilter();
        break;
    case kFilterUnpremultiplyAlpha:
        filter = new CUnpremultiplyAlphaFilter();
        break;
    case kFilterRunLengthEncode:
        // The mode is fixed at this moment; a conversion filter added later does not change it.
        filter = new CRunLengthEncodeFilter(GetTargetDepth() == 8 ? CRunLengthEncodeFilter::kModeFivePlanes
                                                                  : CRunLengthEncodeFilter::kModeAlphaLayer);
        break;
    case kFilterRunLengthEncodeAlphaLayer:
        filter = new CRunLengthEncodeFilter(CRunLengthEncodeFilter::kModeAlphaLayer);
        break;
    case kFilterBuildPalette:
        filter = new CBuildPaletteFilter();
        break;
    case kFilterConvertBitDepth:
    case kFilterConvertBitDepthDithered:
        filter = new CConvertBitDepthFilter(code == kFilterConvertBitDepthDithered, int32_t(GetDisplayDepth()));
        break;
    default:
        return false;
    }
    if (!filter)
        return false;
    if (!AddFilter(filter)) {
        delete filter;
        return false;
    }
    return true;
}

bool CLoadFilter::AddFilter(CLoadFilter* filter)
{
    if (!filter || m_Locked || HasId(filter->m_Id))
        return false;
    // Stops at the last filter that must stay in front: with 3, 7 and 11 in the list, an 8 goes
    // between 7 and 11.
    CLoadFilter* before = this;
    while (before->m_pNext && before->m_pNext->m_Id <= filter->m_Id)
        before = before->m_pNext;
    // The filter may bring a chain of its own, which the next line would otherwise overwrite and
    // leak.
    filter->Clear();
    filter->m_pNext = before->m_pNext;
    before->m_pNext = filter;
    return true;
}

bool CLoadFilter::RemoveById(int32_t id)
{
    if (m_Locked)
        return false;
    for (CLoadFilter* before = this; before->m_pNext; before = before->m_pNext) {
        CLoadFilter* filter = before->m_pNext;
        if (filter->m_Id != id)
            continue;
        before->m_pNext = filter->m_pNext;
        // Cut off first, because the destructor clears everything behind the filter and would take
        // the rest of the list with it.
        filter->m_pNext = nullptr;
        delete filter;
        return true;
    }
    return false;
}

CLoadFilter* CLoadFilter::FindById(int32_t id) const
{
    for (CLoadFilter* filter = m_pNext; filter; filter = filter->m_pNext)
        if (filter->m_Id == id)
            return filter;
    return nullptr;
}

int32_t CLoadFilter::GetTargetDepth() const
{
    for (const CLoadFilter* filter = m_pNext; filter; filter = filter->m_pNext)
        if (const auto* conversion = dynamic_cast<const CConvertBitDepthFilter*>(filter))
            return conversion->GetDepth();
    // Only this object's own value counts: a depth set on the head is not seen by a filter in the
    // chain that asks for itself.
    return m_TargetDepth > 0 ? m_TargetDepth : int32_t(GetDisplayDepth());
}

void CLoadFilter::CopyListTo(CLoadFilter& other) const
{
    for (const CLoadFilter* filter = m_pNext; filter; filter = filter->m_pNext) {
        CLoadFilter* clone = filter->Clone();
        if (clone && !other.AddFilter(clone))
            delete clone;
    }
}

bool CLoadFilter::ApplyAll(CFrame& frame)
{
    const CIntRect context{0, 0, frame.GetWidth(), frame.GetHeight()};
    bool ok = true;
    // Apply stands before ok, so that a step runs even after an earlier one has failed.
    for (CLoadFilter* filter = this; filter; filter = filter->m_pNext)
        ok = filter->Apply(frame, context) && ok;
    return ok;
}

void FillLoadFilterList(CLoadFilter& list, std::initializer_list<int32_t> codes)
{
    list.Clear();
    for (int32_t code : codes)
        list.AddById(code);
}

bool ApplyCacheSteps(CFrame& frame, int32_t depth, bool dither, bool encode)
{
    CLoadFilter steps;
    // Added first but run last, since 11 sorts behind the encoder's 8; the encoder finds the depth
    // and the dithering by searching the chain after itself.
    steps.AddFilter(new CConvertBitDepthFilter(dither, depth));
    if (encode)
        steps.AddFilter(new CRunLengthEncodeFilter(depth == 8 ? CRunLengthEncodeFilter::kModeFivePlanes
                                                              : CRunLengthEncodeFilter::kModeAlphaLayer));
    return steps.ApplyAll(frame);
}

CLoadFilter& GetDefaultSequenceLoadFilters()
{
    // One list shared by all callers: each call destroys the filters of the call before, so
    // pointers to them must not be kept.
    static CLoadFilter s_List;
    FillLoadFilterList(s_List, {kFilterAlphaThreshold, kFilterTrimToOpaqueBounds, kFilterUnpremultiplyAlpha,
                                kFilterConvertBitDepth, kFilterRunLengthEncode});
    return s_List;
}
