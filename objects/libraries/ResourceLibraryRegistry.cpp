/*
 * Keeps one process-wide table of libraries and answers which file an object lives in. The first
 * Register call also installs FindFileInLibraries as a hook. A query then runs from the free
 * FindFileNameForObject through the hooks to that function, which asks the libraries in table
 * order until one answers. Opening, saving and unloading walk the same table. Entries hold plain
 * pointers, so a library has to unregister before it is destroyed.
 */
#include "objects/libraries/ResourceLibraryRegistry.h"

#include "objects/classes/Object.h"
#include "objects/libraries/ObjectListBase.h"

namespace {

// The registry while it lives; libraries destroyed after it find it gone.
CResourceLibraryRegistry* g_pLiveRegistry = nullptr;

} // namespace

CResourceLibraryRegistry& CResourceLibraryRegistry::GetInstance()
{
    // Built at the first call, so a library that is itself a global can register whatever the
    // order in which statics are initialised.
    static CResourceLibraryRegistry s_Registry;
    return s_Registry;
}

CResourceLibraryRegistry::CResourceLibraryRegistry() { g_pLiveRegistry = this; }

CResourceLibraryRegistry::~CResourceLibraryRegistry() { g_pLiveRegistry = nullptr; }

int32_t CResourceLibraryRegistry::Register(const char* name, const char* folderSpecification,
                                           CObjectListBase* library, void* registryValue, uint8_t spare)
{
    if (!m_HookInstalled) {
        m_HookInstalled = true;
        AddFileNameHook(&FindFileInLibraries);
    }
    if (!library)
        return -1;
    // Registering again keeps the index. A null or empty folder leaves the old one in place,
    // whereas the name and value are overwritten even by null, a null name becoming "".
    const int32_t known = IndexOfLibrary(library);
    if (known >= 0) {
        CEntry& entry = m_Entries[uint32_t(known)];
        entry.m_Name = name ? name : "";
        if (folderSpecification && *folderSpecification)
            entry.m_FolderSpecification = folderSpecification;
        entry.m_RegistryValue = registryValue;
        entry.m_Spare = spare;
        return known;
    }
    CEntry entry;
    entry.m_Name = name ? name : "";
    entry.m_FolderSpecification = folderSpecification ? folderSpecification : "";
    entry.m_pLibrary = library;
    entry.m_RegistryValue = registryValue;
    entry.m_Spare = spare;
    const uint32_t index = m_Entries.Add(entry);
    // An index not below the count means that nothing was appended, which is reported as -1.
    return index < m_Entries.GetCount() ? int32_t(index) : -1;
}

void CResourceLibraryRegistry::Unregister(CObjectListBase* library)
{
    // Goes through the pointer, not GetInstance, which after the registry's destruction would hand
    // out a dead object to a library destroyed later.
    CResourceLibraryRegistry* registry = g_pLiveRegistry;
    if (!registry)
        return;
    const int32_t index = registry->IndexOfLibrary(library);
    if (index >= 0)
        registry->m_Entries.RemoveAt(uint32_t(index));
}

void CResourceLibraryRegistry::OpenAll()
{
    for (uint32_t i = 0; i < m_Entries.GetCount(); ++i) {
        const CEntry& entry = m_Entries[i];
        if (entry.m_FolderSpecification.IsNotEmpty())
            entry.m_pLibrary->SetSource(nullptr, entry.m_FolderSpecification.GetText(), 0);
    }
}

void CResourceLibraryRegistry::ShutDownAll()
{
    // The test compares before it decrements: three entries are visited as 2, 1, 0, and an empty
    // table ends at once without the unsigned index wrapping.
    for (uint32_t i = m_Entries.GetCount(); i-- > 0;)
        m_Entries[i].m_pLibrary->UnloadAllItems();
}

uint32_t CResourceLibraryRegistry::SaveAllAtShutdown()
{
    uint32_t saved = 0;
    for (uint32_t i = m_Entries.GetCount(); i-- > 0;)
        saved += m_Entries[i].m_pLibrary->SaveMarkedItems();
    return saved;
}

void CResourceLibraryRegistry::AddFileNameHook(FileNameHook hook)
{
    if (hook)
        m_Hooks.Add(hook);
}

bool CResourceLibraryRegistry::FindFileNameForObject(const CObject* object, CStr& fileName) const
{
    for (uint32_t i = 0; i < m_Hooks.GetCount(); ++i)
        if (m_Hooks[i](object, fileName))
            return true;
    return false;
}

bool CResourceLibraryRegistry::FindFileInLibraries(const CObject* object, CStr& fileName)
{
    const CResourceLibraryRegistry& registry = GetInstance();
    // A resource library with a rescan pending answers false, so its objects go unnamed until it
    // has scanned.
    for (uint32_t i = 0; i < registry.m_Entries.GetCount(); ++i)
        if (registry.m_Entries[i].m_pLibrary->GetFileNameOfObject(object, fileName))
            return true;
    return false;
}

CObjectListBase* CResourceLibraryRegistry::GetLibrary(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_Entries.GetCount() ? m_Entries[uint32_t(index)].m_pLibrary : nullptr;
}

CObjectListBase* CResourceLibraryRegistry::FindLibraryOfObject(const CObject* object) const
{
    // The object test sits in the loop condition, so a null object gives null without any library
    // being asked.
    for (uint32_t i = 0; object && i < m_Entries.GetCount(); ++i)
        if (m_Entries[i].m_pLibrary->IndexOfObject(object) >= 0)
            return m_Entries[i].m_pLibrary;
    return nullptr;
}

const CStr& CResourceLibraryRegistry::GetFolderSpecification(int32_t index) const
{
    // Static because a reference is returned, which must outlive the call.
    static const CStr empty;
    return index >= 0 && uint32_t(index) < m_Entries.GetCount() ? m_Entries[uint32_t(index)].m_FolderSpecification
                                                                  : empty;
}

void* CResourceLibraryRegistry::GetRegistryValue(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_Entries.GetCount() ? m_Entries[uint32_t(index)].m_RegistryValue
                                                                  : nullptr;
}

int32_t CResourceLibraryRegistry::IndexOfLibrary(const CObjectListBase* library) const
{
    for (uint32_t i = 0; i < m_Entries.GetCount(); ++i)
        if (m_Entries[i].m_pLibrary == library)
            return int32_t(i);
    return -1;
}

const char* CResourceLibraryRegistry::GetItemName(int32_t index)
{
    return IsValidIndex(index) ? m_Entries[uint32_t(index)].m_Name.GetText() : nullptr;
}

CStr CResourceLibraryRegistry::GetItemNameString(int32_t index)
{
    // A bad index gives an empty string here, but null from GetItemName.
    return IsValidIndex(index) ? m_Entries[uint32_t(index)].m_Name : CStr();
}

bool FindFileNameForObject(const CObject* object, CStr& fileName)
{
    // Null is stopped here, so hooks reached this way need not expect it; the member function does
    // not check.
    return object && CResourceLibraryRegistry::GetInstance().FindFileNameForObject(object, fileName);
}

bool SaveObject(const CObject* object)
{
    CStr fileName;
    // Also turns away a null object, which is why it can be dereferenced below.
    if (!FindFileNameForObject(object, fileName))
        return false;
    return object->SaveToFile(fileName.GetText(), 0);
}
