#pragma once

#include "objects/lists/NamedList.h"

#include <string>
#include <vector>

// A named list over fixed names that records which items the searches read.
class CTestNameList : public CNamedList
{
public:
    explicit CTestNameList(std::vector<std::string> names, bool sorted = false, std::string listName = "",
                           const char* folder = nullptr)
        : m_Names(std::move(names)), m_ListName(std::move(listName)), m_pFolder(folder)
    {
        SetSorted(sorted);
    }

    const char* GetItemName(int32_t index) override
    {
        m_Probes.push_back(index);
        return index >= 0 && size_t(index) < m_Names.size() ? m_Names[size_t(index)].c_str() : nullptr;
    }
    CStr GetItemNameString(int32_t index) override
    {
        return index >= 0 && size_t(index) < m_Names.size() ? CStr(m_Names[size_t(index)].c_str()) : CStr();
    }
    uint32_t GetCount() override { return uint32_t(m_Names.size()); }
    // Names changed in place are announced as a sorted list announces them.
    void Resort() { SetSorted(true); }
    CStr GetListName() override { return CStr(m_ListName.c_str()); }
    const char* GetFolderName() override { return m_pFolder; }

    std::vector<std::string> m_Names;
    std::string m_ListName;
    const char* m_pFolder;
    std::vector<int32_t> m_Probes;
};

// The names "Item 0" to "Item n-1".
inline std::vector<std::string> NumberedNames(int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("Item " + std::to_string(i));
    return names;
}
