/*
 * Looks names up in a list and checks it for duplicates. An unsorted list is searched linearly. A
 * sorted one gets a binary search, and a miss there falls back to a hash of file-name parts that
 * FindByIndexedFileName builds on demand. That hash is shared state: SetSorted drops it, and a
 * different item count makes the next lookup rebuild it.
 */
#include "objects/lists/NamedList.h"

#include "runtime/os/FatalError.h"
#include "runtime/strings/StrBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int32_t CNamedList::FindNameString(const CStr& name, int32_t hint)
{
    if (!m_Sorted)
        return FindLinear(name, hint);
    CStr storage;
    if (const char* narrow = NarrowNameText(name, storage))
        return Find(narrow, hint);
    // Only a file-name part that fits in bytes can match.
    const char* part = NarrowFileNamePart(name, storage);
    return part ? FindByIndexedFileName(part) : -1;
}

int32_t CNamedList::Find(const char* name, int32_t hint)
{
    if (!m_Sorted)
        return FindLinear(name, hint);
    // A full name match wins over a match of the file-name part alone, so the index is asked only
    // after a miss.
    const int32_t index = BinarySearch(name, hint);
    return index >= 0 ? index : FindByIndexedFileName(name);
}

int32_t CNamedList::FindByIndexedFileName(const char* name)
{
    const uint32_t count = GetCount();
    auto partAt = [this](int32_t i) { return FileNamePart(GetItemName(i)); };
    // The count shows added or removed items but not a rename or a swap; after those SetSorted has
    // to be called, or the old hashes stay in use.
    if (!m_PartsIndexed || m_IndexedCount != count) {
        m_Parts.Clear();
        m_PartsIndexed = true;
        m_IndexedCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            const char* item = GetItemName(int32_t(i));
            // An item without a name is left out but still counts in m_IndexedCount, so it does
            // not cause a rebuild at each call.
            if (!item)
                continue;
            const char* part = FileNamePart(item);
            // Add has emptied the index when it fails. This lookup then goes linearly, and the
            // flag lets the next one try to build again.
            if (!m_Parts.Add(part, std::strlen(part), int32_t(i), partAt)) {
                m_PartsIndexed = false;
                return FindByFileName(name);
            }
        }
    }
    const char* part = FileNamePart(name);
    return m_Parts.Find(part, std::strlen(part), partAt);
}

void CNamedList::CheckForDuplicateNames()
{
    const uint32_t count = GetCount();
    if (count < 2)
        return;

    // The first pair (i, j), i < j, in row order is the group of equal file-name
    // parts whose lowest index is lowest, with that group's second index. Sorting
    // the indices by (part, index) finds it without comparing every pair.
    struct CPart
    {
        const char* m_pName;
        uint32_t m_Index;
    };
    auto* parts = static_cast<CPart*>(std::malloc(sizeof(CPart) * count));
    // Without memory for the sort every pair is compared in row order. The first match is the same
    // pair the sort would find, and ReportDuplicate does not return from it.
    if (!parts) {
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t j = i + 1; j < count; ++j)
                if (CompareItemNames(FileNamePart(GetItemName(int32_t(i))), FileNamePart(GetItemName(int32_t(j)))) == 0)
                    ReportDuplicate(int32_t(i), int32_t(j));
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        parts[i] = {FileNamePart(GetItemName(int32_t(i))), i};
    // The index breaks ties, so within a group of equal parts the two lowest indices come first.
    std::sort(parts, parts + count, [](const CPart& a, const CPart& b) {
        const int order = CompareItemNames(a.m_pName, b.m_pName);
        return order != 0 ? order < 0 : a.m_Index < b.m_Index;
    });
    uint32_t first = count;
    uint32_t second = count;
    // Rows b, a, b, a sort to a1, a3, b0, b2. At k = 1 the pair is (1, 3); at k = 3 group b opens
    // with 0 < 1 and replaces it, so (0, 2) is reported.
    for (uint32_t k = 1; k < count; ++k) {
        if (CompareItemNames(parts[k - 1].m_pName, parts[k].m_pName) != 0)
            continue;
        // parts[k - 1] opens its group here unless the group began earlier.
        const bool opensGroup = k < 2 || CompareItemNames(parts[k - 2].m_pName, parts[k].m_pName) != 0;
        if (opensGroup && parts[k - 1].m_Index < first) {
            first = parts[k - 1].m_Index;
            second = parts[k].m_Index;
        }
    }
    // Freed before the report, which does not return.
    std::free(parts);
    if (first < count)
        ReportDuplicate(int32_t(first), int32_t(second));
}

void CNamedList::ReportDuplicate(int32_t first, int32_t second)
{
    const CStr listName = GetListName().ToNarrowText();
    CStrBuilder text;
    text += "Found two items with the same name.\r\n\r\n";
    text += GetItemName(first);
    text += "\r\n";
    text += GetItemName(second);
    if (listName.IsNotEmpty()) {
        text += "\r\n\r\nThe problem is in the \"";
        text += listName;
        text += "\" list";
        if (const char* folder = GetDistinctFolderName(listName)) {
            text += " located in the \"";
            text += folder;
            text += "\" folder";
        }
    }
    ReportFatalError("Fatal Error", text.GetText());
}
