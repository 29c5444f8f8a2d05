#pragma once

#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"

#include <cstdint>

struct CDiskFindEntry
{
    CStr m_Name;
    bool m_IsFolder = false;
    uint64_t m_Size = 0;
    uint64_t m_WriteTime = 0; // Windows file time
};

// A file search: a folder and a name pattern with the wildcards '*' and '?', matched
// ignoring case, where a pattern ending in ".*" also matches names without a dot
// ("*.*" matches everything) and a pattern ending in '.' matches only names without
// one ("*." lists sub-folders and names without an extension). Like the system it
// stands in for, a wildcard search of a folder other than "/" also finds its "." and
// ".." entries. Results are sorted by name, ignoring case, so their order never
// depends on the disk. The folder resolves ignoring case (see DiskNames.h).
// Only files and folders are found: FIFOs, devices and sockets are left out.
class CDiskSearch
{
public:
    // True when anything matched.
    bool Run(const char* pattern);

    uint32_t GetCount() const { return m_Entries.GetCount(); }
    const CDiskFindEntry& GetEntry(uint32_t index) const { return m_Entries[index]; }

private:
    void Add(const char* name, bool isFolder, uint64_t size, uint64_t writeTime);
    void Sort();

    CGrowArray<CDiskFindEntry> m_Entries;
};

// Matching of one name against a search pattern (exposed for tests).
bool PlatformMatchPattern(const char* name, const char* pattern);
