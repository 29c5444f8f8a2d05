/*
 * Copies name/value pairs out of three lists into two parallel arrays, where a name and its value
 * share one index. Build adds the lists in order of precedence and AddPair drops a name already
 * present, so the earlier list wins, and Lookup scans from the front.
 */
#include "interface/ConfigValueStore.h"

#include "interface/InterfaceLibraries.h"
#include "interface/NameValuePair.h"
#include "interface/NameValuePairList.h"

CConfigValueStore& CConfigValueStore::GetInstance()
{
    static CConfigValueStore store;
    return store;
}

void CConfigValueStore::Build()
{
    Clear();
    // Set after Clear, which resets it. It holds even when no list is found, so an empty store
    // counts as built.
    m_Built = true;
    CResourceLibrary<CNameValuePairList>& library = GetNameValuePairListLibrary();
    for (const char* listName : {"Application", "Channel", "Molvix"}) {
        const int32_t index = library.Find(listName);
        if (index < 0)
            continue;
        const CNameValuePairList* list = library.GetItem(index);
        if (!list)
            continue;
        for (const CObjectPtr<CNameValuePair>& pair : list->m_List) {
            if (pair)
                AddPair(*pair);
        }
    }
}

void CConfigValueStore::Clear()
{
    m_Names.FreeStorage();
    m_Values.FreeStorage();
    m_Built = false;
}

void CConfigValueStore::AddPair(const CNameValuePair& pair)
{
    for (const CStr& name : m_Names) {
        if (name.CompareNoCase(pair.m_Name) == 0)
            return;
    }
    const uint32_t count = m_Names.GetCount();
    if (m_Names.Add(pair.m_Name) != count)
        return;
    // When the value cannot be added, its name is taken out again to keep both arrays in step.
    if (m_Values.Add(pair.m_Value) != count)
        m_Names.RemoveAt(count);
}

bool CConfigValueStore::Lookup(const CStr& name, CStr* value) const
{
    for (uint32_t i = 0; i < m_Names.GetCount(); ++i) {
        if (m_Names[i].CompareNoCase(name) == 0) {
            *value = m_Values[i];
            return true;
        }
    }
    return false;
}
