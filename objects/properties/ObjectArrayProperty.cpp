/*
 * Manages an array of objects held by value whose type is known only through its class descriptor,
 * which constructs, locates and destroys the items. Resize keeps the existing items and leaves
 * spare room, while Replace starts over with an array of exactly the requested size. Text reading
 * begins with an emptied array, sizes it at a count line and then lets each item read its own
 * block; binary reading sizes it once from the leading count. Loading, notification and visiting
 * are passed on to the items up to the count.
 */
#include "objects/properties/ObjectArrayProperty.h"

#include "objects/classes/Object.h"
#include "objects/classes/ReferenceReceiver.h"
#include "objects/propertyfiles/ContentCheck.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

namespace {

const char kArrayWord[] = "Array";

// A line "Array Count=n" or "Item Count=n" (case-insensitive), with its n.
bool IsCountLine(const char* text, int32_t& count)
{
    static const char* const kKeys[] = {"Array Count=", "Item Count="};
    for (const char* key : kKeys) {
        const unsigned length = unsigned(std::strlen(key));
        // Only the start of the line is compared, so "array count=3" gives 3.
        if (CompareTextNoCaseN(text, key, length) == 0) {
            count = ParseIntText(text + length);
            return true;
        }
    }
    return false;
}

} // namespace

CObjectArrayProperty::CObjectArrayProperty(const char* name, CClassDescriptor* itemClass, bool listed)
    : CArrayPropertyDecl(name, nullptr, listed), m_pItemClass(itemClass),
      m_ItemSize(itemClass ? itemClass->GetObjectSize() : 0)
{
}

CObject* CObjectArrayProperty::ItemAt(const void* target, uint32_t index) const
{
    // The index is not checked here; it must lie below the capacity, since items past the count
    // are still constructed.
    return m_pItemClass->GetArrayItem(GetStorage(target).m_pItems, index);
}

void CObjectArrayProperty::DestroyItems(void* target) const
{
    CArrayStorage& array = GetStorage(target);
    m_pItemClass->DestroyArray(array.m_pItems);
    // Clearing the pointer matters when the typed declaration releases a storage value: it runs
    // the array's destructor next, which skips a null pointer.
    array = CArrayStorage();
}

bool CObjectArrayProperty::Replace(void* target, uint32_t n) const
{
    // The old items go first, so a failed construction leaves an empty array, unlike in Resize.
    DestroyItems(target);
    if (n == 0)
        return true;
    void* items = m_pItemClass->ConstructArray(n);
    if (!items)
        return false;
    CArrayStorage& array = GetStorage(target);
    array.m_pItems = items;
    array.m_Count = n;
    array.m_Capacity = n;
    return true;
}

bool CObjectArrayProperty::Resize(void* target, uint32_t n) const
{
    CArrayStorage& array = GetStorage(target);
    const uint32_t count = array.m_Count;
    if (n > kMaxCount)
        return false;
    // Within the capacity nothing is constructed or destroyed. Shrinking from 5 to 2 only lowers
    // the count; growing to 4 then resets items 2 and 3, which would otherwise show their old
    // values.
    if (n <= array.m_Capacity) {
        for (uint32_t i = count; i < n; ++i)
            ItemAt(target, i)->ResetToDefaults();
        array.m_Count = n;
        return true;
    }
    // Doubling spares a copy on each step when items are added one by one: growing a full array of
    // 4 to 5 makes room for 10.
    const uint32_t newCapacity = 2 * n;
    void* items = m_pItemClass->ConstructArray(newCapacity);
    // The old array is still untouched here, so failure leaves the value as it was.
    if (!items)
        return false;
    for (uint32_t i = 0; i < count && i < n; ++i)
        m_pItemClass->GetArrayItem(items, i)->CopyPropertiesFrom(*ItemAt(target, i));
    m_pItemClass->DestroyArray(array.m_pItems);
    // The new pointer must be in place before the resets below, because ItemAt reads it from the
    // storage.
    array.m_pItems = items;
    array.m_Capacity = newCapacity;
    array.m_Count = n;
    for (uint32_t i = count; i < n; ++i)
        ItemAt(target, i)->ResetToDefaults();
    return true;
}

void CObjectArrayProperty::ReleaseValue(void* target) const { DestroyItems(target); }

void CObjectArrayProperty::ResetValue(void* target) const { DestroyItems(target); }

void CObjectArrayProperty::CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const
{
    // The target is emptied before the source is measured, so the two must be different values. A
    // source declaration of another kind leaves the target empty.
    Resize(target, 0);
    const auto* from = dynamic_cast<const CObjectArrayProperty*>(&sourceDecl);
    if (!from)
        return;
    const uint32_t count = from->GetStorage(source).m_Count;
    if (!Resize(target, count))
        return;
    for (uint32_t i = 0; i < count; ++i)
        ItemAt(target, i)->CopyPropertiesFrom(*from->ItemAt(source, i));
}

void CObjectArrayProperty::EndLoadValue(void* target, bool referencesDisabled) const
{
    for (uint32_t i = 0; i < GetStorage(target).m_Count; ++i)
        ItemAt(target, i)->EndLoad(referencesDisabled ? &CReferenceReceiver::GetDefault() : nullptr);
}

void CObjectArrayProperty::NotifyValue(void* target) const
{
    for (uint32_t i = 0; i < GetStorage(target).m_Count; ++i)
        ItemAt(target, i)->NotifyProperties();
}

void CObjectArrayProperty::VisitValue(void* target, CObjectVisitor& visitor) const
{
    for (uint32_t i = 0; i < GetStorage(target).m_Count; ++i)
        ItemAt(target, i)->VisitProperties(visitor);
}

void CObjectArrayProperty::ValueToString(const void* target, CStr& out) const
{
    out.Format("%d", int32_t(GetStorage(target).m_Count));
}

bool CObjectArrayProperty::ReadValue(void* target, const CStr& text, CPropertyFile* file) const
{
    // Without a file the text is just a count: "3" gives three items and a negative number is
    // refused.
    if (!file) {
        const int32_t n = ParseIntText(text.GetText());
        return n >= 0 && Resize(target, uint32_t(n));
    }
    if (!Resize(target, 0))
        return false;
    CStr line;
    file->ReadLine(line); // the "{", not examined
    bool countKnown = false;
    uint32_t index = 0;
    const bool checked = CContentCheck::GetActive() != nullptr;
    int32_t countLine = -1;
    uint32_t count = 0;
    uint32_t items = 0;
    // The start of each line is noted before it is read, so that a count mismatch can be reported
    // at the count line.
    for (int32_t lineStart = file->Tell(); file->ReadLine(line); lineStart = file->Tell()) {
        const char* text = SkipWhitespace(line.GetText());
        // An empty line ends the array just as the closing brace does.
        if (!*text || *text == '}')
            break;
        int32_t declared;
        if (IsCountLine(text, declared)) {
            if (declared < 0 || uint32_t(declared) > kMaxCount)
                return false;
            countLine = lineStart;
            count = uint32_t(declared);
            items = 0;
            const uint32_t n = uint32_t(declared);
            const CArrayStorage& array = GetStorage(target);
            // After a count line the capacity equals the count. Spare room left from an earlier
            // value is given up even when the number of items already matches.
            if ((n != array.m_Count || array.m_Capacity != array.m_Count) && !Replace(target, n))
                return false;
            countKnown = true;
            index = 0;
            continue;
        }
        // More items than the count grow the array by one each.
        if (!countKnown || index >= GetStorage(target).m_Count) {
            // Any line that is not a count line begins an item. With a count of 2, a third item
            // finds index 2 equal to the count, so the array grows to 3 items with room for 6.
            index = GetStorage(target).m_Count;
            if (!Resize(target, index + 1))
                return false;
        }
        CNestedRead nested(file);
        if (!nested.IsAllowed())
            return false;
        const bool read = ItemAt(target, index)->ReadFromPropertyFile(*file);
        // For a file that is not untrusted, an item whose block ends badly is kept as far as it
        // was read, and the next one follows.
        if (file->HasReadFailed() || (!read && file->IsUntrusted()))
            return false;
        if (countKnown)
            ++index;
        ++items;
    }
    // The item counter restarts at each count line, so the comparison covers the last count line
    // and the items after it.
    if (checked && countLine >= 0 && items != count)
        ReportCountMismatch(*file, countLine, count, items);
    return true;
}

bool CObjectArrayProperty::IsDefaultValue(const void* target) const { return GetStorage(target).m_Count == 0; }

void CObjectArrayProperty::WriteValue(const void* target, CPropertyFile& file) const
{
    const uint32_t count = GetStorage(target).m_Count;
    file.WriteLine(kArrayWord);
    file.WriteLine("{");
    file.Indent();
    CStr line;
    line.Format("Array Count=%u", count);
    file.WriteLine(line);
    for (uint32_t i = 0; i < count; ++i) {
        // The line stays open here; the item's block completes it with the class name.
        file.WriteText("Array Item=");
        ItemAt(target, i)->WritePropertyBlock(file, true);
    }
    file.Unindent();
    file.WriteLine("}");
}

void CObjectArrayProperty::WriteBinary(const void* target, CPropertyFile& file) const
{
    const uint32_t count = GetStorage(target).m_Count;
    file.WriteUInt32(count);
    for (uint32_t i = 0; i < count; ++i)
        ItemAt(target, i)->WriteBinary(file);
}

bool CObjectArrayProperty::ReadBinary(void* target, CPropertyFile& file) const
{
    uint32_t count;
    // The count is checked against the limit and the bytes left before anything is allocated, so a
    // damaged count cannot demand a huge array.
    if (!file.ReadUInt32(count))
        return false;
    // Every record takes at least its tag and version.
    if (count > kMaxCount || count > file.GetBytesLeft() / 8 || !Replace(target, count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        CNestedRead nested(&file);
        // A failed item ends the read with the array already at its full count; the caller has to
        // treat the value as incomplete.
        if (!nested.IsAllowed() || !ItemAt(target, i)->ReadBinary(file))
            return false;
    }
    return true;
}
