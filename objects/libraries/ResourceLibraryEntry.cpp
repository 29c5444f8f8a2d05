/*
 * Frees an entry's object, on request or together with the entry.
 */
#include "objects/libraries/ResourceLibraryEntry.h"

#include "objects/classes/Object.h"

CResourceLibraryEntry::~CResourceLibraryEntry() { DeleteObject(); }

void CResourceLibraryEntry::DeleteObject()
{
    CObject* object = m_pObject;
    // Cleared before the delete, so the object's destructor cannot reach it through this entry.
    m_pObject = nullptr;
    delete object;
}
