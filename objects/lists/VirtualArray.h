#pragma once

#include "objects/lists/FolderTree.h"

#include <cstdint>

class CListInterface;

// A list seen as a flat tree: the root -1 holds every item, and an item's entry is
// its index. The list is not owned.
class CVirtualArray : public CFolderTreeInterface
{
public:
    explicit CVirtualArray(CListInterface* list) : m_pList(list) {}

    void SetList(CListInterface* list) { m_pList = list; }

    int32_t GetRoot() override { return -1; }
    int32_t GetParent(int32_t) override { return -1; }
    // The root's name and label are the list name.
    CStr GetName(int32_t entry) override;
    CStr GetLabel(int32_t entry) override;
    // Empty for the root, the item's name for an item.
    CStr GetPath(int32_t entry) override;
    uint32_t GetChildCount(int32_t entry) override;
    int32_t GetChild(int32_t parent, uint32_t index) override;
    CListInterface* GetList() override { return m_pList; }
    // True for the root; for items, what the list answers.
    bool IsEntryEnabled(int32_t entry) override;
    bool IsEntrySelectable(int32_t entry) override;

private:
    bool IsItem(int32_t entry);

    CListInterface* m_pList;
};
