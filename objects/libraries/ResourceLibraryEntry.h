#pragma once

#include "objects/libraries/LibraryItemState.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CObject;

// What a folder listing told of the file an item was made from: its size and
// last-write time (FILETIME), and whether it lay on the disk (a loose file) or in an
// archive.
struct CListedFile
{
    uint64_t m_Time = 0;
    uint32_t m_Size = 0;
    bool m_OnDisk = false;
};

// One item of a resource library: its name (the path below the library's folder,
// folders separated by '/', without the file extension and without a leading '-'
// on its last part), its object once loaded, whether its file is being read, and
// its use record, and the listed file it was made from. The entry owns its object.
class CResourceLibraryEntry : public CEngineAllocated
{
public:
    explicit CResourceLibraryEntry(const CStr& name, const CListedFile& listed = {}) : m_Name(name), m_Listed(listed) {}
    ~CResourceLibraryEntry();
    CResourceLibraryEntry(const CResourceLibraryEntry&) = delete;
    CResourceLibraryEntry& operator=(const CResourceLibraryEntry&) = delete;

    // Deletes the object; the entry stays.
    void DeleteObject();

    CStr m_Name;
    CObject* m_pObject = nullptr;
    bool m_Loading = false;
    CLibraryItemState m_State;
    CListedFile m_Listed;
};
