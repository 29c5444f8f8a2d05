/*
 * Presents a list as a tree of one level by passing each question on to the list. Entry -1 takes
 * the root's branch, and other entries must pass IsItem before the list is asked about them.
 * Without a list the root remains, with an empty name and no children.
 */
#include "objects/lists/VirtualArray.h"

#include "objects/lists/ListInterface.h"

bool CVirtualArray::IsItem(int32_t entry) { return m_pList && m_pList->IsValidIndex(entry); }

CStr CVirtualArray::GetName(int32_t entry)
{
    if (entry == -1)
        return m_pList ? m_pList->GetListName() : CStr();
    return IsItem(entry) ? m_pList->GetItemNameString(entry) : CStr();
}

CStr CVirtualArray::GetLabel(int32_t entry)
{
    if (entry == -1)
        return m_pList ? m_pList->GetListName() : CStr();
    return IsItem(entry) ? m_pList->GetItemLabel(entry) : CStr();
}

CStr CVirtualArray::GetPath(int32_t entry) { return entry == -1 ? CStr() : GetName(entry); }

// Items are leaves, so any entry but the root has no children.
uint32_t CVirtualArray::GetChildCount(int32_t entry) { return entry == -1 && m_pList ? m_pList->GetCount() : 0; }

int32_t CVirtualArray::GetChild(int32_t parent, uint32_t index)
{
    // As a result -1 means no such child, although as an entry it is the root.
    return parent == -1 && m_pList && index < m_pList->GetCount() ? int32_t(index) : -1;
}

bool CVirtualArray::IsEntryEnabled(int32_t entry)
{
    if (entry == -1)
        return true;
    return IsItem(entry) && m_pList->IsItemEnabled(entry);
}

bool CVirtualArray::IsEntrySelectable(int32_t entry)
{
    if (entry == -1)
        return true;
    return IsItem(entry) && m_pList->IsItemSelectable(entry);
}
