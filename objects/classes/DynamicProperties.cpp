/*
 * Attaches extra property declarations to classes at run time and keeps their values per object. A
 * registrar gives each declaration to the global list, which owns it, and then to the lists of a
 * class and its derived classes. Loading looks a name up in the list of the object's class, and
 * the object's value store gets storage from the declaration found. CDynamicPropertiesProperty
 * joins this to the ordinary walk over declarations: its target is the whole object, and it
 * forwards the work to that object's store. A declaration must outlive every store that holds a
 * value of it, since the store needs it to release the value.
 */
#include "objects/classes/DynamicProperties.h"

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

namespace {

void AddToClassAndDerived(CClassDescriptor* descriptor, CPropertyDecl* decl, intptr_t data)
{
    if (CDynamicPropertyList* list = descriptor->GetDynamicList())
        list->Add(decl, data);
    for (CClassDescriptor* derived : descriptor->GetDerived())
        AddToClassAndDerived(derived, decl, data);
}

} // namespace

// ---------------------------------------------------------------------------
// CDynamicPropertyList

CDynamicPropertyList::CDynamicPropertyList(bool ownsDecls) : m_OwnsDecls(ownsDecls) {}

CDynamicPropertyList::~CDynamicPropertyList()
{
    // A declaration can sit in several lists at once, so only one of them may delete it. It must
    // also be in the owning list just once, hence the Contains tests before it is added there.
    if (m_OwnsDecls) {
        for (const CEntry& entry : m_Entries)
            delete entry.m_pDecl;
    }
}

CDynamicPropertyList& CDynamicPropertyList::GetGlobal()
{
    static CDynamicPropertyList* s_pGlobal = new CDynamicPropertyList(true);
    return *s_pGlobal;
}

// Whichever list is used, the global one takes ownership, so the caller passes a declaration made
// with new and does not delete it. Only the global side is checked for duplicates: a second Add to
// a class list appends a second entry, which FindDynamicDecl does not reach.
void CDynamicPropertyList::Add(CPropertyDecl* decl, intptr_t data)
{
    if (!decl)
        return;
    m_Entries.Add(CEntry{decl, data});
    CDynamicPropertyList& global = GetGlobal();
    if (this != &global && !global.Contains(decl))
        global.m_Entries.Add(CEntry{decl, data});
}

bool CDynamicPropertyList::Contains(const CPropertyDecl* decl) const
{
    for (const CEntry& entry : m_Entries) {
        if (entry.m_pDecl == decl)
            return true;
    }
    return false;
}

const char* CDynamicPropertyList::GetItemName(int32_t index)
{
    if (index < 0 || uint32_t(index) >= m_Entries.GetCount())
        return nullptr;
    return m_Entries[uint32_t(index)].m_pDecl->GetName();
}

// Each rule runs over the whole list before the next, looser one, so a full name late in the list
// wins over an earlier entry that merely shares its file-name part. All three comparisons ignore
// case.
CPropertyDecl* CDynamicPropertyList::FindDynamicDecl(const char* name) const
{
    for (const CEntry& entry : m_Entries) {
        if (CompareTextNoCase(entry.m_pDecl->GetName(), name) == 0)
            return entry.m_pDecl;
    }
    const char* part = FileNamePart(name);
    for (const CEntry& entry : m_Entries) {
        if (CompareTextNoCase(FileNamePart(entry.m_pDecl->GetName()), part) == 0)
            return entry.m_pDecl;
    }
    for (const CEntry& entry : m_Entries) {
        const char* oldName = entry.m_pDecl->GetOldName();
        if (oldName[0] && CompareTextNoCase(oldName, name) == 0)
            return entry.m_pDecl;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// CDynamicPropertyValues

void* CDynamicPropertyValues::Get(const CPropertyDecl* decl) const
{
    for (const CEntry& entry : m_Entries) {
        if (entry.m_pDecl == decl)
            return entry.m_pStorage;
    }
    return nullptr;
}

// The storage block is separate from the entry array, so the returned pointer stays good while
// other values are added, until Remove or Clear frees it.
void* CDynamicPropertyValues::GetOrAdd(const CPropertyDecl* decl)
{
    if (void* storage = Get(decl))
        return storage;
    void* storage = decl->AllocValueStorage();
    if (!storage)
        return nullptr;
    const uint32_t before = m_Entries.GetCount();
    // Entered before InitValue, so a failed addition has only raw memory to give back and no value
    // to release.
    m_Entries.Add(CEntry{decl, storage});
    if (m_Entries.GetCount() == before) {
        decl->FreeValueStorage(storage);
        return nullptr;
    }
    decl->InitValue(storage);
    return storage;
}

void CDynamicPropertyValues::Remove(const CPropertyDecl* decl)
{
    for (uint32_t i = 0; i < m_Entries.GetCount(); ++i) {
        if (m_Entries[i].m_pDecl != decl)
            continue;
        // A copy, because RemoveAt takes the array's entry away while its declaration and storage
        // are still needed. The value leaves the store before it is released, so code run by the
        // release cannot find it there.
        const CEntry entry = m_Entries[i];
        m_Entries.RemoveAt(i);
        entry.m_pDecl->ReleaseValue(entry.m_pStorage);
        entry.m_pDecl->FreeValueStorage(entry.m_pStorage);
        return;
    }
}

void CDynamicPropertyValues::Clear()
{
    // Released one by one from the end, so a value whose release reaches this store
    // finds it consistent.
    while (m_Entries.GetCount()) {
        const CEntry entry = m_Entries[m_Entries.GetCount() - 1];
        m_Entries.RemoveAt(m_Entries.GetCount() - 1);
        entry.m_pDecl->ReleaseValue(entry.m_pStorage);
        entry.m_pDecl->FreeValueStorage(entry.m_pStorage);
    }
    m_Entries.FreeStorage();
}

void CDynamicPropertyValues::CopyFrom(const CDynamicPropertyValues& other)
{
    // The other store must not be this one, whose values would be gone before the loop.
    Clear();
    for (const CEntry& entry : other.m_Entries) {
        if (void* storage = GetOrAdd(entry.m_pDecl))
            entry.m_pDecl->CopyValue(storage, entry.m_pStorage, *entry.m_pDecl);
    }
}

void CDynamicPropertyValues::NotifyValues()
{
    // Going by position keeps the loop valid if a notification adds a value and the array moves;
    // the added value is then notified as well.
    for (uint32_t i = 0; i < m_Entries.GetCount(); ++i)
        m_Entries[i].m_pDecl->NotifyValue(m_Entries[i].m_pStorage);
}

void CDynamicPropertyValues::VisitValues(CObjectVisitor& visitor)
{
    for (uint32_t i = 0; i < m_Entries.GetCount(); ++i)
        m_Entries[i].m_pDecl->VisitValue(m_Entries[i].m_pStorage, visitor);
}

void CDynamicPropertyValues::EndLoadValues(bool referencesDisabled)
{
    for (uint32_t i = 0; i < m_Entries.GetCount(); ++i)
        m_Entries[i].m_pDecl->EndLoadValue(m_Entries[i].m_pStorage, referencesDisabled);
}

// ---------------------------------------------------------------------------
// CDynamicPropertyRegistrar

CDynamicPropertyRegistrar::CDynamicPropertyRegistrar(CPropertyDecl* decl, CClassDescriptor* descriptor,
                                                     intptr_t data, const char* helpText)
{
    if (!decl)
        return;
    // The global list owns the declaration even when no class takes it.
    CDynamicPropertyList& global = CDynamicPropertyList::GetGlobal();
    // The global list keeps the data word of the first registration; each class list keeps the one
    // given with its own.
    if (!global.Contains(decl))
        global.Add(decl, data);
    if (descriptor)
        AddToClassAndDerived(descriptor, decl, data);
    if (helpText)
        decl->SetHelpText(helpText);
}

// ---------------------------------------------------------------------------
// CDynamicPropertiesProperty

namespace {

// The pointer must have been made from a CObject*, as the casts in CObject's loops ensure: a void*
// made from a derived class's pointer may hold another address.
CObject* ObjectOf(void* target) { return static_cast<CObject*>(target); }
const CObject* ObjectOf(const void* target) { return static_cast<const CObject*>(target); }

} // namespace

CDynamicPropertiesProperty::CDynamicPropertiesProperty(const char* name, bool listed)
    : CPropertyDecl(name, nullptr, listed)
{
}

CPropertyDecl* CDynamicPropertiesProperty::Clone() const { return new CDynamicPropertiesProperty(*this); }

void CDynamicPropertiesProperty::InitValue(void*) const {}

// May run after the object's destructor has deleted the store: DeleteDynamicValues leaves a null
// pointer, and deleting that does nothing.
void CDynamicPropertiesProperty::ReleaseValue(void* target) const { ObjectOf(target)->DeleteDynamicValues(); }

void CDynamicPropertiesProperty::ResetValue(void* target) const { ObjectOf(target)->DeleteDynamicValues(); }

void CDynamicPropertiesProperty::CopyValue(void* target, const void* source, const CPropertyDecl&) const
{
    CObject* object = ObjectOf(target);
    object->DeleteDynamicValues();
    const CDynamicPropertyValues* theirs = ObjectOf(source)->GetDynamicValues();
    if (theirs && theirs->GetCount()) {
        if (CDynamicPropertyValues* mine = object->GetOrCreateDynamicValues())
            mine->CopyFrom(*theirs);
    }
}

void CDynamicPropertiesProperty::EndLoadValue(void* target, bool referencesDisabled) const
{
    if (CDynamicPropertyValues* values = ObjectOf(target)->GetDynamicValues())
        values->EndLoadValues(referencesDisabled);
}

void CDynamicPropertiesProperty::NotifyValue(void* target) const
{
    if (CDynamicPropertyValues* values = ObjectOf(target)->GetDynamicValues())
        values->NotifyValues();
}

void CDynamicPropertiesProperty::VisitValue(void* target, CObjectVisitor& visitor) const
{
    if (CDynamicPropertyValues* values = ObjectOf(target)->GetDynamicValues())
        values->VisitValues(visitor);
}

void CDynamicPropertiesProperty::ValueToString(const void* target, CStr& out) const
{
    const CDynamicPropertyValues* values = ObjectOf(target)->GetDynamicValues();
    if (values && values->GetCount())
        out.Format("%d", int(values->GetCount()));
    else
        out.Empty();
}

bool CDynamicPropertiesProperty::ShouldSave(const void* target) const
{
    const CDynamicPropertyValues* values = ObjectOf(target)->GetDynamicValues();
    // A store emptied by Remove still exists, so its count is tested too.
    return values && values->GetCount();
}

void CDynamicPropertiesProperty::WriteValue(const void* target, CPropertyFile& file) const
{
    const CDynamicPropertyValues* values = ObjectOf(target)->GetDynamicValues();
    if (!values || !values->GetCount()) {
        // No braces follow a zero, because ReadValue returns on it without reading further lines.
        file.WriteLine("0");
        return;
    }
    CStr line;
    line.Format("%d", int(values->GetCount()));
    file.WriteLine(line);
    file.WriteLine("{");
    file.Indent();
    for (uint32_t i = 0; i < values->GetCount(); ++i) {
        const CDynamicPropertyValues::CEntry& entry = values->GetEntry(i);
        file.WriteText(entry.m_pDecl->GetName());
        file.WriteText("=");
        // The name and "=" do not end the line; the declaration's WriteValue has to, or the next
        // name would run on behind this value.
        entry.m_pDecl->WriteValue(entry.m_pStorage, file);
    }
    file.Unindent();
    file.WriteLine("}");
}

bool CDynamicPropertiesProperty::ReadValue(void* target, const CStr& text, CPropertyFile* file) const
{
    CObject* object = ObjectOf(target);
    object->DeleteDynamicValues();
    // The count only tells none from some: the "}" or the end of the file ends the loop, not the
    // number. Without a file the object is left with no dynamic values.
    if (ParseIntText(text.GetText()) == 0 || !file)
        return true;
    const CDynamicPropertyList* list = object->GetClassDescriptor()->GetDynamicList();
    CStr line;
    file->ReadLine(line); // the "{", not examined
    while (file->ReadLine(line)) {
        const char* start = SkipWhitespace(line.GetText());
        if (*start == '}')
            break;
        // Split at the first '=', so "A=b=c" gives the name "A" and the value "b=c".
        const char* equals = std::strchr(start, '=');
        if (!*start || !equals)
            continue;
        const CStr name(start, unsigned(equals - start));
        const CStr value(equals + 1);
        const CPropertyDecl* decl = list ? list->FindDynamicDecl(name) : nullptr;
        if (!decl) {
            // A name not in the class's list is offered to the object, which is given the file as
            // well; false ends the load.
            if (!object->ReadCustomProperties(name, value, *file))
                return false;
            continue;
        }
        void* storage = object->GetOrAddDynamicValue(decl);
        if (storage && !decl->ReadValue(storage, value, file))
            return false;
    }
    return true;
}

void CDynamicPropertiesProperty::WriteBinary(const void* target, CPropertyFile& file) const
{
    const CDynamicPropertyValues* values = ObjectOf(target)->GetDynamicValues();
    const uint32_t count = values ? values->GetCount() : 0;
    file.WriteUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const CDynamicPropertyValues::CEntry& entry = values->GetEntry(i);
        file.WriteSizedText(entry.m_pDecl->GetNameString());
        entry.m_pDecl->WriteBinary(entry.m_pStorage, file);
    }
}

bool CDynamicPropertiesProperty::ReadBinary(void* target, CPropertyFile& file) const
{
    CObject* object = ObjectOf(target);
    object->DeleteDynamicValues();
    uint32_t count;
    if (!file.ReadUInt32(count))
        return false;
    // Every value takes at least the 4 bytes of its name's length.
    if (count > file.GetBytesLeft() / 4)
        return false;
    const CDynamicPropertyList* list = object->GetClassDescriptor()->GetDynamicList();
    for (uint32_t i = 0; i < count; ++i) {
        CStr name;
        if (!file.ReadSizedText(name, kMaxBinaryNameLength))
            return false;
        const CPropertyDecl* decl = list ? list->FindDynamicDecl(name) : nullptr;
        // An unknown name fails here, unlike in the text form: the record holds no size for a
        // value, so one without a declaration cannot be skipped to reach the next name. Missing
        // storage fails below for the same reason.
        if (!decl)
            return false;
        void* storage = object->GetOrAddDynamicValue(decl);
        if (!storage || !decl->ReadBinary(storage, file))
            return false;
    }
    return true;
}
