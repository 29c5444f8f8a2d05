/*
 * Keeps an array of pointers to heap items that the list owns. Accessors go through GetItemRecord,
 * which turns an index outside the list into null, so each of them has a quiet answer for a bad
 * index. The three adding methods meet in Append, which either hands the new item to the array or
 * deletes it.
 */
#include "objects/lists/NamedStringList.h"

CNamedStringList::~CNamedStringList() { RemoveAll(); }

CNamedStringItem* CNamedStringList::GetItemRecord(int32_t index)
{
    // The sign is tested before the cast, since -1 would become a huge unsigned index.
    return index >= 0 && uint32_t(index) < m_Items.GetCount() ? m_Items[uint32_t(index)] : nullptr;
}

const char* CNamedStringList::GetItemName(int32_t index)
{
    const CNamedStringItem* item = GetItemRecord(index);
    return item ? item->m_Name.GetText() : nullptr;
}

CStr CNamedStringList::GetItemNameString(int32_t index)
{
    const CNamedStringItem* item = GetItemRecord(index);
    return item ? item->m_Name : CStr();
}

const CStr& CNamedStringList::GetItemText(int32_t index)
{
    const CNamedStringItem* item = GetItemRecord(index);
    // The result is a reference, so the base has to supply the text for a bad index; a local empty
    // string would be gone on return.
    return item ? item->m_Text : CListInterface::GetItemText(index);
}

void CNamedStringList::SetItemText(int32_t index, const CStr& text)
{
    if (CNamedStringItem* item = GetItemRecord(index))
        item->m_Text = text;
}

// The list promises no name order, so both searches are linear whatever the names.
int32_t CNamedStringList::FindNameString(const CStr& name, int32_t hint) { return FindLinear(name, hint); }

int32_t CNamedStringList::Find(const char* name, int32_t hint) { return FindLinear(name, hint); }

void CNamedStringList::RemoveAll()
{
    // The test comes before the decrement takes effect, so an empty list ends at once although i
    // is unsigned. Going from the end, each RemoveAt takes the last element and moves no others.
    for (uint32_t i = m_Items.GetCount(); i-- > 0;) {
        delete m_Items[i];
        m_Items.RemoveAt(i);
    }
}

int32_t CNamedStringList::Append(const CStr& name, intptr_t value)
{
    CNamedStringItem* item = new CNamedStringItem;
    if (!item)
        return -1;
    item->m_Name = name;
    item->m_Value = value;
    const uint32_t count = m_Items.GetCount();
    // The array owns the item only if it landed at the old count and the count grew by one.
    // Otherwise nothing else holds it, and it is deleted here.
    if (m_Items.Add(item) != count || m_Items.GetCount() != count + 1) {
        delete item;
        return -1;
    }
    return int32_t(count);
}

int32_t CNamedStringList::AddItem(const CStr& name) { return Append(name, 0); }

int32_t CNamedStringList::AddItem(const char* name) { return Append(CStr(name), 0); }

int32_t CNamedStringList::Add(const char* name, intptr_t value) { return Append(CStr(name), value); }

void CNamedStringList::RemoveAt(int32_t index)
{
    if (CNamedStringItem* item = GetItemRecord(index)) {
        delete item;
        m_Items.RemoveAt(uint32_t(index));
    }
}

void CNamedStringList::SwapItems(int32_t a, int32_t b)
{
    if (!GetItemRecord(a) || !GetItemRecord(b))
        return;
    // Only the pointers trade places, so a record obtained earlier stays valid but is now found at
    // the other index.
    CNamedStringItem* item = m_Items[uint32_t(a)];
    m_Items[uint32_t(a)] = m_Items[uint32_t(b)];
    m_Items[uint32_t(b)] = item;
}

bool CNamedStringList::IsItemEnabled(int32_t index)
{
    const CNamedStringItem* item = GetItemRecord(index);
    return item && item->m_Enabled;
}

void CNamedStringList::SetItemEnabled(int32_t index, bool enabled)
{
    if (CNamedStringItem* item = GetItemRecord(index))
        item->m_Enabled = enabled;
}

int32_t CNamedStringList::FindByValue(intptr_t value)
{
    for (uint32_t i = 0; i < m_Items.GetCount(); ++i)
        if (m_Items[i]->m_Value == value)
            return int32_t(i);
    return -1;
}

intptr_t CNamedStringList::GetValue(int32_t index)
{
    // 0 is also what AddItem stores, so a caller who must tell a bad index from a zero value asks
    // GetItemRecord.
    const CNamedStringItem* item = GetItemRecord(index);
    return item ? item->m_Value : 0;
}
