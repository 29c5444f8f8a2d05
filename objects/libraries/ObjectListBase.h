#pragma once

#include "objects/lists/NamedList.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CClassDescriptor;
class CLibraryItemState;
class CObject;

// A named list whose items are objects that load on demand and carry a use record
// (CLibraryItemState). The operations on the record's flags take any index: one
// outside the list reads false and changes nothing.
class CObjectListBase : public CNamedList
{
public:
    // Null for an index outside the list.
    virtual CLibraryItemState* GetItemState(int32_t index) = 0;
    // The item's object, loaded on first use.
    virtual CObject* GetItemVirtual(int32_t index) = 0;
    // Deletes the item's object; the item stays.
    virtual void UnloadItem(int32_t index) = 0;
    // The item's object when it is loaded; never loads and never rescans.
    virtual CObject* GetLoadedItem(int32_t index) = 0;

    // The prepared and notified flags of every item off; marked flags stay. Never
    // rescans.
    virtual void ClearPreparedFlags();
    virtual bool IsItemPrepared(int32_t index);
    virtual bool IsItemMarked(int32_t index);
    virtual void SetItemMarked(int32_t index, bool marked);

    virtual CClassDescriptor* GetItemClassDescriptor() = 0;
    // The file of the item that holds the object; false when no item holds it.
    virtual bool GetFileNameOfObject(const CObject* object, CStr& fileName) = 0;
    // The first item that holds the object, -1 when none does.
    virtual int32_t IndexOfObject(const CObject* object) = 0;
    // False while a rescan is pending.
    virtual bool IsUpToDate() = 0;
    // Marks the list for a scan of the folder at its next use; with a name, the list
    // takes it and registers under it (without a folder).
    virtual void SetSource(const char* name, const char* folderSpecification, uint32_t flags) = 0;
    // Takes the name and registers under it with the folder.
    virtual void Register(const char* name, const char* folderSpecification) = 0;

    // The file the item is saved to; false for an index outside the list.
    virtual bool GetItemFileName(int32_t index, CStr& fileName) = 0;

    // Unloads every loaded item, unless a rescan is pending. Nothing is saved.
    void UnloadAllItems();
    // Saves every loaded item marked modified whose file exists back to that file,
    // unless a rescan is pending; a file is written only when its text changes. Items
    // stay loaded and marked. Returns the number of items whose save succeeded.
    uint32_t SaveMarkedItems();
};
