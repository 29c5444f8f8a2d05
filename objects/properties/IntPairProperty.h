#pragma once

#include "objects/properties/ScalarProperty.h"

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
// Binary form: the two values as 32-bit integers.
struct CIntPairCodec
{
    static constexpr bool kStoreThroughSetter = true;
    static void Write(CPropertyFile& file, const CIntPair& pair);
    static bool Read(CPropertyFile& file, CIntPair& pair);
};

class CIntPairProperty : public TScalarProperty<CIntPair, CIntPairCodec>
{
public:
    CIntPairProperty(const char* name, TMemberRef<CIntPair> member, CIntPair defaultValue, bool listed = false);
    CPropertyDecl* Clone() const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;

    // Reads "a,b" into the pair; the parts read are stored.
    static void ParsePair(const char* text, CIntPair& pair);
};
