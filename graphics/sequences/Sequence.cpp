/*
 * Keeps an animation's frames in memory and turns property edits into updated frames. An edit
 * enters through a setter named in DeclareProperties: StoreAndReload stores the value and runs the
 * reload routine, which saves the property file and loads the frames again, while a render offset
 * only moves the existing frames. Code that changes m_ppFrames must keep m_FrameCount equal to its
 * length, because the cache code counts entries by that member, and must bring m_Bounds up to
 * date. Frames may borrow memory from m_pCacheBlock, so FreeFrames releases both together.
 */
#include "graphics/sequences/Sequence.h"

#include "blit/BlitTypeRegistry.h"
#include "blit/SequenceTime.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/FrameMaster.h"
#include "graphics/images/LoadFilter.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/ObjectListBase.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "objects/properties/PropertyDeclarer.h"
#include "runtime/files/DataName.h"
#include "runtime/messages/Message.h"
#include "runtime/messages/MessageDispatcher.h"

#include <cstdlib>

namespace {

// One reload at a time in the whole process: a reload's own loading never starts
// another.
bool g_ReloadRunning = false;

// The property file of a sequence that an item of a library holds, when it lies inside
// that library's folder; a file named anywhere else is never written.
bool FindOwnPropertyFile(const CSequence& sequence, CStr& fileName)
{
    if (!FindFileNameForObject(&sequence, fileName))
        return false;
    // Having a file name is not enough: a sequence that no library holds is refused here, and
    // ReloadSequence then neither saves nor frees anything.
    CObjectListBase* library = CResourceLibraryRegistry::GetInstance().FindLibraryOfObject(&sequence);
    return library && IsDataNameInFolder(fileName.GetText(), library->GetFolderName());
}

// Saves the property file, then loads the frames again from the item folder that holds
// the file ("<folder>/-<name>/Properties.txt").
void ReloadSequence(CSequence& sequence)
{
    if (sequence.m_SuppressReload || g_ReloadRunning)
        return;
    g_ReloadRunning = true;
    CStr fileName;
    if (FindOwnPropertyFile(sequence, fileName)) {
        // Saving comes first, so the file already holds the edited value when the frames are
        // replaced.
        sequence.SaveToFile(fileName.GetText(), 0);
        CStr itemFolder, folder, itemFolderName;
        // For "Effects/-Fire/Properties.txt" the first split gives "Effects/-Fire", the second
        // "Effects" and "-Fire", and Mid(1) drops the dash, so Load gets "Effects" and "Fire".
        CStr::SplitPath(fileName, &itemFolder, nullptr);
        CStr::SplitPath(itemFolder, &folder, &itemFolderName);
        sequence.FreeFrames();
        sequence.Load(folder.GetText(), itemFolderName.Mid(1).GetText(), nullptr);
    }
    g_ReloadRunning = false;
}

} // namespace

CSequence::CSequence()
{
    InitDeclaredProperties();
    // Set after InitDeclaredProperties so that these values stand, whatever it stored in the
    // members.
    m_LoadFlags = kLoadCenterHotSpot;
    m_BlitTypeIndex = -1;
}

CSequence::~CSequence()
{
    FreeFrames();
    ReleaseDeclaredProperties();
}

void CSequence::DeclareProperties(CPropertyDeclarer<CSequence>& d)
{
    d.NamedInt  ("",                        &CSequence::m_FrameCount,      0);
    // The frame rate has no setter: it affects only which frame is shown when, so a change needs
    // no reload.
    d.Float     ("Image/Frames Per Second", &CSequence::m_FramesPerSecond, 15.0f).Listed();
    d.Choice    ("Render/Blit Type",        &CSequence::m_BlitTypeIndex,   "Transparent Mask", &CBlitTypeRegistry::GetInstance())
        .Setter(&CSequence::SetBlitTypeIndex).Listed();
    d.Int       ("Render/X Offset",         &CSequence::m_OffsetX,         0).Setter(&CSequence::SetOffsetX).Listed();
    d.Int       ("Render/Y Offset",         &CSequence::m_OffsetY,         0).Setter(&CSequence::SetOffsetY).Listed();
    // The six load options share m_LoadFlags, one bit each. Their declared defaults add up to 1 +
    // 2 + 4 + 16 = 23, whereas a newly constructed sequence has 1.
    d.FlagBit   ("Load/Center Hot Spot",    &CSequence::m_LoadFlags,       true,  kLoadCenterHotSpot)
        .Setter(&CSequence::SetLoadFlag<kLoadCenterHotSpot>).Listed();
    d.FlagBit   ("Load/Blended With Black", &CSequence::m_LoadFlags,       true,  kLoadBlendedWithBlack)
        .Setter(&CSequence::SetLoadFlag<kLoadBlendedWithBlack>).Listed();
    d.FlagBit   ("Load/Crop Clor 0",        &CSequence::m_LoadFlags,       true,  kLoadCropColor0)
        .Setter(&CSequence::SetLoadFlag<kLoadCropColor0>).Listed();
    d.FlagBit   ("Load/Use 8 Bit Alpha",    &CSequence::m_LoadFlags,       false, kLoadUse8BitAlpha)
        .Setter(&CSequence::SetLoadFlag<kLoadUse8BitAlpha>).Listed();
    d.FlagBit   ("Load/Do Dither",          &CSequence::m_LoadFlags,       true,  kLoadDoDither)
        .Setter(&CSequence::SetLoadFlag<kLoadDoDither>).Listed();
    d.FlagBit   ("Image/Loss Less",         &CSequence::m_LoadFlags,       false, kLoadLossLess, kLossLessHelpText)
        .Setter(&CSequence::SetLoadFlag<kLoadLossLess>).Listed();
    d.NamedInt  ("Image/Quality",           &CSequence::m_Quality,         65,    {0, 100}, kQualityHelpText)
        .Setter(&CSequence::SetQuality).Listed();
}

bool CSequence::ReadCustomProperties(const CStr& key, const CStr& value, CPropertyFile& file)
{
    if (key.CompareNoCase("Load Black Bias") != 0)
        return CObject::ReadCustomProperties(key, value, file);
    // Assigned directly instead of through SetBlitTypeIndex, so reading the key starts no reload.
    if (value.ToInt() != 0)
        m_BlitTypeIndex = CBlitTypeRegistry::GetInstance().Find("Blend Black Bias");
    return true;
}

void CSequence::ResetToDefaults()
{
    // The old value is put back rather than 0, so a caller that had already suppressed reloads
    // keeps them suppressed.
    const uint8_t suppressed = m_SuppressReload;
    m_SuppressReload = 1;
    CObject::ResetToDefaults();
    m_SuppressReload = suppressed;
    // The count is itself a declared property with default 0, but the frames were kept, so it is
    // taken from the array again.
    m_FrameCount = m_ppFrames.GetCount();
}

void CSequence::CopyPropertiesFrom(const CObject& source)
{
    CObject::CopyPropertiesFrom(source);
    // The copied count belongs to the source's frames; this sequence still has its own.
    m_FrameCount = m_ppFrames.GetCount();
}

uint32_t CSequence::GetObjectSize() const
{
    // Summed in 64 bits and capped at UINT32_MAX instead of wrapping. A class size of 100 with one
    // 1000-byte frame and one null entry gives 100 + 1004 + 4 = 1108.
    uint64_t size = GetClassDescriptor()->GetObjectSize();
    for (const CFrame* frame : m_ppFrames)
        size += 4 + (frame ? uint32_t(frame->GetMemorySize()) : 0);
    return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}

void CSequence::FreeFrames()
{
    // Frames go before the cache block, since borrowed ones point into it. Everything is reset
    // afterwards, so a second call does nothing; m_Bounds keeps its old value.
    for (CFrame* frame : m_ppFrames)
        delete frame;
    m_ppFrames.FreeStorage();
    m_FrameCount = 0;
    std::free(m_pCacheBlock);
    m_pCacheBlock = nullptr;
}

uint32_t CSequence::AddFrame(CFrame* frame, bool trim, bool centre)
{
    // Centring runs before trimming, so the centring filter sees the frame at its full size.
    if (frame && centre) {
        CLoadFilter list;
        list.AddById(kFilterCenterHotSpot);
        list.ApplyAll(*frame);
    }
    if (frame && trim) {
        CLoadFilter list;
        list.AddById(kFilterTrimToOpaqueBounds);
        list.ApplyAll(*frame);
    }
    AppendEntry(frame);
    RecomputeBounds();
    return m_FrameCount;
}

void CSequence::AppendEntry(CFrame* frame)
{
    const uint32_t count = m_ppFrames.GetCount();
    m_ppFrames.Add(frame);
    // An unchanged count is the sign that the array could not grow; the frame is then deleted here
    // because nothing else would own it.
    if (m_ppFrames.GetCount() == count)
        delete frame;
    m_FrameCount = m_ppFrames.GetCount();
}

CFrame* CSequence::GetFrame(int32_t index) const
{
    // The cast turns -1 into 4294967295, so one comparison rejects negative and too large indexes
    // alike.
    return uint32_t(index) < m_ppFrames.GetCount() ? m_ppFrames[uint32_t(index)] : nullptr;
}

CFrame* CSequence::GetRandomFrame() const
{
    // The choice follows time, not chance: the frame rate and the count decide the index.
    return GetFrame(int32_t(SequenceFrameAtTime(m_FramesPerSecond, GetFrameCount(), 0)));
}

CFrame* CSequence::GetFrameAtFraction(float fraction) const
{
    const uint32_t count = GetFrameCount();
    // The product of a float and a 32-bit count is exact in extended precision, so the
    // truncation sees the true value.
    const long double position = (long double)count * fraction;
    // With 4 frames, 0.5 gives index 2 and -0.1 gives -0.4, truncated to 0, while 1.0 gives 4 and
    // falls through to the last frame. NaN fails both comparisons and also ends there; with no
    // frames the index is -1 and the result null.
    if (position > -1.0L && position < (long double)count)
        return GetFrame(int32_t(position));
    return GetFrame(int32_t(count) - 1);
}

void CSequence::RecomputeBounds()
{
    // The rectangle starts inside out, so the first frame replaces all four sides; without frames
    // it stays that way. Bounds (-5, -5, 5, 5) and (0, -10, 20, 3) give (-5, -10, 20, 5).
    m_Bounds = CIntRect{99999, 999999, -999999, -999999};
    for (const CFrame* frame : m_ppFrames) {
        if (!frame)
            continue;
        CIntRect bounds;
        frame->GetBounds(bounds);
        if (bounds.left < m_Bounds.left)
            m_Bounds.left = bounds.left;
        if (bounds.top < m_Bounds.top)
            m_Bounds.top = bounds.top;
        if (bounds.right > m_Bounds.right)
            m_Bounds.right = bounds.right;
        if (bounds.bottom > m_Bounds.bottom)
            m_Bounds.bottom = bounds.bottom;
    }
}

void CSequence::OffsetFrames(int32_t dx, int32_t dy)
{
    for (CFrame* frame : m_ppFrames)
        if (frame)
            frame->MoveOrigin(-dx, -dy);
}

// Adds the whole offset on every call, so it may run only once on newly loaded frames.
void CSequence::ApplyRenderOffset()
{
    OffsetFrames(m_OffsetX, m_OffsetY);
    RecomputeBounds();
}

CSequence::ReloadRoutine CSequence::GetReloadRoutine() const { return &ReloadSequence; }

CBlitType* CSequence::GetBlitType() const
{
    return CBlitTypeRegistry::GetInstance().GetBlitType(m_BlitTypeIndex);
}

void CSequence::MoveRenderOffset(int32_t x, int32_t y)
{
    // Expects the frames to carry the current offset: it is taken back before the new one is
    // applied. Going from 3 to 10 moves them by -3 and then 10, 7 in all.
    OffsetFrames(-m_OffsetX, -m_OffsetY);
    m_OffsetX = x;
    m_OffsetY = y;
    OffsetFrames(m_OffsetX, m_OffsetY);
    RecomputeBounds();
    CChangedAntiAliasingMessage changed;
    CMessageDispatcher::GetInstance().Broadcast(changed);
}

void CSequence::SetOffsetX(int32_t x) { MoveRenderOffset(x, m_OffsetY); }

void CSequence::SetOffsetY(int32_t y) { MoveRenderOffset(m_OffsetX, y); }

// The member is stored before the routine runs because ReloadSequence saves the sequence's
// properties. An equal value returns early, so setting it again writes no file and loads nothing.
template <typename T>
void CSequence::StoreAndReload(T& member, T value)
{
    if (member == value)
        return;
    member = value;
    GetReloadRoutine()(*this);
}

void CSequence::SetBlitTypeIndex(int32_t index) { StoreAndReload(m_BlitTypeIndex, index); }

void CSequence::SetQuality(uint32_t quality) { StoreAndReload(m_Quality, quality); }

template <uint32_t Bit>
void CSequence::SetLoadFlag(bool on)
{
    // The whole new flag word is compared, so setting a bit that is already set does not reload.
    // From 17, switching bit 4 on gives 21 and switching bit 16 off gives 1.
    StoreAndReload(m_LoadFlags, on ? m_LoadFlags | Bit : m_LoadFlags & ~Bit);
}

CClassDescriptor* CSequence::GetStaticDescriptor() { return DescribeClass<CSequence, CObject>("CSequence", 119.0f); }

static CClassRegistrar s_Registrar(CSequence::GetStaticDescriptor());
