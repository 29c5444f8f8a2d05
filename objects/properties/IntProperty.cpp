/*
 * Reads and writes 32-bit integer members as text, signed ones as plain numbers and unsigned ones
 * also through names. In both cases reading parses the text, fits the number to the range and
 * hands it to Store. The named values live in a list that each unsigned declaration owns alone,
 * created when the first name is added.
 */
#include "objects/properties/IntProperty.h"

#include "objects/lists/NamedStringList.h"
#include "runtime/strings/TextHelpers.h"

#include <limits>

// ---------------------------------------------------------------------------
// CIntProperty

CIntProperty::CIntProperty(const char* name, TMemberRef<int32_t> member, int32_t defaultValue, int32_t minimum,
                           int32_t maximum, bool listed)
    : TScalarProperty(name, member, defaultValue, listed), m_Min(minimum), m_Max(maximum)
{
}

CPropertyDecl* CIntProperty::Clone() const { return new CIntProperty(*this); }

void CIntProperty::ValueToString(const void* target, CStr& out) const { out.Format("%d", m_Member.Get(target)); }

bool CIntProperty::ReadValue(void* target, const CStr& text, CPropertyFile*) const
{
    // With bounds 0 and 100 the text "250" stores 100; with both bounds 0 it stores 250.
    int32_t value = ParseIntText(text.GetText());
    if (m_Min != m_Max) {
        if (value < m_Min)
            value = m_Min;
        else if (value > m_Max)
            value = m_Max;
    }
    Store(target, value);
    return true;
}

// Without its own override, a clone would be a plain CIntProperty.
CPropertyDecl* CIntPropertyVariant::Clone() const { return new CIntPropertyVariant(*this); }

// ---------------------------------------------------------------------------
// CIntNamedValuesProperty

CIntNamedValuesProperty::CIntNamedValuesProperty(const char* name, TMemberRef<uint32_t> member,
                                                 uint32_t defaultValue, uint32_t minimum, uint32_t maximum,
                                                 bool listed)
    : TScalarProperty(name, member, defaultValue, listed), m_Min(minimum), m_Max(maximum)
{
    // Widening equal bounds also keeps them different, which ReadValue requires before it looks at
    // names at all.
    if (m_Min == m_Max) {
        m_Min = 0;
        m_Max = std::numeric_limits<uint32_t>::max();
    }
}

// The list is rebuilt entry by entry because the destructor deletes it; two declarations sharing
// one list would delete it twice.
CIntNamedValuesProperty::CIntNamedValuesProperty(const CIntNamedValuesProperty& other)
    : TScalarProperty(other), m_Min(other.m_Min), m_Max(other.m_Max), m_Scale(other.m_Scale)
{
    if (CNamedStringList* values = other.m_pNamedValues) {
        for (uint32_t i = 0; i < values->GetCount(); ++i)
            AddNamedValue(static_cast<uint32_t>(values->GetValue(int32_t(i))), values->GetItemName(int32_t(i)));
    }
}

CIntNamedValuesProperty::~CIntNamedValuesProperty() { delete m_pNamedValues; }

CPropertyDecl* CIntNamedValuesProperty::Clone() const { return new CIntNamedValuesProperty(*this); }

void CIntNamedValuesProperty::AddNamedValue(uint32_t value, const char* name)
{
    if (!m_pNamedValues)
        m_pNamedValues = new CNamedStringList();
    if (m_pNamedValues)
        m_pNamedValues->Add(name, static_cast<int32_t>(value));
}

void CIntNamedValuesProperty::ValueToString(const void* target, CStr& out) const
{
    const uint32_t value = m_Member.Get(target);
    if (m_pNamedValues) {
        // The list stores signed values, so the unsigned number is compared by its bits:
        // 4294967295 is looked up as -1.
        const int32_t index = m_pNamedValues->FindByValue(static_cast<int32_t>(value));
        if (index >= 0) {
            out = m_pNamedValues->GetItemName(index);
            return;
        }
    }
    out.Format("%u", value);
}

bool CIntNamedValuesProperty::ReadValue(void* target, const CStr& text, CPropertyFile*) const
{
    uint32_t value = static_cast<uint32_t>(ParseIntText(text.GetText()));
    if (m_Min != m_Max) {
        int32_t named = -1;
        // The number is tried as a named value first, then the text as a name, and the bounds come
        // last. With bounds 1 to 10 and 0 named, "0" stays 0 while an unnamed "25" becomes 10.
        if (m_pNamedValues && m_pNamedValues->FindByValue(static_cast<int32_t>(value)) >= 0) {
            // A number that is itself a named value escapes the range.
        } else if (m_pNamedValues && (named = m_pNamedValues->Find(text.GetText(), -1)) >= 0) {
            value = static_cast<uint32_t>(m_pNamedValues->GetValue(named));
        } else if (value < m_Min) {
            value = m_Min;
        } else if (value > m_Max) {
            // The comparison is unsigned, so an unnamed "-1" counts as 4294967295 and ends at the
            // maximum.
            value = m_Max;
        }
    }
    Store(target, value);
    return true;
}
