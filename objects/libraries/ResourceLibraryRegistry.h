#pragma once

#include "objects/lists/NamedList.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CObject;
class CObjectListBase;

// Names the file in which an object lives; false when it knows none.
using FileNameHook = bool (*)(const CObject* object, CStr& fileName);

// Every resource library, in order of registration: the libraries registered with a
// folder are opened on it at initialisation, at shut-down every library saves the
// items marked modified and unloads its items (the last registered first), and the
// file of any library object is found by asking the libraries in registration order.
// The libraries are not owned; one that goes away unregisters itself.
class CResourceLibraryRegistry : public CNamedList
{
public:
    static CResourceLibraryRegistry& GetInstance();
    ~CResourceLibraryRegistry() override;

    // Appends an entry and returns its index. A library that is registered already
    // keeps its entry and place: the entry takes the new name and value, and the new
    // folder when one is given. The first registration of the process installs the
    // registry's file-name hook.
    int32_t Register(const char* name, const char* folderSpecification, CObjectListBase* library,
                     void* registryValue, uint8_t spare);
    // Drops the library's entry. Safe while the program's statics are destroyed.
    static void Unregister(CObjectListBase* library);

    // Marks each library registered with a folder for a scan of that folder, in
    // registration order.
    void OpenAll();
    // Unloads the loaded items of every library, the last registered first; a library
    // with a rescan pending is skipped. Nothing is saved.
    void ShutDownAll();
    // Saves the loaded items marked modified of every library back to their files,
    // the last registered first; a file is written only when its text changes, and an
    // item without a file of its own gets none. Items stay loaded. Returns the number
    // of items saved.
    uint32_t SaveAllAtShutdown();

    // Hooks are asked in the order they were added.
    void AddFileNameHook(FileNameHook hook);
    bool FindFileNameForObject(const CObject* object, CStr& fileName) const;

    CObjectListBase* GetLibrary(int32_t index) const;
    // The first library, in registration order, with an item that holds the object;
    // null when none does.
    CObjectListBase* FindLibraryOfObject(const CObject* object) const;
    // Empty for a library opened later by name.
    const CStr& GetFolderSpecification(int32_t index) const;
    void* GetRegistryValue(int32_t index) const;
    int32_t IndexOfLibrary(const CObjectListBase* library) const;

    // The list of registered libraries by name.
    const char* GetItemName(int32_t index) override;
    CStr GetItemNameString(int32_t index) override;
    uint32_t GetCount() override { return m_Entries.GetCount(); }

private:
    struct CEntry
    {
        CStr m_Name;
        CStr m_FolderSpecification;
        CObjectListBase* m_pLibrary = nullptr;
        void* m_RegistryValue = nullptr;
        uint8_t m_Spare = 0;
    };

    CResourceLibraryRegistry();
    // Asks every library in registration order.
    static bool FindFileInLibraries(const CObject* object, CStr& fileName);

    CGrowArray<CEntry> m_Entries;
    CGrowArray<FileNameHook> m_Hooks;
    bool m_HookInstalled = false;
};

// The file of the object as the file-name hooks answer it, asked in order.
bool FindFileNameForObject(const CObject* object, CStr& fileName);
// Saves the object to the file that FindFileNameForObject names (written only when
// its text changed and the file may be written); false when no file is named or the
// save fails.
bool SaveObject(const CObject* object);
