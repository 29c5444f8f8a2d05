#pragma once

// objects/lists/: the list interface of every named collection (here), CNamedList,
// CNamedStringList, CStaticNameList, the folder tree CFolderTree, the case-insensitive
// name index CNameIndex (NameIndex.h) and the flat list view CVirtualArray
// (VirtualArray.h).

#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CClassDescriptor;
class CFolderTree;
class CObject;

// The file whose reading caused the current work, quoted by the fatal reports. The
// loaders swap it in and out around every read; "Program.EXE" between reads. It is
// built by a static initialiser, so other static initialisers must not use it.
extern CStr g_CurrentFileName;

// The one order of item names: 'A'-'Z' folded to lower case, then unsigned
// characters (narrow bytes stand for the UTF-16 units of the same value). A list
// that marks itself sorted must have sorted its names with this order, because the
// binary search probes with it. Negative, zero or positive.
int CompareItemNames(const char* a, const char* b);
int CompareItemNames(const CStr& a, const char* b);
int CompareItemNames(const CStr& a, const CStr& b);

// The file-name part of a name: what follows its last '/' or '\' (the whole name
// when it has neither).
const char* FileNamePart(const char* name);

// The interface of every named collection: index access, lookup by name with a
// hint, binary search for sorted lists, lookup by file-name part, and the fatal
// "not found" report. Indices are signed; lookups take a hint (-1 for none) and
// answer an index or -1. A hint or an index outside the list is never read. Item
// names are narrow text; the pointer GetItemName answers stays valid until the list
// changes. Lists allocate through the small-block pool.
class CListInterface : public CEngineAllocated
{
public:
    CListInterface() = default;
    virtual ~CListInterface() = default;
    CListInterface(const CListInterface&) = delete;
    CListInterface& operator=(const CListInterface&) = delete;

    // Null for an index outside the list.
    virtual const char* GetItemName(int32_t index) = 0;
    // Empty for an index outside the list.
    virtual CStr GetItemNameString(int32_t index) = 0;
    virtual const CStr& GetItemText(int32_t index);
    virtual CStr GetItemLabel(int32_t index);
    virtual void SetItemText(int32_t index, const CStr& text);

    virtual int32_t FindNameString(const CStr& name, int32_t hint = -1) = 0;
    virtual int32_t Find(const char* name, int32_t hint = -1) = 0;
    // As FindNameString and Find; a name that is not there ends the process with the
    // "Fatal Not Found Error" report.
    int32_t FindOrDie(const CStr& name, int32_t hint = -1);
    int32_t FindOrDie(const char* name, int32_t hint = -1);

    virtual CStr GetListName();
    virtual const char* GetFolderName();
    virtual bool CanCreateItemObjects();
    virtual CObject* GetItemObject(int32_t index);
    virtual CClassDescriptor* GetItemClass(int32_t index);
    virtual CObject* GetItemObjectForEdit(int32_t index);
    virtual bool IsItemLoaded(int32_t index);
    virtual bool IsItemLoading(int32_t index);
    virtual CFolderTree* GetFolderTree();
    virtual void PrepareItem(int32_t index);
    virtual const char* GetEmptyText();

    virtual void RemoveAll();
    // The index of the new item, -1 when the list adds none.
    virtual int32_t AddItem(const CStr& name);
    virtual int32_t AddItem(const char* name);
    virtual void RemoveAt(int32_t index);
    virtual void SwapItems(int32_t a, int32_t b);
    virtual uint32_t GetCount() = 0;
    virtual bool IsItemEnabled(int32_t index);
    virtual void SetItemEnabled(int32_t index, bool enabled);
    virtual bool IsItemSelectable(int32_t index);

    // Binary search over names in CompareItemNames order. The first probe is the
    // hint, or the middle when there is none; a name starting with '!' probes 0 first.
    int32_t BinarySearch(const CStr& name, int32_t hint = -1);
    int32_t BinarySearch(const char* name, int32_t hint = -1);
    // BinarySearch, then FindByFileName.
    int32_t FindSorted(const CStr& name, int32_t hint = -1);
    int32_t FindSorted(const char* name, int32_t hint = -1);
    // The first item whose file-name part equals the name's, ignoring case.
    int32_t FindByFileName(const CStr& name);
    int32_t FindByFileName(const char* name);

    bool IsValidIndex(int32_t index) { return index >= 0 && uint32_t(index) < GetCount(); }

protected:
    // A searched name as narrow text, in storage when it has to be narrowed. Item
    // names are narrow, so a wide name holding a unit above 255 can equal none of
    // them: the answer is then null.
    static const char* NarrowNameText(const CStr& name, CStr& storage);
    // The name's file-name part as narrow text, or null as NarrowNameText gives it.
    static const char* NarrowFileNamePart(const CStr& name, CStr& storage);
    // The first item from 0 up whose name equals the name; the hint is tried first.
    int32_t FindLinear(const char* name, int32_t hint);
    int32_t FindLinear(const CStr& name, int32_t hint);
    // The folder name when it is neither empty nor the list name, else null.
    const char* GetDistinctFolderName(const CStr& listName);

private:
    // Ends the process with the "not found" report; under a content check, reports
    // the name to it instead and returns the item that stands for it (the first, or
    // -1 in an empty list).
    int32_t ReportNotFound(const CStr& name);
};
