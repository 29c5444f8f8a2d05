#pragma once

#include "objects/lists/NamedList.h"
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
// ignoring case; lookups go through a hash of the folded names. The list owns its
// items.
class CFileList : public CNamedList
{
public:
    CFileList() = default;
    ~CFileList() override;

    // Deletes every item, then lists the search through CFileSystem::ListFiles (disk
    // first, then the archives newest first; each name once); returns the count.
    int32_t Fill(const CFileSearchSpec& spec, uint32_t flags);

    uint32_t GetCount() override { return m_Items.GetCount(); }
    int32_t AddItem(const char* name, uint32_t size, uint64_t time);
    // An item of size 0 and time 0.
    int32_t AddItem(const CStr& name) override { return AddItem(name.GetText(), 0, 0); }
    int32_t AddItem(const char* name) override { return AddItem(name, 0, 0); }
    void RemoveAll() override;
    const char* GetItemName(int32_t index) override;
    CStr GetItemNameString(int32_t index) override;
    // The item of that name: at the hint when it matches, else the first of that name,
    // else the first whose file-name part (after the last '/' or '\') matches; -1 when
    // none.
    int32_t Find(const char* name, int32_t hint = -1) override;
    int32_t FindNameString(const CStr& name, int32_t hint = -1) override;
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
