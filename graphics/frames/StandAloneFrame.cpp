/*
 * Lets a frame's properties decide how its image is converted and encoded on loading and which
 * blit type draws it. DeclareProperties ties the bits of m_Options, a quality and a blit type
 * index to property names. Load turns the bits into edits of a private filter list and hands that
 * list to CFrame::Load, so an option counts only if it is set before Load runs. The "Load Black
 * Biased" bit and m_BlitType overlap, and the two setters and EndLoad bring one into line with the
 * other.
 */
#include "graphics/frames/StandAloneFrame.h"

#include "blit/BlitTypeRegistry.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/FrameMaster.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/images/RunLengthEncoder.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

namespace {

// Both names are looked up in the blit type registry by text, so their spelling has to match the
// registry's.
constexpr const char* kBlendBlackBias = "Blend Black Bias";
constexpr const char* kTransparentMask = "Transparent Mask";

int32_t BlitTypeIndex(const char* name) { return CBlitTypeRegistry::GetInstance().Find(name); }

} // namespace

CStandAloneFrame::CStandAloneFrame() { InitDeclaredProperties(); }

CStandAloneFrame::~CStandAloneFrame() { ReleaseDeclaredProperties(); }

void CStandAloneFrame::DeclareProperties(CPropertyDeclarer<CStandAloneFrame>& d)
{
    // The bits declared true by default are 2, 4 and 8, which makes 14 in m_Options.
    d.FlagBit("Run Length Encode", &CStandAloneFrame::m_Options, true,  kOptionRunLengthEncode,
              "This controls if the image is held in memory in a compressed format.  Images with tanslucency must be "
              "RLE to see the tanslucency.           Images that are designed to wrap (like window background "
              "textures) or that draw directly to the screen (like a load spinner) cannont be RLE encoded.").Listed();
    d.FlagBit("RLE All Copy",      &CStandAloneFrame::m_Options, false, kOptionRleAllCopy,
              "This forces a frame that is RLEed to have no Fills in it.  Fills are   when the same pixel is repeated "
              "many times.  Things like JWindow Skin Alpha channels should set this so that they get the correct "
              "texture.   ").Listed();
    d.FlagBit("Crop Color 0",      &CStandAloneFrame::m_Options, true,  kOptionCropColor0).Listed();
    d.FlagBit("Do Dither",         &CStandAloneFrame::m_Options, true,  kOptionDoDither).Listed();
    d.FlagBit("Loss Less",         &CStandAloneFrame::m_Options, false, kOptionLossLess, kLossLessHelpText).Listed();
    d.Int    ("Quality",           &CStandAloneFrame::m_Quality, 65,    {0, 100}, kQualityHelpText).Listed();
    d.FlagBit("Center Hot Spot",   &CStandAloneFrame::m_Options, false, kOptionCenterHotSpot).Listed();
    d.FlagBit("Load Black Biased", &CStandAloneFrame::m_Options, false, kOptionLoadBlackBiased)
        .Setter(&CStandAloneFrame::SetLoadBlackBiased).Listed();
    // The default is given by name, while the field holds an index into the registry.
    d.Choice ("Blit Type",         &CStandAloneFrame::m_BlitType, "Normal", &CBlitTypeRegistry::GetInstance())
        .Setter(&CStandAloneFrame::SetBlitTypeIndex).Listed();
}

void CStandAloneFrame::SetLoadBlackBiased(bool on)
{
    // Without this return, turning the option off when it is already off would replace a type such
    // as "Normal" with "Transparent Mask", and the toggle below would set the bit instead of
    // clearing it.
    if (on == HasOption(kOptionLoadBlackBiased))
        return;
    m_Options ^= kOptionLoadBlackBiased;
    m_BlitType = BlitTypeIndex(on ? kBlendBlackBias : kTransparentMask);
}

void CStandAloneFrame::SetBlitTypeIndex(int32_t index)
{
    if (index == m_BlitType)
        return;
    m_BlitType = index;
    // The sign test keeps a negative index from setting the option, even if the name lookup gave
    // the same negative number.
    if (index >= 0 && index == BlitTypeIndex(kBlendBlackBias))
        m_Options |= kOptionLoadBlackBiased;
    else
        m_Options &= ~kOptionLoadBlackBiased;
}

void CStandAloneFrame::EndLoad(CReferenceReceiver* receiver)
{
    CFrame::EndLoad(receiver);
    // Writes the field directly because SetLoadBlackBiased would return at once here: the bit is
    // already set. It follows the base class call, so it has the last word over a blit type set
    // earlier.
    if (HasOption(kOptionLoadBlackBiased))
        m_BlitType = BlitTypeIndex(kBlendBlackBias);
}

CBlitType* CStandAloneFrame::GetBlitType() const { return CBlitTypeRegistry::GetInstance().GetBlitType(m_BlitType); }

bool CStandAloneFrame::Load(const char* folder, const char* name, CLoadFilter* filters, bool useCacheRoot,
                            uint32_t openFlags)
{
    // The edits go to a local copy, so neither the caller's filters nor the shared default list
    // carry one frame's options into the next load.
    CLoadFilter list;
    (filters ? *filters : GetDefaultFrameLoadFilters()).CopyListTo(list);
    list.RemoveById(kFilterRunLengthEncode);
    list.RemoveById(kFilterConvertBitDepth);
    // Blending with black takes the place of dividing the alpha out again; the two are not left in
    // the list together by this branch.
    if (HasOption(kOptionLoadBlackBiased)) {
        list.RemoveById(kFilterUnpremultiplyAlpha);
        list.AddById(kFilterBlendWithBlack);
    }
    list.AddById(HasOption(kOptionDoDither) ? kFilterConvertBitDepthDithered : kFilterConvertBitDepth);
    const bool encode = HasOption(kOptionRunLengthEncode);
    // The encoder was removed above whatever the caller asked for, so this option alone decides
    // whether it runs. It is added after the depth conversion.
    if (encode)
        list.AddById(kFilterRunLengthEncode);
    if (HasOption(kOptionCenterHotSpot))
        list.AddById(kFilterCenterHotSpot);
    else
        list.RemoveById(kFilterCenterHotSpot);
    // Lives until CFrame::Load has returned, so the threshold covers the whole load. Without
    // encoding, or without "RLE All Copy", it is given the threshold already in force.
    const CRleFillThresholdScope threshold(encode && HasOption(kOptionRleAllCopy) ? kRleNoFillsThreshold
                                                                                  : GetRleFillThreshold());
    return CFrame::Load(folder, name, &list, useCacheRoot, openFlags);
}

CLoadFilter& GetDefaultFrameLoadFilters()
{
    static CLoadFilter s_List;
    // Refilled at each call because the display depth picks the conversion filter. Callers share
    // the one list, so a reference kept from an earlier call sees the new contents.
    FillLoadFilterList(s_List, {kFilterAlphaThreshold, kFilterTrimToOpaqueBounds, kFilterUnpremultiplyAlpha,
                                GetDisplayDepth() == 8 ? kFilterConvertBitDepth : kFilterConvertBitDepthDithered,
                                kFilterRunLengthEncode});
    return s_List;
}

CClassDescriptor* CStandAloneFrame::GetStaticDescriptor()
{
    return DescribeClass<CStandAloneFrame, CFrame>("CStandAloneFrame", 7.0f);
}

static CClassRegistrar s_Registrar(CStandAloneFrame::GetStaticDescriptor());
