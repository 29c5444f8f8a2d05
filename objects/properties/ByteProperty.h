#pragma once

#include "objects/properties/ScalarProperty.h"

#include <cstdint>

// A one-byte flag: text that reads as a non-zero integer sets it to 1, anything else
// to 0; written "%u".
class CByteProperty : public TScalarProperty<uint8_t, TNumberCodec<uint8_t>>
{
public:
    CByteProperty(const char* name, TMemberRef<uint8_t> member, bool defaultValue, bool listed = false);
    CPropertyDecl* Clone() const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    bool ShouldSave(const void* target) const override;
};

// One bit (or bits) of a 32-bit field that several declarations share; written "1"
// when any bit of the mask is set, else "0".
class CFlagBitProperty : public CPropertyDecl
{
public:
    using ValueType = uint32_t;
    using SetterType = TSetter<bool>;

    CFlagBitProperty(const char* name, TMemberRef<uint32_t> field, uint32_t mask, bool defaultOn, bool listed = false);
    CPropertyDecl* Clone() const override;
    uint32_t GetValueSize() const override { return sizeof(uint32_t); }

    void InitValue(void* target) const override;
    void ReleaseValue(void*) const override {}
    void ResetValue(void* target) const override;
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    bool IsDefaultValue(const void* target) const override;
    void WriteBinary(const void* target, CPropertyFile& file) const override;
    bool ReadBinary(void* target, CPropertyFile& file) const override;
    uint32_t GetFlagMask() const override { return m_Mask; }

    void SetSetter(SetterType setter) { m_Setter = setter; }
    bool IsOn(const void* target) const { return (m_Field.Get(target) & m_Mask) != 0; }

private:
    void SetBits(void* target, bool on) const;

    TMemberRef<uint32_t> m_Field;
    SetterType m_Setter;
    uint32_t m_Mask;
    bool m_DefaultOn;
};
