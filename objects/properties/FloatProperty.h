#pragma once

#include "objects/properties/ScalarProperty.h"

#include <cstdint>

// A 32-bit float, written "%g" (six significant digits). Values read from text are
// clamped to the range when its bounds differ. The unit text and the step only
// describe the property. A storage declaration of this type keeps a float in an
// object's dynamic values (GetDynamicValue / SetDynamicValue).
class CFloatProperty : public TScalarProperty<float, TNumberCodec<float>>
{
public:
    CFloatProperty(const char* name, TMemberRef<float> member, float defaultValue, float minimum, float maximum,
                   bool listed = false);
    CPropertyDecl* Clone() const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;

    // The float this declaration keeps in the object's dynamic values, or the default.
    float GetDynamicValue(const CObject* object) const;
    void SetDynamicValue(CObject* object, float value) const;

    void SetUnit(const char* unit) { SetSecondName(unit); }
    void SetStep(float step) { m_Step = step; }

private:
    float m_Min;
    float m_Max;
    float m_Step = 0.0f;
};
