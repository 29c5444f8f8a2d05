#pragma once

// objects/libraries/: the library registry with its file-name hooks
// (ResourceLibraryRegistry.h), item use records, CObjectListBase, CResourceLibrary<T>
// over CResourceLibraryBase (here), entries and the scan sink, and the "Frames", "Fonts"
// and "Sequences" libraries (FrameLibrary.h, FontLibrary.h, SequenceLibrary.h).

#include "objects/libraries/ObjectListBase.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CClassDescriptor;
class CFolderTree;
class CLibraryItemState;
class CObject;
class CResourceLibraryEntry;
struct CListedFile;

// What the items of a library are.
enum class ELibraryItems : uint8_t
{
    Files,       // the files that carry the scan extension
    DashFolders, // the folders whose names begin with '-'; each holds its "Properties.txt"
};

// The fixed parameters of a library. Extensions are written without their leading
// '.' and compare ignoring case.
struct CResourceLibraryParams
{
    ELibraryItems m_Items;
    // File items are the files with this extension; the property-file loader appends it.
    const char* m_ScanExtension;
    // The extension of the file an item is saved to (GetItemFileName, AddItem).
    const char* m_ItemFileExtension;
    // When the folder gives no item, the files with this extension below "Cache" do.
    const char* m_CacheExtension;
};

// A library of property files of one extension, saved to the same extension unless
// another is given.
constexpr CResourceLibraryParams LibraryOfFiles(const char* extension, const char* itemFileExtension = nullptr,
                                                const char* cacheExtension = "property")
{
    return {ELibraryItems::Files, extension, itemFileExtension ? itemFileExtension : extension, cacheExtension};
}

// A library of item folders named "-...".
constexpr CResourceLibraryParams LibraryOfFolders(const char* cacheExtension)
{
    return {ELibraryItems::DashFolders, "", "", cacheExtension};
}

// A named list whose items are the files (or item folders) of one folder tree, over
// disk and the mounted archives; an item loads from the first source of its file, a
// loose file below the data root before every archive, newer archives before older
// (see CLibraryScanSink). SetSource only marks the library; its next use
// lists the folder, and an item's object is read from its file the first time it is
// asked for and kept until it is unloaded. Item names are sorted ignoring case, so
// look-ups by name are binary searches (linear after AddItem, until the next scan).
// A rescan deletes every loaded object: pointers to items must not be kept across a
// SetSource.
//
// A folder text "A|B" lists the folder A/B and names its items relative to
// A ("B/Name"). Names that would leave the library's folder (see IsSafeDataName) are
// not taken as items.
//
// The implementation of CResourceLibrary<T>; every data folder is served by one
// instance of that template.
class CResourceLibraryBase : public CObjectListBase
{
public:
    ~CResourceLibraryBase() override;

    // The list of items. Name operations rescan first when a rescan is pending.
    const char* GetItemName(int32_t index) override;
    CStr GetItemNameString(int32_t index) override;
    CStr GetListName() override { return m_Name; }
    const char* GetFolderName() override { return m_Folder.GetText(); }
    bool CanCreateItemObjects() override { return true; }
    // The item's object, loaded on first use (see GetItem).
    CObject* GetItemObject(int32_t index) override;
    // The class of the item's object (loading it), null without one.
    CClassDescriptor* GetItemClass(int32_t index) override;
    bool IsItemLoaded(int32_t index) override;
    bool IsItemLoading(int32_t index) override;
    CFolderTree* GetFolderTree() override;
    // Marks the item prepared and loads it; the first time, its object is notified
    // too (which prepares the items its choices name). An index outside the list
    // does nothing.
    void PrepareItem(int32_t index) override;
    void RemoveAll() override { Clear(); }
    // A new item of the library's class with its defaults, saved to its file through
    // the registry; returns its index. A trailing "." + item-file extension is not
    // part of the name. -1 for a name that would leave the folder, an abstract item
    // class, or no memory.
    int32_t AddItem(const CStr& name) override;
    int32_t AddItem(const char*) override { return -1; }
    uint32_t GetCount() override;
    // The item of that name; else the item whose file the name is, given as its path
    // below the data root or the library's folder ("Resources/Buttons/-Close.TGA" or
    // "Buttons/Close.TGA" for the item "Buttons/Close"); else the first item whose
    // file-name part the name's is. -1 when none, with no report.
    int32_t FindItem(const CStr& name, int32_t hint = -1);

    // Objects and their use records.
    CLibraryItemState* GetItemState(int32_t index) override;
    CObject* GetItemVirtual(int32_t index) override { return GetItemObject(index); }
    // Deletes the item's object and clears its flags; the item stays.
    void UnloadItem(int32_t index) override;
    CObject* GetLoadedItem(int32_t index) override;
    // False while a rescan is pending and for an object not of the library's class.
    bool GetFileNameOfObject(const CObject* object, CStr& fileName) override;
    // -1 while a rescan is pending.
    int32_t IndexOfObject(const CObject* object) override;
    bool IsUpToDate() override { return !m_RescanPending; }
    void SetSource(const char* name, const char* folderSpecification, uint32_t flags) override;
    void Register(const char* name, const char* folderSpecification) override;

    // Reads the item's file when the item has no object and is not being read.
    // Never rescans.
    virtual void LoadItem(int32_t index);
    // Makes the object of the item whose file name part is fileName in folder (the
    // item's path below the data root, split at its last separator). Property-file
    // libraries read "<folder>/<fileName>.<scan extension>" (item folders their
    // "Properties.txt") and save the file again when its text changed. The object is
    // kept in the slot while it is read. Null when there is none.
    virtual CObject* LoadItemFile(const CStr& folder, const CStr& fileName, CObject** objectSlot);
    // The value the library registers with.
    virtual void* GetRegistryValue() { return nullptr; }
    // The file the item is saved to: "<folder>/<name>.<item-file extension>", or
    // "<folder>/<folders of the name>/-<last part>/Properties.txt" for item folders.
    // False for an index outside the list.
    bool GetItemFileName(int32_t index, CStr& fileName) override;
    // Deletes every item with its object, last first. Never rescans.
    virtual void Clear();

    // The scan sink's side: a new unloaded item (the sorted flag goes); the new count.
    int32_t AddEntry(const char* name, const CListedFile& listed);
    uint32_t GetEntryCount() const { return m_Entries.GetCount(); }

    const CResourceLibraryParams& GetParams() const { return m_Params; }
    // The base folder of the item names, and the folder listed.
    const CStr& GetFolder() const { return m_Folder; }
    const CStr& GetListFolder() const { return m_ListFolder; }
    const CStr& GetSource() const { return m_Source; }
    // Counts the changes that move items or give one another object: scans, added
    // items, unloads. What a user learned of the items holds while it stays the same.
    uint32_t GetChangeCount() const { return m_ChangeCount; }
    // The file the item was made from, as the listing told of it, while the items are
    // those of the last scan, each from a file of its own (no two listed files merged
    // into one item), with nothing added or unloaded since; else null. Rescans first
    // when a rescan is pending.
    const CListedFile* GetListedFile(int32_t index);

protected:
    // Registered under the name with the folder; nothing is scanned yet.
    CResourceLibraryBase(const char* name, const char* folderSpecification, const CResourceLibraryParams& params);
    // Unnamed and unregistered until SetSource gives it a name.
    explicit CResourceLibraryBase(const CResourceLibraryParams& params);

    // Runs the pending rescan, if any.
    void Rescan();
    // Rebuilds the items from a listing of the folder.
    void Scan(const CStr& folderSpecification, uint32_t flags);

private:
    CResourceLibraryEntry* GetEntry(int32_t index) const;
    // The item whose name equals the name ignoring case, without the file-name part
    // fallback of Find.
    int32_t FindExactName(const char* name, int32_t hint);
    // The item name that a path of an item's file stands for.
    CStr ItemNameOfPath(const char* path) const;
    // Item names from the listed names: the base path, the extension and a leading
    // '-' of the last part removed; names that would leave the folder dropped.
    void NameEntries(const CStr& basePath, const CStr& extension);
    void SortAndMerge();
    void RebuildFolderTree();
    [[noreturn]] void ReportSelfReference(int32_t index);

    CResourceLibraryParams m_Params;
    CGrowArray<CResourceLibraryEntry*> m_Entries;
    CStr m_Folder;
    CStr m_ListFolder;
    CStr m_Name;
    CFolderTree* m_pFolderTree = nullptr;
    bool m_RescanPending = false;
    CStr m_Source;
    uint32_t m_ScanFlags = 0;
    uint32_t m_ChangeCount = 0;
    // The change count the last scan left, and whether it made each item of one file.
    uint32_t m_ListedChangeCount = 0;
    bool m_OneFileAnItem = false;
};

// The library of items of class T:
//
//     CResourceLibrary<CForm> g_GuiForms("GUI Forms", "Resources", LibraryOfFiles("guiform.txt"));
//     CForm* form = g_GuiForms.GetItem(g_GuiForms.FindOrDie("ZMPurchasingLayout"));
//
// A loaded object is of the class its file names, which must be T or derive from
// it; an item whose file names another class gets no object.
template <typename T>
class CResourceLibrary : public CResourceLibraryBase
{
public:
    CResourceLibrary(const char* name, const char* folderSpecification, const CResourceLibraryParams& params)
        : CResourceLibraryBase(name, folderSpecification, params)
    {
    }
    explicit CResourceLibrary(const CResourceLibraryParams& params) : CResourceLibraryBase(params) {}

    // The item's object, loaded on first use; null for an empty library and when the
    // item cannot be loaded (tried again at the next call). An index outside the list
    // stands for item 0. An item asked for while its own file is being read ends the
    // process with the "Fatal Error" report.
    T* GetItem(int32_t index) { return static_cast<T*>(GetItemObject(index)); }

    CClassDescriptor* GetItemClassDescriptor() override { return T::GetStaticDescriptor(); }
};
