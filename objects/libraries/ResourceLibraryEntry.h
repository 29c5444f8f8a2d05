#pragma once

#include "objects/libraries/LibraryItemState.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

class CObject;

// One item of a resource library: its name (the path below the library's folder,
// folders separated by '/', without the file extension and without a leading '-'
// on its last part), its object once loaded, whether its file is being read, and
// its use record. The entry owns its object.
class CResourceLibraryEntry : public CEngineAllocated
{
public:
    explicit CResourceLibraryEntry(const CStr& name) : m_Name(name) {}
    ~CResourceLibraryEntry();
    CResourceLibraryEntry(const CResourceLibraryEntry&) = delete;
    CResourceLibraryEntry& operator=(const CResourceLibraryEntry&) = delete;

    // Deletes the object; the entry stays.
    void DeleteObject();

    CStr m_Name;
    CObject* m_pObject = nullptr;
    bool m_Loading = false;
    CLibraryItemState m_State;
};
