/*
 * Keeps found files in the order they were added and finds them by name through a linear-probing
 * hash index. Adding an item appends it to the array and then enters its number in the index,
 * which doubles before it is more than half full. Lookups use the index while it covers the items
 * and scan the array otherwise.
 */
#include "runtime/files/FileList.h"

#include "runtime/files/FileSystem.h"
#include "runtime/files/ScanSink.h"
#include "runtime/strings/TextHelpers.h"

#include <cstdlib>

namespace {

// Hashes the lower-case form of each byte, so names that differ only in case start at the same
// slot.
uint32_t HashName(const char* name)
{
    uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p)
        h = (h ^ FoldLower(uint8_t(*p))) * 16777619u;
    return h;
}

const char* FileNamePart(const char* name)
{
    const char* part = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            part = p + 1;
    return part;
}

} // namespace

CFileList::~CFileList()
{
    RemoveAll();
    std::free(m_pIndex);
}

int32_t CFileList::Fill(const CFileSearchSpec& spec, uint32_t flags)
{
    RemoveAll();
    CFileListScanSink sink(*this);
    return CFileSystem::ListFiles(sink, spec, flags);
}

void CFileList::RemoveAll()
{
    for (uint32_t i = m_Items.GetCount(); i-- > 0;)
        delete m_Items[i];
    m_Items.FreeStorage();
    // The index keeps its memory for refilling, but old numbers left in it would refer to deleted
    // items.
    for (uint32_t i = 0; i < m_IndexSlots; ++i)
        m_pIndex[i] = -1;
}

// Slots must be a power of two, since the mask slots - 1 replaces a modulo: 64, then doublings.
void CFileList::Rehash(uint32_t slots)
{
    auto* index = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * slots));
    if (!index)
        return; // lookups fall back to a scan
    for (uint32_t i = 0; i < slots; ++i)
        index[i] = -1;
    std::free(m_pIndex);
    m_pIndex = index;
    m_IndexSlots = slots;
    // Entering items in list order keeps the first of several equal names first on its probe path.
    for (uint32_t item = 0; item < m_Items.GetCount(); ++item) {
        uint32_t slot = HashName(m_Items[item]->m_Name.GetText()) & (slots - 1);
        while (m_pIndex[slot] >= 0)
            slot = (slot + 1) & (slots - 1);
        m_pIndex[slot] = int32_t(item);
    }
}

int32_t CFileList::AddItem(const char* name, uint32_t size, uint64_t time)
{
    CFileListItem* item = new CFileListItem;
    if (!item)
        return -1;
    item->m_Name = name ? name : "";
    item->m_Size = size;
    item->m_Time = time;
    const uint32_t index = m_Items.GetCount();
    if (m_Items.Add(item) != index) {
        delete item;
        return -1;
    }
    // With 64 slots, the 33rd item gives 66 > 64 and the index grows to 128; Rehash also enters
    // the new item, already in the array.
    if ((index + 1) * 2 > m_IndexSlots) {
        Rehash(m_IndexSlots ? m_IndexSlots * 2 : 64);
    } else {
        uint32_t slot = HashName(item->m_Name.GetText()) & (m_IndexSlots - 1);
        while (m_pIndex[slot] >= 0)
            slot = (slot + 1) & (m_IndexSlots - 1);
        m_pIndex[slot] = int32_t(index);
    }
    return int32_t(index);
}

int32_t CFileList::FindExact(const char* name) const
{
    if (!name)
        return -1;
    if (m_pIndex && m_IndexSlots >= m_Items.GetCount() * 2) {
        // At least half the slots are free, so probing for an unknown name ends at a -1.
        for (uint32_t slot = HashName(name) & (m_IndexSlots - 1); m_pIndex[slot] >= 0; slot = (slot + 1) & (m_IndexSlots - 1))
            if (CompareTextNoCase(m_Items[uint32_t(m_pIndex[slot])]->m_Name.GetText(), name) == 0)
                return m_pIndex[slot];
        return -1;
    }
    for (uint32_t i = 0; i < m_Items.GetCount(); ++i)
        if (CompareTextNoCase(m_Items[i]->m_Name.GetText(), name) == 0)
            return int32_t(i);
    return -1;
}

bool CFileList::ContainsName(const char* name) const { return FindExact(name) >= 0; }

int32_t CFileList::Find(const char* name, int32_t hint) const
{
    if (!name)
        return -1;
    if (hint >= 0 && uint32_t(hint) < m_Items.GetCount() && CompareTextNoCase(m_Items[uint32_t(hint)]->m_Name.GetText(), name) == 0)
        return hint;
    const int32_t exact = FindExact(name);
    if (exact >= 0)
        return exact;
    // Last resort: "maps/a.txt" also finds "old/A.TXT", as both end in the same file name.
    const char* part = FileNamePart(name);
    for (uint32_t i = 0; i < m_Items.GetCount(); ++i)
        if (CompareTextNoCase(FileNamePart(m_Items[i]->m_Name.GetText()), part) == 0)
            return int32_t(i);
    return -1;
}
