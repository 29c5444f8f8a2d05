/*
 * Holds two on/off declarations, one backed by a whole byte and one by masked bits of a shared
 * 32-bit field. Both read text as an integer and take non-zero as on. The bit version sends its
 * direct writes through SetBits, which leaves the bits of other declarations alone.
 */
#include "objects/properties/ByteProperty.h"

#include "objects/propertyfiles/PropertyFile.h"
#include "runtime/strings/TextHelpers.h"

// ---------------------------------------------------------------------------
// CByteProperty

CByteProperty::CByteProperty(const char* name, TMemberRef<uint8_t> member, bool defaultValue, bool listed)
    : TScalarProperty(name, member, uint8_t(defaultValue ? 1 : 0), listed)
{
}

CPropertyDecl* CByteProperty::Clone() const { return new CByteProperty(*this); }

void CByteProperty::ValueToString(const void* target, CStr& out) const
{
    // The byte is printed as it is, not as 0 or 1: a member holding 5 is written "5" and reads
    // back as 1.
    out.Format("%u", unsigned(m_Member.Get(target)));
}

bool CByteProperty::ReadValue(void* target, const CStr& text, CPropertyFile*) const
{
    Store(target, uint8_t(ParseIntText(text.GetText()) != 0 ? 1 : 0));
    return true;
}

// The save flag forces the value out even when it equals the default.
bool CByteProperty::ShouldSave(const void* target) const { return GetSaveFlag() || !IsDefaultValue(target); }

// ---------------------------------------------------------------------------
// CFlagBitProperty

CFlagBitProperty::CFlagBitProperty(const char* name, TMemberRef<uint32_t> field, uint32_t mask, bool defaultOn,
                                   bool listed)
    : CPropertyDecl(name, nullptr, listed), m_Field(field), m_Mask(mask), m_DefaultOn(defaultOn)
{
}

CPropertyDecl* CFlagBitProperty::Clone() const { return new CFlagBitProperty(*this); }

void CFlagBitProperty::SetBits(void* target, bool on) const
{
    uint32_t& field = m_Field.Get(target);
    // With mask 0x6 a field of 0x9 becomes 0xF when set and 0x9 again when cleared.
    field = on ? field | m_Mask : field & ~m_Mask;
}

void CFlagBitProperty::InitValue(void* target) const
{
    // A storage value starts from no bits; a member field is shared with other
    // declarations, whose bits stay.
    if (m_Field.IsStorage())
        m_Field.Get(target) = 0;
    SetBits(target, m_DefaultOn);
}

void CFlagBitProperty::ResetValue(void* target) const { SetBits(target, m_DefaultOn); }

void CFlagBitProperty::CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const
{
    const auto* from = dynamic_cast<const CFlagBitProperty*>(&sourceDecl);
    // The state is carried over, not the raw bits, so the two declarations may use different
    // masks. A source of another type gives the default.
    SetBits(target, from ? from->IsOn(source) : m_DefaultOn);
}

void CFlagBitProperty::ValueToString(const void* target, CStr& out) const { out = IsOn(target) ? "1" : "0"; }

bool CFlagBitProperty::ReadValue(void* target, const CStr& text, CPropertyFile*) const
{
    const bool on = ParseIntText(text.GetText()) != 0;
    // The setter belongs to the object that holds the member; a storage value has no such object,
    // so its bits are written directly.
    if (m_Setter && !m_Field.IsStorage())
        m_Setter.Call(target, on);
    else
        SetBits(target, on);
    return true;
}

// Compared as on or off: with mask 0x6, a field with just 0x2 set counts as on.
bool CFlagBitProperty::IsDefaultValue(const void* target) const { return IsOn(target) == m_DefaultOn; }

void CFlagBitProperty::WriteBinary(const void* target, CPropertyFile& file) const
{
    file.WriteUInt8(IsOn(target) ? 1 : 0);
}

bool CFlagBitProperty::ReadBinary(void* target, CPropertyFile& file) const
{
    uint8_t on;
    if (!file.ReadUInt8(on))
        return false;
    // Binary reading writes the bits without calling the setter, unlike ReadValue. A failed read
    // above leaves the field unchanged.
    SetBits(target, on != 0);
    return true;
}
