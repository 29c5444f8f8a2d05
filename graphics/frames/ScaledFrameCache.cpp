/*
 * Keeps resampled copies of frames, found by source and size, and frees the least recently used
 * ones once their bytes pass a bound. An entry sits in two lists: its source's chain, which
 * look-ups walk, and the recency list, which MakeRoom walks from the oldest end. CScaledFrameRef
 * counts holds, and a held entry is not freed to make room. When a source goes, its entries leave
 * both lists, and those still held live on until their last hold is released.
 */
#include "graphics/frames/ScaledFrameCache.h"

#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrame.h"
#include "runtime/strings/SmallBlockPool.h"

#include <algorithm>

// One copy: in the cache's recency list and its source's chain while the source lives;
// a copy still held when its source goes is in neither and goes with its last hold.
struct CScaledFrameEntry : CEngineAllocated
{
    CFrame* m_pFrame = nullptr;
    // Null once the source is gone, which tells Release to delete the entry with its last hold.
    CScaledFrameHolder* m_pHolder = nullptr;
    CScaledFrameEntry* m_pNextOfSource = nullptr;
    CScaledFrameEntry* m_pOlder = nullptr;
    CScaledFrameEntry* m_pNewer = nullptr;
    size_t m_Bytes = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_Holds = 0;
    // Needed because a lone listed entry has null neighbours, just like an unlisted one.
    bool m_Listed = false;
};

namespace {

void DeleteEntry(CScaledFrameEntry* entry)
{
    delete entry->m_pFrame;
    delete entry;
}

} // namespace

// CScaledFrameRef

CScaledFrameRef::CScaledFrameRef(CScaledFrameEntry* entry) : m_pEntry(entry)
{
    if (m_pEntry)
        ++m_pEntry->m_Holds;
}

CScaledFrameRef::CScaledFrameRef(const CScaledFrameRef& other) : CScaledFrameRef(other.m_pEntry) {}

CScaledFrameRef::CScaledFrameRef(CScaledFrameRef&& other) noexcept : m_pEntry(other.m_pEntry)
{
    other.m_pEntry = nullptr;
}

CScaledFrameRef& CScaledFrameRef::operator=(const CScaledFrameRef& other)
{
    if (other.m_pEntry != m_pEntry) {
        // The new entry is held before the old one is let go, since Reset can make the cache free
        // unheld copies. That hold then passes to this object, and clearing held keeps its
        // destructor from releasing it.
        CScaledFrameRef held(other);
        Reset();
        m_pEntry = held.m_pEntry;
        held.m_pEntry = nullptr;
    }
    return *this;
}

CScaledFrameRef& CScaledFrameRef::operator=(CScaledFrameRef&& other) noexcept
{
    // On a self-move, Reset would drop the very entry about to be taken.
    if (&other != this) {
        Reset();
        m_pEntry = other.m_pEntry;
        other.m_pEntry = nullptr;
    }
    return *this;
}

CScaledFrameRef::~CScaledFrameRef() { Reset(); }

CFrame* CScaledFrameRef::Get() const { return m_pEntry ? m_pEntry->m_pFrame : nullptr; }

void CScaledFrameRef::Reset()
{
    // The member is cleared before the release, so a second Reset does nothing.
    CScaledFrameEntry* entry = m_pEntry;
    m_pEntry = nullptr;
    if (entry)
        CScaledFrameCache::GetInstance().Release(entry);
}

// CScaledFrameCache

CScaledFrameCache& CScaledFrameCache::GetInstance()
{
    // Never destroyed: the frames and windows that hold copies may go at the end of the
    // process in any order.
    static CScaledFrameCache* s_pCache = new CScaledFrameCache;
    return *s_pCache;
}

CScaledFrameEntry* CScaledFrameCache::Lookup(CFrameInterface* source, int32_t width, int32_t height)
{
    CScaledFrameHolder* holder = CScaledFrameHolder::Of(source, true);
    if (!holder)
        return nullptr;
    for (CScaledFrameEntry* entry = holder->m_pEntries; entry; entry = entry->m_pNextOfSource)
        if (entry->m_Width == width && entry->m_Height == height) {
            MakeRecent(entry);
            return entry;
        }
    auto* entry = new CScaledFrameEntry;
    if (!entry)
        return nullptr;
    // A size that cannot be made keeps its empty entry, so it is not tried every time.
    entry->m_pFrame = MakeScaledFrameCopy(source, width, height);
    ++m_CopiesMade;
    // A failed copy weighs 0 bytes but still counts as an entry.
    entry->m_Bytes = entry->m_pFrame ? size_t(entry->m_pFrame->GetMemorySize()) : 0;
    entry->m_Width = width;
    entry->m_Height = height;
    entry->m_pHolder = holder;
    entry->m_pNextOfSource = holder->m_pEntries;
    holder->m_pEntries = entry;
    m_Bytes += entry->m_Bytes;
    ++m_Count;
    MakeRecent(entry);
    // The new entry has no hold yet, so it is passed as the one to keep; it stays even if it
    // exceeds the bound alone.
    MakeRoom(entry);
    return entry;
}

CScaledFrameRef CScaledFrameCache::Acquire(CFrameInterface* source, int32_t width, int32_t height)
{
    return CScaledFrameRef(Lookup(source, width, height));
}

CFrame* CScaledFrameCache::Find(CFrameInterface* source, int32_t width, int32_t height)
{
    const CScaledFrameEntry* entry = Lookup(source, width, height);
    return entry ? entry->m_pFrame : nullptr;
}

void CScaledFrameCache::SetScreenSize(int32_t width, int32_t height)
{
    // Negative sizes count as 0. At 16 bits, 1024 by 768 gives 1,572,864 bytes. The depth is read
    // only here, so the figure stays until the next call.
    m_ScreenBytes = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * (GetDisplayDepth() / 8);
    MakeRoom(nullptr);
}

void CScaledFrameCache::SetByteBound(size_t bytes)
{
    m_SetBound = bytes;
    MakeRoom(nullptr);
}

size_t CScaledFrameCache::GetByteBound() const
{
    // A set bound of 0 means none is set, and the bound then follows the screen size with a fixed
    // minimum.
    return m_SetBound ? m_SetBound : std::max(kMinimumBound, kScreensKept * m_ScreenBytes);
}

void CScaledFrameCache::FreeUnheld()
{
    for (CScaledFrameEntry* entry = m_pOldest; entry;) {
        // Read first, because Free deletes the entry.
        CScaledFrameEntry* newer = entry->m_pNewer;
        if (entry->m_Holds == 0)
            Free(entry);
        entry = newer;
    }
}

void CScaledFrameCache::ForgetSource(CScaledFrameEntry* first)
{
    for (CScaledFrameEntry* entry = first; entry;) {
        // Read before Forget, which clears the link. The holder's own m_pEntries is left for the
        // holder to reset.
        CScaledFrameEntry* next = entry->m_pNextOfSource;
        Forget(entry);
        if (entry->m_Holds == 0)
            DeleteEntry(entry);
        entry = next;
    }
}

void CScaledFrameCache::Release(CScaledFrameEntry* entry)
{
    if (--entry->m_Holds != 0)
        return;
    // Holds can keep the total above the bound, so the end of one is a chance to trim. The entry
    // just released may itself be freed, so callers must not use it afterwards.
    if (!entry->m_pHolder)
        DeleteEntry(entry);
    else if (m_Bytes > GetByteBound())
        MakeRoom(nullptr);
}

void CScaledFrameCache::MakeRecent(CScaledFrameEntry* entry)
{
    if (entry == m_pNewest)
        return;
    Unlink(entry);
    // Unlink has cleared both links, so only the older side needs setting. In an empty list the
    // entry becomes the oldest as well.
    entry->m_pOlder = m_pNewest;
    (m_pNewest ? m_pNewest->m_pNewer : m_pOldest) = entry;
    m_pNewest = entry;
    entry->m_Listed = true;
}

// A missing neighbour means the entry is at an end of the list, so the matching end pointer moves
// instead.
void CScaledFrameCache::Unlink(CScaledFrameEntry* entry)
{
    if (!entry->m_Listed)
        return;
    (entry->m_pOlder ? entry->m_pOlder->m_pNewer : m_pOldest) = entry->m_pNewer;
    (entry->m_pNewer ? entry->m_pNewer->m_pOlder : m_pNewest) = entry->m_pOlder;
    entry->m_pOlder = entry->m_pNewer = nullptr;
    entry->m_Listed = false;
}

void CScaledFrameCache::Forget(CScaledFrameEntry* entry)
{
    Unlink(entry);
    // The bytes leave the total even if the copy is still held, so copies that outlive their
    // source do not count toward the bound.
    m_Bytes -= entry->m_Bytes;
    --m_Count;
    entry->m_pHolder = nullptr;
    entry->m_pNextOfSource = nullptr;
}

void CScaledFrameCache::MakeRoom(const CScaledFrameEntry* keep)
{
    const size_t bound = GetByteBound();
    // Held entries are passed over, so the total may stay above the bound. With a bound of 100 and
    // entries of 40 (held), 50 and 30 from the oldest, the 50 is freed and the walk stops at 70.
    for (CScaledFrameEntry* entry = m_pOldest; entry && m_Bytes > bound;) {
        CScaledFrameEntry* newer = entry->m_pNewer;
        if (entry != keep && entry->m_Holds == 0)
            Free(entry);
        entry = newer;
    }
}

void CScaledFrameCache::Free(CScaledFrameEntry* entry)
{
    if (CScaledFrameHolder* holder = entry->m_pHolder) {
        // Walking the address of each link lets the first entry and later ones be cut out alike.
        // It must happen before Forget, which clears m_pHolder and m_pNextOfSource.
        CScaledFrameEntry** link = &holder->m_pEntries;
        while (*link && *link != entry)
            link = &(*link)->m_pNextOfSource;
        if (*link)
            *link = entry->m_pNextOfSource;
    }
    Forget(entry);
    DeleteEntry(entry);
}
