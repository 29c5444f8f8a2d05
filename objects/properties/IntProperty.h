#pragma once

#include "objects/properties/ScalarProperty.h"

#include <cstdint>

class CNamedStringList;

// A signed 32-bit member, written "%d". Values read from text are clamped to the
// range when its bounds differ; equal bounds mean no range. The unit text ("Pixels")
// only describes the property.
class CIntProperty : public TScalarProperty<int32_t, TNumberCodec<int32_t>>
{
public:
    CIntProperty(const char* name, TMemberRef<int32_t> member, int32_t defaultValue, int32_t minimum,
                 int32_t maximum, bool listed = false);
    CPropertyDecl* Clone() const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;

    void SetUnit(const char* unit) { SetSecondName(unit); }
    int32_t GetMinimum() const { return m_Min; }
    int32_t GetMaximum() const { return m_Max; }
    const CStr& GetUnit() const { return GetSecondName(); }

protected:
    int32_t m_Min;
    int32_t m_Max;
    float m_Scale = 1.0f;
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
class CIntNamedValuesProperty : public TScalarProperty<uint32_t, TNumberCodec<uint32_t>>
{
public:
    CIntNamedValuesProperty(const char* name, TMemberRef<uint32_t> member, uint32_t defaultValue, uint32_t minimum,
                            uint32_t maximum, bool listed = false);
    CIntNamedValuesProperty(const CIntNamedValuesProperty& other);
    ~CIntNamedValuesProperty() override;
    CPropertyDecl* Clone() const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;

    // Called while the class declares its properties.
    void AddNamedValue(uint32_t value, const char* name);
    void SetUnit(const char* unit) { SetSecondName(unit); }
    CNamedStringList* GetNamedValues() const { return m_pNamedValues; }

private:
    uint32_t m_Min;
    uint32_t m_Max;
    float m_Scale = 1.0f;
    CNamedStringList* m_pNamedValues = nullptr;
};
