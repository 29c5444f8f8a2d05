#pragma once

#include "objects/lists/ListInterface.h"
#include "objects/lists/NameIndex.h"

#include <cstdint>

// A list whose name lookups search linearly, or by binary search while the list
// marks its names as sorted.
class CNamedList : public CListInterface
{
public:
    // Sorted: FindSorted, with the file-name parts looked up in an index built at the
    // first miss. Otherwise the hint, every name from 0 up, then the file-name parts.
    int32_t FindNameString(const CStr& name, int32_t hint = -1) override;
    int32_t Find(const char* name, int32_t hint = -1) override;

    // Returns only when no two items share a file-name part; otherwise ends the
    // process with the "Fatal Error" report naming the first such pair.
    void CheckForDuplicateNames();

    bool IsSorted() const { return m_Sorted; }

protected:
    // Set only while the names are in ascending CompareItemNames order. A sorted list
    // whose names change calls it again (either way), which drops the index of
    // file-name parts; a change of the count drops it too.
    void SetSorted(bool sorted)
    {
        m_Sorted = sorted;
        m_PartsIndexed = false;
        m_Parts.Clear();
    }

private:
    [[noreturn]] void ReportDuplicate(int32_t first, int32_t second);
    // FindByFileName through the index of file-name parts.
    int32_t FindByIndexedFileName(const char* name);

    bool m_Sorted = false;
    CNameIndex m_Parts;
    bool m_PartsIndexed = false;
    uint32_t m_IndexedCount = 0;
};
