/*
 * Keeps a pair of integers as "a,b" text or as two consecutive 32-bit values. Text parsing works
 * in place on the pair, so the parts it doesn't reach keep their old values.
 */
#include "objects/properties/IntPairProperty.h"

#include "objects/propertyfiles/PropertyFile.h"
#include "runtime/strings/TextHelpers.h"

namespace {

// A decimal number after blanks and TABs, with an optional sign; null when there
// are no digits, else the position after them.
const char* ReadNumber(const char* text, int32_t& value)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    // The digits start after the sign, but p stays on it so that ParseIntText sees it: "-12,7"
    // gives -12 and returns the position of the comma.
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    if (*digits < '0' || *digits > '9')
        return nullptr;
    value = ParseIntText(p);
    while (*digits >= '0' && *digits <= '9')
        ++digits;
    return digits;
}

} // namespace

void CIntPairCodec::Write(CPropertyFile& file, const CIntPair& pair)
{
    file.WriteInt32(pair.m_First);
    file.WriteInt32(pair.m_Second);
}

bool CIntPairCodec::Read(CPropertyFile& file, CIntPair& pair)
{
    // A failed first read leaves the second value unread.
    return file.ReadInt32(pair.m_First) && file.ReadInt32(pair.m_Second);
}

CIntPairProperty::CIntPairProperty(const char* name, TMemberRef<CIntPair> member, CIntPair defaultValue, bool listed)
    : TScalarProperty(name, member, defaultValue, listed)
{
}

CPropertyDecl* CIntPairProperty::Clone() const { return new CIntPairProperty(*this); }

void CIntPairProperty::ValueToString(const void* target, CStr& out) const
{
    const CIntPair& pair = m_Member.Get(target);
    out.Format("%d,%d", pair.m_First, pair.m_Second);
}

void CIntPairProperty::ParsePair(const char* text, CIntPair& pair)
{
    // "5, 7" sets both values, "5 ,7" only the first, and ",7" neither.
    const char* p = ReadNumber(text, pair.m_First);
    if (p && *p == ',')
        ReadNumber(p + 1, pair.m_Second);
}

bool CIntPairProperty::ReadValue(void* target, const CStr& text, CPropertyFile*) const
{
    ParsePair(text.GetText(), m_Member.Get(target));
    return true;
}
