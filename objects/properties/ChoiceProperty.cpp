/*
 * Stores a choice as an index into a list but writes it as the item's name, in text and in binary.
 * Reading runs the other way: Lookup turns the name into an index, the value check may replace it
 * with 0, and Store passes it to the setter or the member. The list comes from GetList(target) at
 * each use and may be null. An index thus has a meaning only together with the list it was looked
 * up in.
 */
#include "objects/properties/ChoiceProperty.h"

#include "objects/lists/ListInterface.h"
#include "objects/propertyfiles/ContentCheck.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/strings/StrBuilder.h"
#include "runtime/strings/TextHelpers.h"


namespace {

// "X" is not a choice: the choices when they are few, else the list's name.
CStr DescribeMissingChoice(CListInterface& list, const CStr& text, const char* key)
{
    constexpr uint32_t kChoicesShown = 12;
    const uint32_t count = list.GetCount();
    CStrBuilder message;
    message += "\"";
    message += text;
    message += "\" is not ";
    const CStr listName = list.GetListName();
    // 12 choices are still spelled out, 13 give just the list's name. A named list without items
    // is named too, as there is nothing to spell out.
    if (count > kChoicesShown || (listName.IsNotEmpty() && count == 0)) {
        message += "in the \"";
        message += listName;
        message += "\" list";
        return message.ToStr();
    }
    message += "one of the choices of \"";
    message += key;
    message += "\"";
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = list.GetItemName(int32_t(i));
        message += i == 0 ? ": " : ", ";
        message += name ? name : "";
    }
    return message.ToStr();
}

} // namespace

CChoiceProperty::CChoiceProperty(const char* name, TMemberRef<int32_t> member, const char* defaultName, bool listed)
    : CPropertyDecl(name, nullptr, listed), m_Member(member), m_pDefaultName(defaultName)
{
}

void CChoiceProperty::Store(void* target, int32_t index) const
{
    // The setter is skipped for a storage value, which is not a member of an object the setter
    // could work on.
    if (m_Setter && !m_Member.IsStorage())
        m_Setter.Call(target, index);
    else
        m_Member.Get(target) = index;
}

// Turns a name into an index, with a miss handled by the kind of source. An untrusted file gets
// -1, which ReadValue turns into a failed read. An active content check reports the problem and
// keeps the current value. Anything else, a default name included, goes on to FindOrDie.
int32_t CChoiceProperty::Lookup(const void* target, const CStr& text, CPropertyFile* file,
                                const char* referrer) const
{
    CListInterface* list = GetList(target);
    // Without a list no name can be resolved; item 0 stands in, except for an untrusted file,
    // where the read has to fail.
    if (!list)
        return file && file->IsUntrusted() ? -1 : 0;
    const int32_t index = list->Find(text.GetText(), -1);
    if (index >= 0 || (file && file->IsUntrusted()))
        return index;
    if (file && CContentCheck::GetActive()) {
        // The check keeps the value the object has, its default.
        // A name looked up in a library is a value another archive could hold.
        const char* folder = list->GetFolderName();
        ReportContentProblem(CContentCheck::ESeverity::Error, *file, file->GetPropertyLineStart(),
                             DescribeMissingChoice(*list, text, GetName()),
                             folder && *folder ? text.GetText() : nullptr);
        return m_Member.Get(target);
    }
    // Only the report names the referrer.
    CCurrentFileNameScope scope(referrer, GetNameString());
    return list->FindOrDie(text.GetText(), -1);
}

void CChoiceProperty::InitValue(void* target) const
{
    // The default name is looked up by ResetValue; a new object starts at item 0.
    m_Member.Get(target) = 0;
}

void CChoiceProperty::ResetValue(void* target) const
{
    // With no default name 0 is written straight to the member. A default name, even a blank one,
    // goes through Store and so reaches the setter.
    if (!m_pDefaultName) {
        m_Member.Get(target) = 0;
        return;
    }
    int32_t index = 0;
    if (!IsBlank(m_pDefaultName))
        index = Lookup(target, CStr(m_pDefaultName), nullptr, kDefaultReferrer);
    Store(target, index);
}

void CChoiceProperty::CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const
{
    const auto* from = dynamic_cast<const CChoiceProperty*>(&sourceDecl);
    // The index is copied without a lookup or the setter, so it means the same item only where
    // both lists have the same order. Another kind of declaration gives item 0.
    m_Member.Get(target) = from ? from->GetIndex(source) : 0;
}

void CChoiceProperty::NotifyValue(void* target) const
{
    // PrepareItem gets the stored index as it is, which is -1 after ReadBinary met an unknown
    // name.
    if (CListInterface* list = GetList(target))
        list->PrepareItem(m_Member.Get(target));
}

const char* CChoiceProperty::NameAt(const void* target, int32_t index) const
{
    CListInterface* list = GetList(target);
    // An index outside the list is written as an empty name, so a stored -1 can be saved without
    // touching the list.
    if (!list || index < 0 || uint32_t(index) >= list->GetCount())
        return "";
    const char* name = list->GetItemName(index);
    return name ? name : "";
}

void CChoiceProperty::ValueToString(const void* target, CStr& out) const { out = NameAt(target, m_Member.Get(target)); }

bool CChoiceProperty::Accepts(const void* target, int32_t index) const
{
    CListInterface* list = GetList(target);
    if (!list || index < 0 || uint32_t(index) >= list->GetCount())
        return false;
    return !m_pValueCheck || m_pValueCheck->Accepts(*list, index);
}

bool CChoiceProperty::ReadValue(void* target, const CStr& text, CPropertyFile* file) const
{
    // Blank text means item 0 and needs no list.
    int32_t index = 0;
    if (!IsBlank(text.GetText())) {
        index = Lookup(target, text, file, nullptr);
        // Nothing has been stored yet, so a failed read leaves the target's value as it was.
        if (index < 0)
            return false;
        // A choice the value check refuses falls back to item 0, which is not checked itself.
        if (m_pValueCheck && !Accepts(target, index))
            index = 0;
    }
    Store(target, index);
    return true;
}

bool CChoiceProperty::ShouldSave(const void* target) const
{
    if (GetSaveFlag())
        return true;
    int32_t defaultIndex = 0;
    if (m_pDefaultName) {
        CListInterface* list = GetList(target);
        // Find is used here because a missing default name must not stop a save. It gives -1,
        // which differs from every item's index, so a chosen item is written.
        defaultIndex = list ? list->Find(m_pDefaultName, -1) : 0;
    }
    return m_Member.Get(target) != defaultIndex;
}

bool CChoiceProperty::IsDefaultValue(const void* target) const
{
    if (!m_pDefaultName || !m_pDefaultName[0])
        return m_Member.Get(target) == 0;
    // Unlike ShouldSave this goes through Lookup without a file, so a default name missing from
    // the list reaches FindOrDie.
    return m_Member.Get(target) == Lookup(target, CStr(m_pDefaultName), nullptr, kDefaultReferrer);
}

void CChoiceProperty::WriteBinary(const void* target, CPropertyFile& file) const
{
    // The name is written rather than the index, so the value survives a reordering of the list.
    file.WriteSizedText(CStr(NameAt(target, m_Member.Get(target))));
}

bool CChoiceProperty::ReadBinary(void* target, CPropertyFile& file) const
{
    CStr name;
    if (!file.ReadSizedText(name, kMaxBinaryNameLength))
        return false;
    CListInterface* list = GetList(target);
    // An unknown name or a missing list stores -1 and the read still succeeds; only a failure to
    // read the text itself returns false.
    int32_t index = list ? list->Find(name.GetText(), -1) : -1;
    if (index >= 0 && m_pValueCheck && !Accepts(target, index))
        index = 0;
    // Written to the member directly; the setter is not called for binary data.
    m_Member.Get(target) = index;
    return true;
}

// Adds a list given at construction to the index handling of the base, which asks for its list
// through GetList.
CListChoiceProperty::CListChoiceProperty(const char* name, TMemberRef<int32_t> member, CListInterface* list,
                                         const char* defaultName, bool listed)
    : CChoiceProperty(name, member, defaultName, listed), m_pList(list)
{
}

CPropertyDecl* CListChoiceProperty::Clone() const { return new CListChoiceProperty(*this); }
