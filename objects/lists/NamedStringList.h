#pragma once

#include "objects/lists/ListInterface.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/SmallBlockPool.h"

#include <cstdint>

// One item of a CNamedStringList. The value may hold an address, so it is as wide
// as a pointer; 32-bit values are stored sign-extended.
struct CNamedStringItem : CEngineAllocated
{
    CStr m_Name;
    CStr m_Text;
    bool m_Enabled = true;
    intptr_t m_Value = 0;
};

// A list of owned items, each a name, a text, an enabled flag and a value, kept in
// the order they were added.
class CNamedStringList : public CListInterface
{
public:
    CNamedStringList() = default;
    ~CNamedStringList() override;

    const char* GetItemName(int32_t index) override;
    CStr GetItemNameString(int32_t index) override;
    const CStr& GetItemText(int32_t index) override;
    void SetItemText(int32_t index, const CStr& text) override;
    // The hint, every name from 0 up, then the file-name parts.
    int32_t FindNameString(const CStr& name, int32_t hint = -1) override;
    int32_t Find(const char* name, int32_t hint = -1) override;
    // Deletes every item, last first; the storage stays.
    void RemoveAll() override;
    // A new item with an empty text, enabled, value 0.
    int32_t AddItem(const CStr& name) override;
    int32_t AddItem(const char* name) override;
    // Deletes the item and closes the gap; an index outside the list is ignored.
    void RemoveAt(int32_t index) override;
    void SwapItems(int32_t a, int32_t b) override;
    uint32_t GetCount() override { return m_Items.GetCount(); }
    bool IsItemEnabled(int32_t index) override;
    void SetItemEnabled(int32_t index, bool enabled) override;

    // Null for an index outside the list.
    CNamedStringItem* GetItemRecord(int32_t index);
    // The first item with that value, -1 when none.
    int32_t FindByValue(intptr_t value);
    // Appends an item with an empty text, enabled, that value; -1 when no memory.
    int32_t Add(const char* name, intptr_t value);
    // 0 for an index outside the list.
    intptr_t GetValue(int32_t index);

private:
    int32_t Append(const CStr& name, intptr_t value);

    CGrowArray<CNamedStringItem*> m_Items;
};
