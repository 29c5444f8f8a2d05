/*
 * Writes a float member as text, reads it back, and gives typed access to a float held in an
 * object's dynamic values. Text is parsed, clamped and passed to Store. SetDynamicValue writes
 * straight into the storage block, so the range is not applied there.
 */
#include "objects/properties/FloatProperty.h"

#include "objects/classes/Object.h"
#include "runtime/strings/TextHelpers.h"

CFloatProperty::CFloatProperty(const char* name, TMemberRef<float> member, float defaultValue, float minimum,
                               float maximum, bool listed)
    : TScalarProperty(name, member, defaultValue, listed), m_Min(minimum), m_Max(maximum)
{
}

CPropertyDecl* CFloatProperty::Clone() const { return new CFloatProperty(*this); }

void CFloatProperty::ValueToString(const void* target, CStr& out) const
{
    out.Format("%g", double(m_Member.Get(target)));
}

bool CFloatProperty::ReadValue(void* target, const CStr& text, CPropertyFile*) const
{
    float value = static_cast<float>(ParseFloatText(text.GetText()));
    // A value unordered with a bound (NaN) stays as it is.
    if (m_Min != m_Max) {
        // With bounds 0 and 1 the text "1.5" stores 1; with both bounds 0 this block is skipped
        // and 1.5 is stored.
        if (value < m_Min)
            value = m_Min;
        else if (value > m_Max)
            value = m_Max;
    }
    Store(target, value);
    return true;
}

float CFloatProperty::GetDynamicValue(const CObject* object) const
{
    const void* storage = object->GetDynamicValue(this);
    // An object without a block for this declaration reads as the default.
    return storage ? *static_cast<const float*>(storage) : m_Default;
}

void CFloatProperty::SetDynamicValue(CObject* object, float value) const
{
    // Dynamic values are storage declarations: a setter of some class never receives
    // a storage block.
    if (void* storage = object->GetOrAddDynamicValue(this))
        *static_cast<float*>(storage) = value;
}
