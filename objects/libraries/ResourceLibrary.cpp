/*
 * Turns the files of a folder into a sorted list of named items whose objects load on demand.
 * SetSource only notes the source; the next call that needs the list runs Rescan, and Scan
 * collects entries through the sink and AddEntry, then names, sorts and merges them and rebuilds
 * the folder tree. GetItemObject loads a missing object through LoadItem and the virtual
 * LoadItemFile, then counts the use. The change count rises when entries or objects are dropped or
 * an item is added, which tells users that what they remember may be stale.
 */
#include "objects/libraries/ResourceLibrary.h"

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/libraries/LibraryItemState.h"
#include "objects/libraries/LibraryScanSink.h"
#include "objects/libraries/ResourceLibraryEntry.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "objects/lists/FolderTree.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/DataName.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"
#include "runtime/os/FatalError.h"
#include "runtime/strings/TextHelpers.h"

#include <algorithm>

namespace {

constexpr bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

// The folder followed by '/', unless it is empty or ends in a separator.
CStr FolderPath(const CStr& folder)
{
    CStr path(folder);
    const unsigned length = path.GetLength();
    if (length && !IsSeparator(char(path.GetAt(length - 1))))
        path += '/';
    return path;
}

// The name below the folder: a '/' between them unless the folder is empty or ends
// in a separator.
CStr JoinPath(const CStr& folder, const CStr& name)
{
    CStr path = FolderPath(folder);
    path += name;
    return path;
}

// An absent extension gives an empty text rather than a lone dot, so appending it changes nothing;
// "txt" gives ".txt".
CStr DotExtension(const char* extension)
{
    CStr text;
    if (extension && *extension) {
        text = ".";
        text += extension;
    }
    return text;
}

// Folded for comparing paths: letters in lower case, '\' as '/'.
unsigned FoldPathChar(char ch) { return ch == '\\' ? '/' : FoldLower(static_cast<unsigned char>(ch)); }

bool HasPathPrefix(const char* name, unsigned nameLength, const CStr& prefix)
{
    const unsigned length = prefix.GetLength();
    if (length > nameLength)
        return false;
    const char* text = prefix.GetText();
    for (unsigned i = 0; i < length; ++i)
        if (FoldPathChar(name[i]) != FoldPathChar(text[i]))
            return false;
    return true;
}

bool HasSuffixNoCase(const char* name, unsigned nameLength, const CStr& suffix)
{
    const unsigned length = suffix.GetLength();
    // The length test must come first: with a suffix longer than the name, the start pointer would
    // lie before the text.
    return length <= nameLength && CompareTextNoCaseN(name + nameLength - length, suffix.GetText(), length) == 0;
}

} // namespace

CResourceLibraryBase::CResourceLibraryBase(const char* name, const char* folderSpecification,
                                           const CResourceLibraryParams& params)
    : m_Params(params)
{
    Register(name, folderSpecification);
}

CResourceLibraryBase::CResourceLibraryBase(const CResourceLibraryParams& params) : m_Params(params) {}

CResourceLibraryBase::~CResourceLibraryBase()
{
    // Unregistered first, so that the registry no longer leads to this library while its items are
    // being deleted.
    CResourceLibraryRegistry::Unregister(this);
    Clear();
    delete m_pFolderTree;
}

// ---------------------------------------------------------------------------
// Sources and scans

void CResourceLibraryBase::SetSource(const char* name, const char* folderSpecification, uint32_t flags)
{
    // Counted now, not only when the rescan runs: what a user learned of the items no
    // longer holds from here on.
    m_RescanPending = true;
    ++m_ChangeCount;
    m_Source = folderSpecification ? folderSpecification : "";
    m_ScanFlags = flags;
    // Without a name the library keeps its present name and registration, and only the source
    // changes.
    if (name) {
        m_Name = name;
        CResourceLibraryRegistry::GetInstance().Register(name, nullptr, this, GetRegistryValue(), 0);
    }
}

void CResourceLibraryBase::Register(const char* name, const char* folderSpecification)
{
    m_Name = name ? name : "";
    CResourceLibraryRegistry::GetInstance().Register(name, folderSpecification, this, GetRegistryValue(), 0);
}

void CResourceLibraryBase::Rescan()
{
    if (!m_RescanPending)
        return;
    // Reset before the scan, so that a list call made while scanning returns from Rescan at once
    // instead of starting a second scan.
    m_RescanPending = false;
    Scan(m_Source, m_ScanFlags);
}

void CResourceLibraryBase::Scan(const CStr& folderSpecification, uint32_t flags)
{
    CStr extension = DotExtension(m_Params.m_ScanExtension);
    // This deletes the entries of the previous scan, so object pointers handed out earlier are
    // invalid after a rescan.
    Clear();

    // Copies first: the text given may be one of the two folders.
    const CStr folders(folderSpecification);
    m_Folder = folders;
    m_ListFolder = folders;
    // A '|' separates the base folder from the part that is searched. "Art|Menus" searches
    // "Art/Menus" but names items relative to "Art", so with the extension "tga" the file
    // "Art/Menus/Logo.tga" becomes the item "Menus/Logo". Without a bar both folders are the same.
    const int bar = folders.FindChar('|');
    if (bar >= 0) {
        m_ListFolder.SetAt(unsigned(bar), '/');
        m_Folder.AssignLeft(folders, unsigned(bar));
    }
    CStr listPath = FolderPath(m_ListFolder);
    CStr basePath = FolderPath(m_Folder);

    CLibraryScanSink sink(*this);
    CFileSearchSpec search;
    if (m_Params.m_Items == ELibraryItems::DashFolders)
        search.SetSubfolders(listPath.GetText(), true);
    else
        search.SetFolderAndExtension(listPath.GetText(), m_Params.m_ScanExtension);
    search.SetMode(CFileSearchSpec::kModeSkipDashed);
    CFileSystem::ListFiles(sink, search, flags);

    // The cache folder is searched only if the source folder gave nothing. The base path and the
    // extension change along with it, so that NameEntries strips the right parts. m_Folder keeps
    // the source folder, and item file names are still built from that.
    if (m_Entries.GetCount() == 0) {
        const CStr cache(CFileSystem::GetCacheFolderName());
        listPath = FolderPath(JoinPath(cache, m_ListFolder));
        basePath = FolderPath(JoinPath(cache, m_Folder));
        extension = DotExtension(m_Params.m_CacheExtension);
        CLibraryScanSink cacheSink(*this);
        CFileSearchSpec cacheSearch;
        cacheSearch.SetFolderAndExtension(listPath.GetText(), m_Params.m_CacheExtension);
        cacheSearch.SetMode(CFileSearchSpec::kModeSkipDashed);
        CFileSystem::ListFiles(cacheSink, cacheSearch, flags);
    }

    // Assumed until SortAndMerge finds two files that give the same item name.
    m_OneFileAnItem = true;
    if (m_Entries.GetCount() > 0) {
        NameEntries(basePath, extension);
        SortAndMerge();
    }
    RebuildFolderTree();
    // Taken last, after Clear has raised the count; GetListedFile trusts the listed sizes and
    // times only while both counts are equal.
    m_ListedChangeCount = m_ChangeCount;
}

int32_t CResourceLibraryBase::AddEntry(const char* name, const CListedFile& listed)
{
    CResourceLibraryEntry* entry = new CResourceLibraryEntry(CStr(name ? name : ""), listed);
    if (entry) {
        // An unchanged count after Add means that the array did not take the entry, which is then
        // deleted here because nothing else holds it.
        const uint32_t count = m_Entries.GetCount();
        m_Entries.Add(entry);
        if (m_Entries.GetCount() == count)
            delete entry;
    }
    // The new entry sits at the end, so lookups must not use the binary search until the list is
    // sorted again. The result is the new entry count, not an index.
    SetSorted(false);
    return int32_t(m_Entries.GetCount());
}

// Turns listed file names into item names and closes the gaps in place. With 5 entries of which 2
// are rejected, kept ends at 3 and the last 2 slots are cut off. Those slots hold pointers that
// were moved or deleted, so they are removed without another delete.
void CResourceLibraryBase::NameEntries(const CStr& basePath, const CStr& extension)
{
    uint32_t kept = 0;
    CStr name;
    for (uint32_t i = 0; i < m_Entries.GetCount(); ++i) {
        CResourceLibraryEntry* entry = m_Entries[i];
        const char* listed = entry->m_Name.GetText();
        unsigned length = entry->m_Name.GetLength();
        if (HasPathPrefix(listed, length, basePath)) {
            // These are views into the entry's own text, so the result is built in a separate
            // string before the entry's name is replaced.
            listed += basePath.GetLength();
            length -= basePath.GetLength();
        }
        if (extension.IsNotEmpty() && HasSuffixNoCase(listed, length, extension))
            length -= extension.GetLength();
        name.Assign(listed, length);
        name.ReplaceChar('\\', '/');
        // Only the last path part loses a leading '-', and only one: "Menus/-Main" becomes
        // "Menus/Main", while a dash in front of a folder stays.
        const unsigned ownStart = unsigned(FileNamePart(name.GetText()) - name.GetText());
        if (name.GetAt(ownStart) == '-')
            name.Delete(ownStart, 1);
        // Item names are later joined into the paths that are loaded and saved, so a name that
        // fails this check gets no item.
        if (!IsSafeDataName(name.GetText(), name.GetLength())) {
            delete entry;
            continue;
        }
        entry->m_Name = name;
        m_Entries[kept++] = entry;
    }
    while (m_Entries.GetCount() > kept)
        m_Entries.RemoveAt(m_Entries.GetCount() - 1);
}

void CResourceLibraryBase::SortAndMerge()
{
    const uint32_t count = m_Entries.GetCount();
    // std::sort does not preserve the order of equal names, so which of them ends up first, and is
    // kept below, is not fixed.
    if (count >= 2)
        std::sort(m_Entries.begin(), m_Entries.end(), [](const CResourceLibraryEntry* a, const CResourceLibraryEntry* b) {
            return CompareItemNames(a->m_Name, b->m_Name) < 0;
        });
    SetSorted(true);
    // Of a run of equal names the first stays; the files it stands for load by name.
    uint32_t kept = count ? 1 : 0;
    // Equal names are neighbours after the sort, so comparing with the last kept entry is enough:
    // A, B, B, C becomes A, B, C.
    for (uint32_t i = 1; i < count; ++i) {
        CResourceLibraryEntry* entry = m_Entries[i];
        if (CompareItemNames(entry->m_Name, m_Entries[kept - 1]->m_Name) == 0) {
            delete entry;
            // One merge is enough to make GetListedFile return null for the whole list, because an
            // entry's size and time may then belong to a different file than the one that loads.
            m_OneFileAnItem = false;
            continue;
        }
        m_Entries[kept++] = entry;
    }
    while (m_Entries.GetCount() > kept)
        m_Entries.RemoveAt(m_Entries.GetCount() - 1);
}

void CResourceLibraryBase::RebuildFolderTree()
{
    // An existing tree is refilled rather than replaced, so a pointer from GetFolderTree still
    // points to the tree after a rescan.
    if (m_pFolderTree) {
        m_pFolderTree->Rebuild(this);
        return;
    }
    m_pFolderTree = new CFolderTree(this);
}

// ---------------------------------------------------------------------------
// The list of items

CResourceLibraryEntry* CResourceLibraryBase::GetEntry(int32_t index) const
{
    // Tests the index against the entries as they are now, without a rescan. Callers that must see
    // a pending source call Rescan first.
    return index >= 0 && uint32_t(index) < m_Entries.GetCount() ? m_Entries[uint32_t(index)] : nullptr;
}

uint32_t CResourceLibraryBase::GetCount()
{
    Rescan();
    return m_Entries.GetCount();
}

const char* CResourceLibraryBase::GetItemName(int32_t index)
{
    // The text belongs to the entry, so the pointer must not be kept beyond a rescan.
    Rescan();
    const CResourceLibraryEntry* entry = GetEntry(index);
    return entry ? entry->m_Name.GetText() : nullptr;
}

CStr CResourceLibraryBase::GetItemNameString(int32_t index)
{
    Rescan();
    const CResourceLibraryEntry* entry = GetEntry(index);
    return entry ? entry->m_Name : CStr();
}

int32_t CResourceLibraryBase::FindItem(const CStr& name, int32_t hint)
{
    Rescan();
    CStr storage;
    const char* text = NarrowNameText(name, storage);
    if (!text)
        return -1;
    // Tries the text as an item name first, then as the path of an item's file, and last hands the
    // reduced name to FindByFileName. The hint helps only the first try, as it was given for the
    // original text.
    int32_t index = FindExactName(text, hint);
    if (index >= 0)
        return index;
    const CStr itemName = ItemNameOfPath(text);
    index = FindExactName(itemName.GetText(), -1);
    return index >= 0 ? index : FindByFileName(itemName.GetText());
}

int32_t CResourceLibraryBase::FindExactName(const char* name, int32_t hint)
{
    if (IsSorted())
        return BinarySearch(name, hint);
    // In an unsorted list the hint saves the walk through all entries if it already names the
    // item; a wrong or outside hint costs only this test.
    const CResourceLibraryEntry* hinted = GetEntry(hint);
    if (hinted && CompareItemNames(hinted->m_Name, name) == 0)
        return hint;
    for (uint32_t i = 0; i < m_Entries.GetCount(); ++i)
        if (CompareItemNames(m_Entries[i]->m_Name, name) == 0)
            return int32_t(i);
    return -1;
}

// Undoes what NameEntries strips, for paths given by callers. With the folder "Art" and the scan
// extension "tga", "Art\Menus\-Logo.tga" becomes "Menus/Logo".
CStr CResourceLibraryBase::ItemNameOfPath(const char* path) const
{
    CStr name(path);
    name.ReplaceChar('\\', '/');
    name.StripPrefixNoCase(FolderPath(m_Folder));
    if (m_Params.m_Items == ELibraryItems::DashFolders) {
        name.StripSuffixNoCase("/Properties.txt");
    } else if (!name.StripSuffixNoCase(DotExtension(m_Params.m_ScanExtension))) {
        name.StripSuffixNoCase(DotExtension(m_Params.m_ItemFileExtension));
    }
    const unsigned ownStart = unsigned(FileNamePart(name.GetText()) - name.GetText());
    if (name.GetAt(ownStart) == '-')
        name.Delete(ownStart, 1);
    return name;
}

CFolderTree* CResourceLibraryBase::GetFolderTree()
{
    Rescan();
    return m_pFolderTree;
}

const CListedFile* CResourceLibraryBase::GetListedFile(int32_t index)
{
    Rescan();
    const CResourceLibraryEntry* entry = GetEntry(index);
    // The listed data is given out only if no names were merged and nothing was unloaded, added or
    // cleared since the scan.
    return entry && m_OneFileAnItem && m_ChangeCount == m_ListedChangeCount ? &entry->m_Listed : nullptr;
}

bool CResourceLibraryBase::IsItemLoaded(int32_t index)
{
    const CResourceLibraryEntry* entry = GetEntry(index);
    return entry && entry->m_pObject;
}

bool CResourceLibraryBase::IsItemLoading(int32_t index)
{
    const CResourceLibraryEntry* entry = GetEntry(index);
    return entry && entry->m_Loading;
}

CLibraryItemState* CResourceLibraryBase::GetItemState(int32_t index)
{
    CResourceLibraryEntry* entry = GetEntry(index);
    return entry ? &entry->m_State : nullptr;
}

CObject* CResourceLibraryBase::GetLoadedItem(int32_t index)
{
    const CResourceLibraryEntry* entry = GetEntry(index);
    return entry ? entry->m_pObject : nullptr;
}

// ---------------------------------------------------------------------------
// Objects

CObject* CResourceLibraryBase::GetItemObject(int32_t index)
{
    Rescan();
    const uint32_t count = m_Entries.GetCount();
    if (count == 0)
        return nullptr;
    // The cast turns a negative index into a very large number, so one test catches both ends: -1
    // and an index past the end both give item 0.
    if (uint32_t(index) >= count)
        index = 0;
    CResourceLibraryEntry* entry = m_Entries[uint32_t(index)];
    // An entry that is still loading can be asked for here only from within its own load, directly
    // or through other items (A loads B, B asks for A).
    if (entry->m_Loading)
        ReportSelfReference(index);
    // A failed load leaves the object null, so the next request tries again. The use is counted
    // after the load because LoadItem resets the count; the first request therefore leaves it at
    // 1.
    if (!entry->m_pObject)
        LoadItem(index);
    // The load may have added items and moved the array, never the entry.
    entry->m_State.Touch();
    return entry->m_pObject;
}

CClassDescriptor* CResourceLibraryBase::GetItemClass(int32_t index)
{
    // Asking for the class loads the item and counts as a use.
    const CObject* object = GetItemObject(index);
    return object ? object->GetClassDescriptor() : nullptr;
}

void CResourceLibraryBase::ReportSelfReference(int32_t index)
{
    CStr text("Got stuck in an infinite loop while trying to load \"");
    const char* name = GetItemName(index);
    text += name ? name : "";
    text += "\".  This is usually caused by that file refering to itself.  The actions in this file need to be "
            "re-scripted to go through a canned object or relay or some other indirect method";
    ReportFatalError("Fatal Error", text.GetText());
}

void CResourceLibraryBase::LoadItem(int32_t index)
{
    CResourceLibraryEntry* entry = GetEntry(index);
    if (!entry || entry->m_pObject || entry->m_Loading)
        return;
    // Stays set during LoadItemFile, which may ask the library for further items; GetItemObject
    // recognises a circular load by it.
    entry->m_Loading = true;
    CStr folder, fileName;
    CStr::SplitPath(JoinPath(m_Folder, entry->m_Name), &folder, &fileName);
    CObject* object = LoadItemFile(folder, fileName, &entry->m_pObject);
    // Only an object of the library's class may be handed out as one.
    if (object && !object->IsKindOf(GetItemClassDescriptor())) {
        // The slot passed to the loader may already point to this object; the assignment below
        // sets it to null, so no pointer to the deleted object remains.
        delete object;
        object = nullptr;
    }
    entry->m_pObject = object;
    entry->m_Loading = false;
    // Runs after a failed load too, so the load count includes failed attempts.
    entry->m_State.ResetUseCount();
}

CObject* CResourceLibraryBase::LoadItemFile(const CStr& folder, const CStr& fileName, CObject** objectSlot)
{
    CStr file;
    if (m_Params.m_Items == ELibraryItems::DashFolders) {
        file.SetItemPath(folder.GetText(), fileName.GetText(), "Properties.txt");
    } else {
        // Loading uses the scan extension, while GetItemFileName uses the item file extension; a
        // library whose items are saved to another kind of file must override this method.
        file = JoinPath(folder, fileName);
        file += DotExtension(m_Params.m_ScanExtension);
    }
    // The class is checked before the re-save, so a file of another class is not
    // rewritten.
    return LoadObjectFromFile(file.GetText(), 0, true, objectSlot, EPropertySource::Own, GetItemClassDescriptor());
}

bool CResourceLibraryBase::GetItemFileName(int32_t index, CStr& fileName)
{
    Rescan();
    const CResourceLibraryEntry* entry = GetEntry(index);
    if (!entry)
        return false;
    if (m_Params.m_Items == ELibraryItems::DashFolders) {
        fileName.SetItemPath(m_Folder.GetText(), entry->m_Name.GetText(), "Properties.txt");
        return true;
    }
    // With the folder "Art", the item "Menus/Logo" and the item file extension "txt" this gives
    // "Art/Menus/Logo.txt". The file need not exist.
    fileName = JoinPath(m_Folder, entry->m_Name);
    fileName += DotExtension(m_Params.m_ItemFileExtension);
    return true;
}

bool CResourceLibraryBase::GetFileNameOfObject(const CObject* object, CStr& fileName)
{
    // A pending rescan is not run here, because it would delete the loaded objects, including the
    // one being asked about.
    if (m_RescanPending || !object || !object->IsKindOf(GetItemClassDescriptor()))
        return false;
    const int32_t index = IndexOfObject(object);
    return index >= 0 && GetItemFileName(index, fileName);
}

int32_t CResourceLibraryBase::IndexOfObject(const CObject* object)
{
    // Null is refused up front, since it would otherwise match the first entry that is not loaded.
    if (m_RescanPending || !object)
        return -1;
    for (uint32_t i = 0; i < m_Entries.GetCount(); ++i)
        if (m_Entries[i]->m_pObject == object)
            return int32_t(i);
    return -1;
}

void CResourceLibraryBase::UnloadItem(int32_t index)
{
    Rescan();
    CResourceLibraryEntry* entry = GetEntry(index);
    if (!entry || !entry->m_pObject)
        return;
    // Nothing is saved before the object goes, and the marked flag is cleared with the others, so
    // changes that must last have to be saved beforehand. The entry and its counts stay.
    entry->DeleteObject();
    entry->m_State.ClearFlags();
    entry->m_Loading = false;
    ++m_ChangeCount;
}

void CResourceLibraryBase::Clear()
{
    ++m_ChangeCount;
    while (m_Entries.GetCount() > 0) {
        const uint32_t last = m_Entries.GetCount() - 1;
        CResourceLibraryEntry* entry = m_Entries[last];
        // The entry leaves the array before it is deleted, so a lookup made during the deletion
        // cannot find it. Going from the end avoids moving the remaining entries.
        m_Entries.RemoveAt(last);
        delete entry;
    }
}

void CResourceLibraryBase::PrepareItem(int32_t index)
{
    Rescan();
    CResourceLibraryEntry* entry = GetEntry(index);
    if (!entry)
        return;
    // Set before the load, and it stays set even if no object results.
    entry->m_State.m_Prepared = true;
    CObject* object = GetItemObject(index);
    // Properties are notified once, until ClearPreparedFlags or an unload resets the flag. It is
    // set before the call so that preparing the same item again from within NotifyProperties does
    // not notify twice.
    if (!entry->m_State.m_Notified) {
        entry->m_State.m_Notified = true;
        if (object)
            object->NotifyProperties();
    }
}

int32_t CResourceLibraryBase::AddItem(const CStr& name)
{
    Rescan();
    // Brought to the form of scanned names: with the item file extension "txt", "Menus\New.txt"
    // becomes "Menus/New".
    CStr itemName(name);
    itemName.MakeNarrow();
    itemName.ReplaceChar('\\', '/');
    const CStr extension = DotExtension(m_Params.m_ItemFileExtension);
    if (extension.IsNotEmpty())
        itemName.StripSuffixNoCase(extension);
    if (!IsSafeDataName(itemName.GetText(), itemName.GetLength()))
        return -1;
    const CClassDescriptor* itemClass = GetItemClassDescriptor();
    CObject* object = itemClass ? itemClass->Construct() : nullptr;
    if (!object)
        return -1;
    object->ResetToDefaults();
    CResourceLibraryEntry* entry = new CResourceLibraryEntry(itemName);
    if (!entry) {
        delete object;
        return -1;
    }
    // From here the object belongs to the entry, so the failure path below deletes only the entry.
    entry->m_pObject = object;
    const uint32_t index = m_Entries.Add(entry);
    // An index that is not below the count means that the array did not take the entry.
    if (index >= m_Entries.GetCount()) {
        delete entry;
        return -1;
    }
    // The new item stays at the end, which keeps the other indexes and the returned one valid;
    // lookups compare one by one until a scan sorts the list again.
    SetSorted(false);
    ++m_ChangeCount;
    RebuildFolderTree();
    SaveObject(object);
    return int32_t(index);
}
