#include "objects/properties/FloatProperty.h"

#include "objects/classes/Object.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "runtime/strings/TextHelpers.h"

CFloatProperty::CFloatProperty(const char* name, TMemberRef<float> member, float defaultValue, float minimum,
                               float maximum, bool listed)
    : CPropertyDecl(name, nullptr, listed), m_Member(member), m_Min(minimum), m_Max(maximum), m_Default(defaultValue)
{
}

CPropertyDecl* CFloatProperty::Clone() const { return new CFloatProperty(*this); }

void CFloatProperty::InitValue(void* target) const { m_Member.Get(target) = m_Default; }

void CFloatProperty::ResetValue(void* target) const { m_Member.Get(target) = m_Default; }

void CFloatProperty::CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const
{
    const auto* from = dynamic_cast<const CFloatProperty*>(&sourceDecl);
    m_Member.Get(target) = from ? from->GetValue(source) : m_Default;
}

void CFloatProperty::ValueToString(const void* target, CStr& out) const
{
    out.Format("%g", double(m_Member.Get(target)));
}

bool CFloatProperty::ReadValue(void* target, const CStr& text, CPropertyFile*) const
{
    float value = static_cast<float>(ParseFloatText(text.GetText()));
    // A value unordered with a bound (NaN) stays as it is.
    if (m_Min != m_Max) {
        if (value < m_Min)
            value = m_Min;
        else if (value > m_Max)
            value = m_Max;
    }
    if (m_Setter && !m_Member.IsStorage())
        m_Setter.Call(target, value);
    else
        m_Member.Get(target) = value;
    return true;
}

bool CFloatProperty::IsDefaultValue(const void* target) const { return m_Member.Get(target) == m_Default; }

void CFloatProperty::WriteBinary(const void* target, CPropertyFile& file) const { file.WriteFloat(m_Member.Get(target)); }

bool CFloatProperty::ReadBinary(void* target, CPropertyFile& file) const { return file.ReadFloat(m_Member.Get(target)); }

float CFloatProperty::GetDynamicValue(const CObject* object) const
{
    const void* storage = object->GetDynamicValue(this);
    return storage ? *static_cast<const float*>(storage) : m_Default;
}

void CFloatProperty::SetDynamicValue(CObject* object, float value) const
{
    // Dynamic values are storage declarations: a setter of some class never receives
    // a storage block.
    if (void* storage = object->GetOrAddDynamicValue(this))
        *static_cast<float*>(storage) = value;
}
