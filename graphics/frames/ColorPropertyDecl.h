#pragma once

#include "graphics/frames/Color.h"
#include "objects/classes/PropertyDecl.h"

#include <cstdint>

// A colour member, written "r,g,b" or, with alpha, "r,g,b,a". Reading takes up to that
// many comma-separated numbers (each stored as its low byte); a number that is missing
// keeps the member's component, and alpha is 255 unless the alpha form reads it.
// Binary form: 3 bytes blue, green, red, or 4 with alpha. Declared as
//
//     d.Add(new CColorPropertyDecl("Select Color",     &CSkin::m_SelectColor, 101, 91,  85,  255),       "Selected rows")
//         .Setter(&CSkin::SetSelectColor);
//     d.Add(new CColorPropertyDecl("Background Color", &CSkin::m_Background,  255, 255, 255, 24, true), "Behind the text");
//
// where the last argument asks for the alpha form.
class CColorPropertyDecl : public CPropertyDecl
{
public:
    using ValueType = CColor;
    using SetterType = TSetter<const CColor&>;

    // The default is held as set by SetRgbaNoMark.
    CColorPropertyDecl(const char* name, TMemberRef<CColor> member, int red, int green, int blue, int alpha,
                       bool hasAlpha = false, bool listed = false);
    CPropertyDecl* Clone() const override;
    uint32_t GetValueSize() const override { return sizeof(CColor); }

    void InitValue(void* target) const override;
    void ReleaseValue(void*) const override {}
    void ResetValue(void* target) const override;
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    void WriteBinary(const void* target, CPropertyFile& file) const override;
    bool ReadBinary(void* target, CPropertyFile& file) const override;

    void SetHasAlpha(bool hasAlpha) { m_HasAlpha = hasAlpha; }
    bool HasAlpha() const { return m_HasAlpha; }
    void SetSetter(SetterType setter) { m_Setter = setter; }
    const CColor& GetDefault() const { return m_Default; }
    const CColor& GetValue(const void* target) const { return m_Member.Get(target); }

private:
    // Through the setter when one was given, else the whole colour is copied.
    void Store(void* target, const CColor& value) const;

    TMemberRef<CColor> m_Member;
    CColor m_Default;
    bool m_HasAlpha = false;
    SetterType m_Setter;
};
