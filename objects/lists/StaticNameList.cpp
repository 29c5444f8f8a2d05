/*
 * Searches a fixed table of rows by name, then by comment, then by file-name part. The constructor
 * counts the rows up to the null name, and later range checks rest on that count, so the table
 * must stay in place and keep its length while the list is used.
 */
#include "objects/lists/StaticNameList.h"

CStaticNameList::CStaticNameList(const CStaticNameRow* rows) : m_pRows(rows)
{
    // A null table counts as empty; GetRow then answers null for every index and m_pRows is never
    // read.
    if (rows)
        while (rows[m_Count].m_pName)
            ++m_Count;
}

const CStaticNameRow* CStaticNameList::GetRow(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_Count ? &m_pRows[index] : nullptr;
}

const char* CStaticNameList::GetItemName(int32_t index)
{
    const CStaticNameRow* row = GetRow(index);
    return row ? row->m_pName : nullptr;
}

CStr CStaticNameList::GetItemNameString(int32_t index) { return CStr(GetItemName(index)); }

int32_t CStaticNameList::FindInRows(const char* name, int32_t hint)
{
    if (!name)
        name = "";
    if (const CStaticNameRow* row = GetRow(hint))
        if (CompareItemNames(row->m_pName, name) == 0)
            return hint;
    for (uint32_t i = 0; i < m_Count; ++i)
        if (CompareItemNames(m_pRows[i].m_pName, name) == 0)
            return int32_t(i);
    // A separate pass, so names beat comments: if row 0 has the comment "x" and row 3 the name
    // "x", the answer is 3.
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_pRows[i].m_pComment && CompareItemNames(m_pRows[i].m_pComment, name) == 0)
            return int32_t(i);
    return FindByFileName(name);
}

int32_t CStaticNameList::Find(const char* name, int32_t hint) { return FindInRows(name, hint); }

// Searched like a plain name, so FindOrDie finds what Find finds.
int32_t CStaticNameList::FindNameString(const CStr& name, int32_t hint)
{
    CStr storage;
    const char* narrow = NarrowNameText(name, storage);
    // Text that cannot be narrowed equals no row in full, but its file-name part may still match.
    return narrow ? FindInRows(narrow, hint) : FindByFileName(name);
}
