/*
 * Supplies the name lookups that lists share, the order they compare names in, the default answers
 * of a list and the handling of a name that is missing. A concrete list provides its count, names
 * and Find; FindLinear serves unsorted names and FindSorted sorted ones, and both fall back to
 * matching the file-name part alone. Wide names are narrowed before the search, because item names
 * are narrow. FindOrDie calls the list's own lookup and hands a miss to ReportNotFound, which
 * either tells the active content check and answers a substitute index, or ends the process.
 */
#include "objects/lists/ListInterface.h"

#include "objects/propertyfiles/ContentCheck.h"
#include "runtime/os/FatalError.h"
#include "runtime/strings/StrBuilder.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

namespace {

// ReportNotFound compares with this text to tell that no file is being read, so code that resets
// g_CurrentFileName has to restore exactly this text.
const char kNoCurrentFile[] = "Program.EXE";

} // namespace

CStr g_CurrentFileName(kNoCurrentFile);

namespace {

constexpr bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

// The terminating zero is compared like any character, so a shorter string never equals a longer
// one and neither is read past its end.
bool EqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const unsigned ca = FoldLower(static_cast<unsigned char>(*a));
        if (ca != FoldLower(static_cast<unsigned char>(*b)))
            return false;
        if (!ca)
            return true;
    }
}

// There is no test for the end of the text, so both strings must hold at least count characters.
bool EqualNoCaseN(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (FoldLower(static_cast<unsigned char>(a[i])) != FoldLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The text a report shows for a string.
CStr ReportText(const CStr& text) { return text.ToNarrowText(); }

} // namespace

// Null is compared as empty text, so a null item name does not stop a search.
int CompareItemNames(const char* a, const char* b) { return CompareTextNoCase(a ? a : "", b ? b : ""); }

int CompareItemNames(const CStr& a, const char* b)
{
    if (!a.IsWide())
        return CompareItemNames(a.GetText(), b);
    if (!b)
        b = "";
    // Ends at the first difference or where both names end, so b is not read beyond its zero. This
    // relies on GetAt giving 0 at the end of a.
    for (unsigned i = 0;; ++i) {
        const int ca = int(FoldLower(a.GetAt(i)));
        // Through unsigned char a byte such as 0xE9 counts as 233 even where char is signed, which
        // matches the UTF-16 unit of that value.
        const int cb = int(FoldLower(static_cast<unsigned char>(b[i])));
        if (ca != cb || !ca)
            return ca - cb;
    }
}

int CompareItemNames(const CStr& a, const CStr& b)
{
    // From here on b is wide, while a may be of either kind.
    if (!b.IsWide())
        return CompareItemNames(a, b.GetText());
    for (unsigned i = 0;; ++i) {
        const int ca = int(FoldLower(a.GetAt(i)));
        const int cb = int(FoldLower(b.GetAt(i)));
        if (ca != cb || !ca)
            return ca - cb;
    }
}

// The answer points into name and lasts only as long as that text. A name that ends in a separator
// gives an empty part.
const char* FileNamePart(const char* name)
{
    if (!name)
        return "";
    const char* part = name;
    for (const char* p = name; *p; ++p)
        if (IsSeparator(*p))
            part = p + 1;
    return part;
}

// The answer points into name or into storage, so both must stay alive and unchanged while it is
// used. Callers must tell null, a name no item can equal, from an empty name.
const char* CListInterface::NarrowNameText(const CStr& name, CStr& storage)
{
    if (!name.IsWide())
        return name.GetText();
    const unsigned length = name.GetLength();
    for (unsigned i = 0; i < length; ++i)
        if (name.GetAt(i) > 255)
            return nullptr;
    storage = name;
    storage.MakeNarrow();
    return storage.GetText();
}

// The answer is a reference, so the empty text is a static that outlives the call.
const CStr& CListInterface::GetItemText(int32_t)
{
    static const CStr empty;
    return empty;
}

CStr CListInterface::GetItemLabel(int32_t index) { return GetItemNameString(index); }
void CListInterface::SetItemText(int32_t, const CStr&) {}
CStr CListInterface::GetListName() { return CStr(); }
const char* CListInterface::GetFolderName() { return nullptr; }
bool CListInterface::CanCreateItemObjects() { return false; }
CObject* CListInterface::GetItemObject(int32_t) { return nullptr; }
CClassDescriptor* CListInterface::GetItemClass(int32_t) { return nullptr; }
// A list that overrides GetItemObject gets the same object for editing unless it overrides this as
// well.
CObject* CListInterface::GetItemObjectForEdit(int32_t index) { return GetItemObject(index); }
bool CListInterface::IsItemLoaded(int32_t) { return false; }
bool CListInterface::IsItemLoading(int32_t) { return false; }
CFolderTree* CListInterface::GetFolderTree() { return nullptr; }
void CListInterface::PrepareItem(int32_t) {}
const char* CListInterface::GetEmptyText() { return ""; }
// By default the calls that change a list do nothing and AddItem answers -1, so a list that can
// change has to override them.
void CListInterface::RemoveAll() {}
int32_t CListInterface::AddItem(const CStr&) { return -1; }
int32_t CListInterface::AddItem(const char*) { return -1; }
void CListInterface::RemoveAt(int32_t) {}
void CListInterface::SwapItems(int32_t, int32_t) {}
bool CListInterface::IsItemEnabled(int32_t) { return true; }
void CListInterface::SetItemEnabled(int32_t, bool) {}
bool CListInterface::IsItemSelectable(int32_t) { return true; }

int32_t CListInterface::FindLinear(const char* name, int32_t hint)
{
    if (!name)
        name = "";
    // The hint counts only if the item there has the name. Among duplicates a matching hint wins
    // over an earlier item; otherwise the lowest index is found.
    if (IsValidIndex(hint)) {
        const char* item = GetItemName(hint);
        if (item && EqualNoCase(item, name))
            return hint;
    }
    const uint32_t count = GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        const char* item = GetItemName(int32_t(i));
        if (item && EqualNoCase(item, name))
            return int32_t(i);
    }
    // Reached only after the whole scan has missed, so a full match anywhere in the list goes
    // before a match of the file-name part.
    return FindByFileName(name);
}

int32_t CListInterface::FindLinear(const CStr& name, int32_t hint)
{
    CStr storage;
    const char* narrow = NarrowNameText(name, storage);
    // A name that can't be narrowed may still be found: the wide characters may be in its folder
    // part alone, which FindByFileName cuts off.
    return narrow ? FindLinear(narrow, hint) : FindByFileName(name);
}

int32_t CListInterface::BinarySearch(const char* name, int32_t hint)
{
    const uint32_t count = GetCount();
    if (count == 0)
        return -1;
    if (!name)
        name = "";
    // Signed 64-bit bounds let high drop to -1 and keep low + high from overflowing.
    int64_t low = 0;
    int64_t high = int64_t(count) - 1;
    // A stale hint is no hint; names starting with '!' sort before letters and digits.
    int64_t probe = IsValidIndex(hint) ? hint : high / 2;
    if (name[0] == '!')
        probe = 0;
    // Looking for 'e' in a, b, c, d, e without a hint probes 2, 3 and 4. Among equal names the
    // first one probed is returned, which need not be the lowest index.
    while (high >= low) {
        const int order = CompareItemNames(GetItemName(int32_t(probe)), name);
        if (order == 0)
            return int32_t(probe);
        if (order < 0)
            low = probe + 1;
        else
            high = probe - 1;
        probe = (low + high) / 2;
    }
    return -1;
}

int32_t CListInterface::BinarySearch(const CStr& name, int32_t hint)
{
    CStr storage;
    const char* narrow = NarrowNameText(name, storage);
    return narrow ? BinarySearch(narrow, hint) : -1;
}

int32_t CListInterface::FindSorted(const char* name, int32_t hint)
{
    // The search needs sorted names, but the fallback does not: it scans from item 0, so a miss
    // costs a pass over the whole list.
    const int32_t index = BinarySearch(name, hint);
    return index >= 0 ? index : FindByFileName(name);
}

int32_t CListInterface::FindSorted(const CStr& name, int32_t hint)
{
    const int32_t index = BinarySearch(name, hint);
    return index >= 0 ? index : FindByFileName(name);
}

int32_t CListInterface::FindByFileName(const char* name)
{
    const char* part = FileNamePart(name);
    const size_t partLength = std::strlen(part);
    const uint32_t count = GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        const char* item = GetItemName(int32_t(i));
        if (!item)
            continue;
        // For 'wait' (4) and 'Cursors/Wait' (12) the tail starts at 8, just after the '/', and
        // matches. In 'Await' the tail follows an 'A', so that item is passed over.
        const size_t length = std::strlen(item);
        if (length < partLength)
            continue;
        // The part holds no separator, so a matching tail is the item's whole
        // file-name part when a separator or the start comes before it.
        const char* tail = item + (length - partLength);
        if (tail != item && !IsSeparator(tail[-1]))
            continue;
        if (EqualNoCaseN(tail, part, partLength))
            return int32_t(i);
    }
    return -1;
}

const char* CListInterface::NarrowFileNamePart(const CStr& name, CStr& storage)
{
    if (!name.IsWide())
        return FileNamePart(name.GetText());
    // The folder part is cut off before narrowing, so wide characters in it do not spoil the
    // lookup.
    const unsigned length = name.GetLength();
    unsigned start = 0;
    for (unsigned i = 0; i < length; ++i)
        if (name.GetAt(i) == '/' || name.GetAt(i) == '\\')
            start = i + 1;
    return NarrowNameText(name.Mid(start), storage);
}

int32_t CListInterface::FindByFileName(const CStr& name)
{
    CStr storage;
    const char* part = NarrowFileNamePart(name, storage);
    return part ? FindByFileName(part) : -1;
}

int32_t CListInterface::FindOrDie(const CStr& name, int32_t hint)
{
    // The virtual lookup runs, so the list's own way of searching applies. Under a content check a
    // miss can answer 0, so the result does not prove that the name was found.
    const int32_t index = FindNameString(name, hint);
    return index >= 0 ? index : ReportNotFound(name);
}

int32_t CListInterface::FindOrDie(const char* name, int32_t hint)
{
    const int32_t index = Find(name, hint);
    return index >= 0 ? index : ReportNotFound(CStr(name));
}

const char* CListInterface::GetDistinctFolderName(const CStr& listName)
{
    const char* folder = GetFolderName();
    // Keeps the report from giving one name as both list and folder; the comparison ignores letter
    // case.
    if (!folder || !*folder || CompareItemNames(listName, folder) == 0)
        return nullptr;
    return folder;
}

int32_t CListInterface::ReportNotFound(const CStr& name)
{
    // With a check active the miss is recorded and the caller goes on, so one run can report
    // several missing names.
    if (CContentCheck::GetActive()) {
        const CStr listName = GetListName();
        const char* folder = GetFolderName();
        CStr message;
        if (listName.IsNotEmpty())
            message.Format("\"%s\" is not in the \"%s\" list", name.GetText(), listName.GetText());
        else if (folder && *folder)
            message.Format("\"%s\" is not in the \"%s\" folder", name.GetText(), folder);
        else
            message.Format("\"%s\" is not found", name.GetText());
        // A lookup made while a file is read names that file (up to the keys the
        // nested reads add after ':').
        const int colon = g_CurrentFileName.FindChar(uint16_t(':'));
        // 'Menu.txt:Title' has its colon at 8 and is cut to 'Menu.txt'; without a colon the name
        // is kept whole.
        const CStr referrer = colon >= 0 ? g_CurrentFileName.Mid(0, unsigned(colon)) : g_CurrentFileName;
        const bool fromFile = referrer.IsNotEmpty() && referrer.Compare(kNoCurrentFile) != 0;
        // Between reads there is no file to blame, so null is passed in place of the placeholder
        // name.
        if (CContentCheck* check = CContentCheck::GetActive())
            check->Report(CContentCheck::ESeverity::Error, fromFile ? referrer.GetText() : nullptr, 0,
                          message.GetText(), name.GetText());
        // Index 0 gives the caller an existing item to go on with; an empty list has none to
        // offer.
        return GetCount() ? 0 : -1;
    }
    // Converted once here, because the text below quotes the item and the referrer several times.
    const CStr item = ReportText(name);
    const CStr listName = ReportText(GetListName());
    const CStr referrer = ReportText(g_CurrentFileName);
    const char* folder = GetFolderName();

    CStrBuilder text;
    text += "The game is looking for some data or a file but can not find it.  The item we are looking for is \"";
    text += item;
    text += "\"";
    if (listName.IsNotEmpty()) {
        text += " which should be in the \"";
        text += listName;
        text += "\" list";
        if (const char* distinct = GetDistinctFolderName(listName)) {
            text += " located in the \"";
            text += distinct;
            text += "\" folder";
        }
    } else if (folder && *folder) {
        text += " which should be in the \"";
        text += folder;
        text += "\" folder";
    }

    const uint32_t count = GetCount();
    if (count) {
        text += "\r\n\r\nThat list does contain the following items but \"";
        text += item;
        text += "\" is missing:";
        // Of 25 items, 0 to 9 are shown and then '...', which bounds the length of the message.
        const uint32_t shown = count < 10 ? count : 10;
        for (uint32_t i = 0; i < shown; ++i) {
            const char* itemName = GetItemName(int32_t(i));
            text += "\r\n ";
            text.AppendInt(int32_t(i));
            text += ") ";
            text += itemName ? itemName : "";
        }
        if (count > shown)
            text += "\r\n ...";
    } else {
        text += "\r\n\r\n***List contains no items*** ";
    }

    if (referrer.IsEmpty()) {
        text += "\r\n\r\nThe item was referenced by an unknown source";
    } else {
        text += "\r\n\r\nThe item was referenced by \"";
        text += referrer;
        text += "\"";
    }

    text += "\r\n\r\nThis could mean:";
    text += "\r\n\r\n   A) You recently got a new file, some art or a new proram EXE, possible \"";
    text += referrer;
    text += "\", and the new file requires some other new file, \"";
    text += item;
    text += "\", to make them work.  You should be able to get these other files by doing a get.  "
            "It is also possable that someone else did not check these files in yet.  "
            "If doing a get doesn't fix the problem them find out who changed \"";
    text += referrer;
    text += "\" and ask them to add the new \"";
    text += item;
    text += "\" files.";

    text += "\r\n\r\n or";
    text += "\r\n\r\n   B) You (or someone else) deleted \"";
    text += item;
    text += "\" but it is being used by \"";
    text += referrer;
    text += "\".  You need to un-delete \"";
    text += item;
    text += "\" or manually edit the text for \"";
    text += referrer;
    text += "\" to make it no longer reference \"";
    text += item;
    text += "\"";

    // No value is returned after this call, so ReportFatalError must not come back.
    ReportFatalError("Fatal Not Found Error", text.GetText());
}
