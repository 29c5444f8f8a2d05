#pragma once

#include "objects/lists/ListInterface.h"

#include <cstdint>

// A list whose name lookups search linearly, or by binary search while the list
// marks its names as sorted.
class CNamedList : public CListInterface
{
public:
    // Sorted: FindSorted. Otherwise the hint, every name from 0 up, then the
    // file-name parts.
    int32_t FindNameString(const CStr& name, int32_t hint = -1) override;
    int32_t Find(const char* name, int32_t hint = -1) override;

    // Returns only when no two items share a file-name part; otherwise ends the
    // process with the "Fatal Error" report naming the first such pair.
    void CheckForDuplicateNames();

    bool IsSorted() const { return m_Sorted; }

protected:
    // Set only while the names are in ascending CompareItemNames order.
    void SetSorted(bool sorted) { m_Sorted = sorted; }

private:
    [[noreturn]] void ReportDuplicate(int32_t first, int32_t second);

    bool m_Sorted = false;
};
