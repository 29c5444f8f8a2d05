/*
 * Supplies the shared half of a property declaration: name handling, neutral defaults for the
 * optional operations, and storage blocks for values held outside a class member. Derived
 * declarations provide the value operations, and the defaults here call into them: ReadProperty
 * passes its text to ReadValue, and WriteValue prints what ValueToString returns. WriteName must
 * run before WriteValue, since together they form one "name=value" line.
 */
#include "objects/classes/PropertyDecl.h"

#include "objects/classes/DynamicProperties.h"
#include "objects/classes/Object.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

CPropertyDecl::CPropertyDecl(const char* declaredName, const char* secondName, bool listed)
    : m_Listed(listed), m_SecondName(secondName)
{
    const char* name = declaredName ? declaredName : "";
    // Only the first '/' splits: "A/B/C" gives the group "A" and the name "B/C". Without a slash
    // the group stays empty.
    if (const char* slash = std::strchr(name, '/')) {
        m_Group.Assign(name, static_cast<unsigned>(slash - name));
        m_Name = slash + 1;
    } else {
        m_Name = name;
    }
    m_NameLength = m_Name.GetLength();
}

CPropertyDecl::CPropertyDecl(const CPropertyDecl& other) = default;

CPropertyDecl::~CPropertyDecl() = default;

void CPropertyDecl::EndLoadValue(void*, bool) const {}

void CPropertyDecl::NotifyValue(void*) const {}

void CPropertyDecl::VisitValue(void*, CObjectVisitor&) const {}

bool CPropertyDecl::ReadProperty(void* target, const CStr&, const CStr& text, CPropertyFile* file, int32_t) const
{
    return ReadValue(target, text, file);
}

bool CPropertyDecl::ShouldSave(const void*) const { return true; }

bool CPropertyDecl::IsDefaultValue(const void*) const { return false; }

void CPropertyDecl::WriteName(const void*, CPropertyFile& file) const
{
    file.WriteText(m_Name.GetText());
    file.WriteText("=");
}

void CPropertyDecl::WriteValue(const void* target, CPropertyFile& file) const
{
    CStr text;
    ValueToString(target, text);
    file.WriteLine(text);
}

bool CPropertyDecl::MatchesName(const CStr&) const { return false; }

void* CPropertyDecl::AllocValueStorage() const { return EngineNew(GetValueSize()); }

// The block goes back with the size it was allocated with, so GetValueSize must give the same
// number in both calls. Null is ignored.
void CPropertyDecl::FreeValueStorage(void* block) const
{
    if (block)
        EngineDelete(block, GetValueSize());
}

bool CPropertyDecl::IsNamed(const char* key) const
{
    // A null key is compared as an empty one.
    if (!key)
        key = "";
    const auto length = unsigned(std::strlen(key));
    return HasName(key, length) || HasOldName(key, length);
}

bool CPropertyDecl::HasOldName(const char* name, unsigned length) const
{
    // An unset old name is ruled out first; otherwise an empty key would match every declaration
    // that has none.
    return m_OldName.IsNotEmpty() && m_OldName.GetLength() == length &&
           EqualBytesNoCase(m_OldName.GetText(), name, length);
}

bool CPropertyDecl::HasDynamicValue(const CObject* object) const { return object->HasDynamicValue(this); }

void CPropertyDecl::RemoveDynamicValue(CObject* object) const { object->RemoveDynamicValue(this); }
