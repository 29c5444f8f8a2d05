#pragma once

#include "runtime/strings/GrowArray.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CFileSearchSpec;

// One found file: its name, size and last-write time.
struct CFileListItem : public CEngineAllocated
{
    CStr m_Name;
    uint32_t m_Size = 0;
    uint64_t m_Time = 0;
};

// The usual sink of folder scans: found files in the order found. Names compare
// ignoring case. The list owns its items.
class CFileList
{
public:
    CFileList() = default;
    ~CFileList();
    CFileList(const CFileList&) = delete;
    CFileList& operator=(const CFileList&) = delete;

    // Deletes every item, then lists the spec through CFileSystem::ListFiles (disk
    // first, then the archives newest first; each name once); returns the count.
    int32_t Fill(const CFileSearchSpec& spec, uint32_t flags);

    uint32_t GetCount() const { return m_Items.GetCount(); }
    int32_t AddItem(const char* name, uint32_t size, uint64_t time);
    void RemoveAll();
    // The item of that name: at the hint when it matches, else the first of that name,
    // else the first whose file-name part (after the last '/' or '\') matches; -1 when
    // none.
    int32_t Find(const char* name, int32_t hint = -1) const;
    // True when an item has exactly this name, ignoring case.
    bool ContainsName(const char* name) const;

    CStr GetName(uint32_t index) const { return m_Items[index]->m_Name; }
    const char* GetNameText(uint32_t index) const { return m_Items[index]->m_Name.GetText(); }
    uint32_t GetFileSize(uint32_t index) const { return m_Items[index]->m_Size; }
    uint64_t GetFileTime(uint32_t index) const { return m_Items[index]->m_Time; }

private:
    int32_t FindExact(const char* name) const;
    void Rehash(uint32_t slots);

    CGrowArray<CFileListItem*> m_Items;
    // Open-addressed index of item numbers by folded name; -1 marks a free slot.
    int32_t* m_pIndex = nullptr;
    uint32_t m_IndexSlots = 0;
};
