#pragma once

#include "objects/classes/PropertyDecl.h"

#include <cstdint>

// Two signed 32-bit values kept together (a position, a left/top pair).
struct CIntPair
{
    int32_t m_First = 0;
    int32_t m_Second = 0;

    bool operator==(const CIntPair& other) const = default;
};

// A pair written "%d,%d". Reading takes a number, the comma right after it and a
// second number (blanks before each number are skipped); a part that is missing
// leaves its value as it was.
class CIntPairProperty : public CPropertyDecl
{
public:
    using ValueType = CIntPair;
    using SetterType = TSetter<const CIntPair&>;

    CIntPairProperty(const char* name, TMemberRef<CIntPair> member, CIntPair defaultValue, bool listed = false);
    CPropertyDecl* Clone() const override;
    uint32_t GetValueSize() const override { return sizeof(CIntPair); }

    void InitValue(void* target) const override;
    void ReleaseValue(void*) const override {}
    void ResetValue(void* target) const override;
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    bool IsDefaultValue(const void* target) const override;
    void WriteBinary(const void* target, CPropertyFile& file) const override;
    bool ReadBinary(void* target, CPropertyFile& file) const override;

    void SetSetter(SetterType setter) { m_Setter = setter; }
    const CIntPair& GetValue(const void* target) const { return m_Member.Get(target); }

    // Reads "a,b" into the pair; the parts read are stored.
    static void ParsePair(const char* text, CIntPair& pair);

private:
    TMemberRef<CIntPair> m_Member;
    CIntPair m_Default;
    SetterType m_Setter;
};
