#pragma once

#include "objects/classes/PropertyDecl.h"

#include <cstdint>

// A 32-bit float, written "%g" (six significant digits). Values read from text are
// clamped to the range when its bounds differ. The unit text and the step only
// describe the property. A storage declaration of this type keeps a float in an
// object's dynamic values (GetDynamicValue / SetDynamicValue).
class CFloatProperty : public CPropertyDecl
{
public:
    using ValueType = float;
    using SetterType = TSetter<float>;

    CFloatProperty(const char* name, TMemberRef<float> member, float defaultValue, float minimum, float maximum,
                   bool listed = false);
    CPropertyDecl* Clone() const override;
    uint32_t GetValueSize() const override { return sizeof(float); }

    void InitValue(void* target) const override;
    void ReleaseValue(void*) const override {}
    void ResetValue(void* target) const override;
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    bool IsDefaultValue(const void* target) const override;
    void WriteBinary(const void* target, CPropertyFile& file) const override;
    bool ReadBinary(void* target, CPropertyFile& file) const override;

    // The float this declaration keeps in the object's dynamic values, or the default.
    float GetDynamicValue(const CObject* object) const;
    void SetDynamicValue(CObject* object, float value) const;

    void SetSetter(SetterType setter) { m_Setter = setter; }
    void SetUnit(const char* unit) { SetSecondName(unit); }
    void SetStep(float step) { m_Step = step; }
    float GetValue(const void* target) const { return m_Member.Get(target); }
    float GetDefault() const { return m_Default; }

private:
    TMemberRef<float> m_Member;
    float m_Min;
    float m_Max;
    float m_Step = 0.0f;
    float m_Default;
    SetterType m_Setter;
};
