/*
 * Turns a flat list of '/'-separated item names into a tree of folders that is walked by integer
 * handles. Rebuild reads the names once and creates folders as they call for them; the queries
 * then answer from that snapshot, and only the enabled and selectable tests, for items, go back to
 * the list. Items and folders share one range of handles, split at the item count, so a handle is
 * told apart by comparing it with that count. After the list changes, the tree stays as it was
 * until Rebuild runs again.
 */
#include "objects/lists/FolderTree.h"

#include "runtime/strings/StrBuilder.h"
#include "runtime/strings/TextHelpers.h"

namespace {

// Compares a folder name with a slice of the path in place, so no substring is made for each
// folder tried. The lengths must agree, so 'Cur' does not match 'Cursors'.
bool PartEquals(const CStr& name, const CStr& path, unsigned start, unsigned length)
{
    if (name.GetLength() != length)
        return false;
    for (unsigned i = 0; i < length; ++i)
        if (FoldLower(name.GetAt(i)) != FoldLower(path.GetAt(start + i)))
            return false;
    return true;
}

// Position of the last '/' (slashOnly) or of the last '/' or '\', -1 when none.
int LastSeparator(const CStr& name, bool slashOnly)
{
    int found = -1;
    const unsigned length = name.GetLength();
    for (unsigned i = 0; i < length; ++i) {
        const uint16_t ch = name.GetAt(i);
        if (ch == '/' || (!slashOnly && ch == '\\'))
            found = int(i);
    }
    return found;
}

} // namespace

CFolderTreeNode::~CFolderTreeNode() { Clear(); }

void CFolderTreeNode::Clear()
{
    // Each delete runs the folder's destructor, which calls Clear in turn, so the whole subtree
    // goes.
    for (uint32_t i = m_Folders.GetCount(); i-- > 0;)
        delete m_Folders[i];
    m_Folders.FreeStorage();
    m_Items.FreeStorage();
}

CFolderTree::CFolderTree(CListInterface* list) { Rebuild(list); }

void CFolderTree::Rebuild(CListInterface* list)
{
    // Clearing the root deletes the other folders and leaves the pointers in m_Items and m_Nodes
    // dangling, so both are emptied before anything reads them.
    m_Root.Clear();
    m_Items.FreeStorage();
    m_Nodes.FreeStorage();
    m_pList = list;
    m_ItemCount = list ? list->GetCount() : 0;
    m_Root.m_Name = list ? list->GetListName() : CStr();
    // With 3 items, handles 0 to 2 are items, the root is 3 and the first folder made gets 4,
    // because m_Nodes already holds the root by then.
    m_Root.m_Handle = int32_t(m_ItemCount);
    m_Nodes.Add(&m_Root);
    m_Items.SetCapacity(m_ItemCount);
    for (uint32_t i = 0; i < m_ItemCount; ++i) {
        CItem item;
        item.m_Name = list->GetItemNameString(int32_t(i));
        // In 'A/B/x' the last slash is at 3, so the folder path is 'A/B'. A name such as '/x'
        // gives an empty range and stays in the root.
        const int slash = LastSeparator(item.m_Name, true);
        item.m_pFolder = slash >= 0 ? FindOrAddFolder(&m_Root, item.m_Name, 0, unsigned(slash)) : &m_Root;
        item.m_pFolder->m_Items.Add(int32_t(i));
        m_Items.Add(item);
    }
}

CFolderTreeNode* CFolderTree::FindOrAddFolder(CFolderTreeNode* node, const CStr& path, unsigned start, unsigned end)
{
    // Each pass takes one part of the path and goes down one level; empty parts, as in 'A//B', are
    // skipped.
    while (start < end) {
        unsigned stop = start;
        while (stop < end && path.GetAt(stop) != '/')
            ++stop;
        const unsigned length = stop - start;
        if (length) {
            CFolderTreeNode* next = nullptr;
            for (CFolderTreeNode* folder : node->m_Folders) {
                if (PartEquals(folder->m_Name, path, start, length)) {
                    next = folder;
                    break;
                }
            }
            if (!next) {
                // Out of memory, the item stays in the deepest folder there is.
                next = new CFolderTreeNode;
                if (!next)
                    return node;
                next->m_Name = path.Mid(start, length);
                next->m_pParent = node;
                // The item count plus the position the node is about to take in m_Nodes. GetNode
                // reverses this sum, so nodes must not change places there.
                next->m_Handle = int32_t(m_ItemCount + m_Nodes.GetCount());
                const uint32_t folders = node->m_Folders.GetCount();
                const uint32_t nodes = m_Nodes.GetCount();
                node->m_Folders.Add(next);
                m_Nodes.Add(next);
                // A failed Add shows only as an unchanged count. The node must be in both lists or
                // in neither: its parent's list gets it deleted, m_Nodes gets it found by handle.
                // A half-made entry is taken out before the delete.
                if (node->m_Folders.GetCount() != folders + 1 || m_Nodes.GetCount() != nodes + 1) {
                    if (node->m_Folders.GetCount() != folders)
                        node->m_Folders.RemoveAt(folders);
                    if (m_Nodes.GetCount() != nodes)
                        m_Nodes.RemoveAt(nodes);
                    delete next;
                    return node;
                }
            }
            node = next;
        }
        start = stop + 1;
    }
    return node;
}

CFolderTreeNode* CFolderTree::GetNode(int32_t entry)
{
    if (entry < 0 || uint32_t(entry) < m_ItemCount)
        return nullptr;
    const uint32_t index = uint32_t(entry) - m_ItemCount;
    return index < m_Nodes.GetCount() ? m_Nodes[index] : nullptr;
}

// The list may have shrunk since the build, so the index is also checked against its present
// count.
bool CFolderTree::IsItemInList(int32_t entry) { return IsItem(entry) && m_pList && m_pList->IsValidIndex(entry); }

int32_t CFolderTree::GetParent(int32_t entry)
{
    if (IsItem(entry))
        return m_Items[uint32_t(entry)].m_pFolder->m_Handle;
    const CFolderTreeNode* node = GetNode(entry);
    return node && node->m_pParent ? node->m_pParent->m_Handle : -1;
}

CStr CFolderTree::GetName(int32_t entry)
{
    if (IsItem(entry)) {
        const CStr& name = m_Items[uint32_t(entry)].m_Name;
        const int separator = LastSeparator(name, false);
        return separator >= 0 ? name.Mid(unsigned(separator) + 1) : name;
    }
    const CFolderTreeNode* node = GetNode(entry);
    return node ? node->m_Name : CStr();
}

CStr CFolderTree::GetPath(int32_t entry)
{
    const CFolderTreeNode* folder;
    if (IsItem(entry))
        folder = m_Items[uint32_t(entry)].m_pFolder;
    else if (const CFolderTreeNode* node = GetNode(entry))
        folder = node->m_pParent;
    else
        return CStr();
    // The root has no parent folder, so without this test its path would come out as the list
    // name.
    if (entry == m_Root.m_Handle)
        return CStr();
    // The folders from the entry's up to the root's child, then joined outermost first.
    CGrowArray<const CFolderTreeNode*> folders;
    for (; folder && folder != &m_Root; folder = folder->m_pParent)
        folders.Add(folder);
    CStrBuilder path;
    for (uint32_t i = folders.GetCount(); i-- > 0;) {
        path += folders[i]->m_Name;
        path += '/';
    }
    path += GetName(entry);
    return path.ToStr();
}

uint32_t CFolderTree::GetChildCount(int32_t entry)
{
    const CFolderTreeNode* node = GetNode(entry);
    return node ? node->m_Items.GetCount() + node->m_Folders.GetCount() : 0;
}

int32_t CFolderTree::GetChild(int32_t parent, uint32_t index)
{
    const CFolderTreeNode* node = GetNode(parent);
    if (!node)
        return -1;
    if (index < node->m_Items.GetCount())
        return node->m_Items[index];
    // With 2 items and 3 folders, index 2 becomes folder 0 and index 5 becomes 3, which is out of
    // range.
    index -= node->m_Items.GetCount();
    return index < node->m_Folders.GetCount() ? node->m_Folders[index]->m_Handle : -1;
}

bool CFolderTree::IsEntryEnabled(int32_t entry)
{
    if (IsItem(entry))
        return IsItemInList(entry) && m_pList->IsItemEnabled(entry);
    return GetNode(entry) != nullptr;
}

bool CFolderTree::IsEntrySelectable(int32_t entry)
{
    if (IsItem(entry))
        return IsItemInList(entry) && m_pList->IsItemSelectable(entry);
    return GetNode(entry) != nullptr;
}
