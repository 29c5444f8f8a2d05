#pragma once

#include "objects/classes/PropertyDecl.h"

#include <cstdint>

class CNamedStringList;

// A signed 32-bit member, written "%d". Values read from text are clamped to the
// range when its bounds differ; equal bounds mean no range. The unit text ("Pixels")
// only describes the property.
class CIntProperty : public CPropertyDecl
{
public:
    using ValueType = int32_t;
    using SetterType = TSetter<int32_t>;

    CIntProperty(const char* name, TMemberRef<int32_t> member, int32_t defaultValue, int32_t minimum,
                 int32_t maximum, bool listed = false);
    CPropertyDecl* Clone() const override;
    uint32_t GetValueSize() const override { return sizeof(int32_t); }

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
    void SetUnit(const char* unit) { SetSecondName(unit); }
    int32_t GetValue(const void* target) const { return m_Member.Get(target); }
    int32_t GetDefault() const { return m_Default; }
    int32_t GetMinimum() const { return m_Min; }
    int32_t GetMaximum() const { return m_Max; }
    const CStr& GetUnit() const { return GetSecondName(); }

protected:
    void Store(void* target, int32_t value) const;

    TMemberRef<int32_t> m_Member;
    int32_t m_Min;
    int32_t m_Max;
    float m_Scale = 1.0f;
    int32_t m_Default;
    SetterType m_Setter;
};

// Behaves exactly as CIntProperty; the frame-info coordinates are declared with it.
class CIntPropertyVariant : public CIntProperty
{
public:
    using CIntProperty::CIntProperty;
    CPropertyDecl* Clone() const override;
};

// A 32-bit member treated as unsigned, written "%u" or as the name of a named value.
// Equal bounds become 0 and 4294967295. A named value escapes the range.
class CIntNamedValuesProperty : public CPropertyDecl
{
public:
    using ValueType = uint32_t;
    using SetterType = TSetter<uint32_t>;

    CIntNamedValuesProperty(const char* name, TMemberRef<uint32_t> member, uint32_t defaultValue, uint32_t minimum,
                            uint32_t maximum, bool listed = false);
    CIntNamedValuesProperty(const CIntNamedValuesProperty& other);
    ~CIntNamedValuesProperty() override;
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

    // Called while the class declares its properties.
    void AddNamedValue(uint32_t value, const char* name);
    void SetSetter(SetterType setter) { m_Setter = setter; }
    void SetUnit(const char* unit) { SetSecondName(unit); }
    uint32_t GetValue(const void* target) const { return m_Member.Get(target); }
    CNamedStringList* GetNamedValues() const { return m_pNamedValues; }

private:
    void Store(void* target, uint32_t value) const;

    TMemberRef<uint32_t> m_Member;
    uint32_t m_Min;
    uint32_t m_Max;
    float m_Scale = 1.0f;
    uint32_t m_Default;
    SetterType m_Setter;
    CNamedStringList* m_pNamedValues = nullptr;
};
