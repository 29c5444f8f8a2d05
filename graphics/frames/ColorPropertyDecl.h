#pragma once

#include "graphics/frames/Color.h"
#include "objects/properties/ScalarProperty.h"

#include <cstdint>

// Binary form: 3 bytes blue, green, red, or 4 with alpha.
struct CColorCodec
{
    static constexpr bool kStoreThroughSetter = true;
    bool m_HasAlpha = false;

    void Write(CPropertyFile& file, const CColor& color) const;
    bool Read(CPropertyFile& file, CColor& color) const;
};

// A colour member, written "r,g,b" or, with alpha, "r,g,b,a". Reading takes up to that
// many comma-separated numbers (each stored as its low byte); a number that is missing
// keeps the member's component, and alpha is 255 unless the alpha form reads it.
// Declared with the alpha form as
//
//     d.Color("Select Color", &CSkin::m_SelectColor, {101, 91, 85, 255}, "Selected rows")
//         .Setter(&CSkin::SetSelectColor);
class CColorPropertyDecl : public TScalarProperty<CColor, CColorCodec>
{
public:
    // The default is held as set by SetRgbaNoMark.
    CColorPropertyDecl(const char* name, TMemberRef<CColor> member, int red, int green, int blue, int alpha,
                       bool hasAlpha = false, bool listed = false);
    CPropertyDecl* Clone() const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;

    void SetHasAlpha(bool hasAlpha) { m_Codec.m_HasAlpha = hasAlpha; }
    bool HasAlpha() const { return m_Codec.m_HasAlpha; }
};
