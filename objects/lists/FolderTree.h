#pragma once

#include "objects/lists/ListInterface.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// A list seen as a tree: a root, folders below it and items in the folders. An entry
// is a handle chosen by the tree; a handle that names no entry answers -1, empty
// text, 0 or false.
class CFolderTreeInterface : public CEngineAllocated
{
public:
    CFolderTreeInterface() = default;
    virtual ~CFolderTreeInterface() = default;
    CFolderTreeInterface(const CFolderTreeInterface&) = delete;
    CFolderTreeInterface& operator=(const CFolderTreeInterface&) = delete;

    virtual int32_t GetRoot() = 0;
    // -1 for the root.
    virtual int32_t GetParent(int32_t entry) = 0;
    virtual CStr GetName(int32_t entry) = 0;
    virtual CStr GetLabel(int32_t entry) = 0;
    // Empty for the root; otherwise the names from below the root down to the entry,
    // joined with '/'.
    virtual CStr GetPath(int32_t entry) = 0;
    virtual uint32_t GetChildCount(int32_t entry) = 0;
    // -1 when the entry has no such child.
    virtual int32_t GetChild(int32_t parent, uint32_t index) = 0;
    virtual CListInterface* GetList() = 0;
    virtual bool IsEntryEnabled(int32_t entry) = 0;
    virtual bool IsEntrySelectable(int32_t entry) = 0;
};

// A folder of a CFolderTree: the items directly in it, in index order, and its
// sub-folders, in order of first appearance. A node owns its sub-folders.
struct CFolderTreeNode : CEngineAllocated
{
    CFolderTreeNode() = default;
    ~CFolderTreeNode();
    CFolderTreeNode(const CFolderTreeNode&) = delete;
    CFolderTreeNode& operator=(const CFolderTreeNode&) = delete;

    // Deletes the sub-folders and forgets the items.
    void Clear();

    CStr m_Name;
    CGrowArray<int32_t> m_Items;
    CGrowArray<CFolderTreeNode*> m_Folders;
    CFolderTreeNode* m_pParent = nullptr;
    int32_t m_Handle = 0;
};

// The folders of a list whose item names are '/'-separated paths. The tree reflects
// the list as it was at the last build: an item's handle is its index then, and
// every handle from that item count up is a folder, the root first. Folder names
// that differ only in letter case make one folder, named as first met.
class CFolderTree : public CFolderTreeInterface
{
public:
    explicit CFolderTree(CListInterface* list);

    void Rebuild(CListInterface* list);

    int32_t GetRoot() override { return m_Root.m_Handle; }
    int32_t GetParent(int32_t entry) override;
    // An item's file-name part; a folder's name (the root's is the list name).
    CStr GetName(int32_t entry) override;
    CStr GetLabel(int32_t entry) override { return GetName(entry); }
    CStr GetPath(int32_t entry) override;
    // A folder's items, then its sub-folders.
    uint32_t GetChildCount(int32_t entry) override;
    int32_t GetChild(int32_t parent, uint32_t index) override;
    CListInterface* GetList() override { return m_pList; }
    // True for folders; for items, what the list answers.
    bool IsEntryEnabled(int32_t entry) override;
    bool IsEntrySelectable(int32_t entry) override;

    uint32_t GetItemCount() const { return m_ItemCount; }

private:
    struct CItem
    {
        CStr m_Name;
        CFolderTreeNode* m_pFolder = nullptr;
    };

    bool IsItem(int32_t entry) const { return entry >= 0 && uint32_t(entry) < m_ItemCount; }
    CFolderTreeNode* GetNode(int32_t entry);
    // The folder of path[start, end) below the node, made when missing.
    CFolderTreeNode* FindOrAddFolder(CFolderTreeNode* node, const CStr& path, unsigned start, unsigned end);
    bool IsItemInList(int32_t entry);

    CListInterface* m_pList = nullptr;
    uint32_t m_ItemCount = 0;
    CFolderTreeNode m_Root;
    CGrowArray<CItem> m_Items;
    // Every folder, the root first, by handle - item count; the nodes own them.
    CGrowArray<CFolderTreeNode*> m_Nodes;
};
