/*
 * Moves a colour property between its member, a text form and a binary form. The codec handles the
 * bytes and the declaration handles the text, and both take one alpha flag, kept in the codec, to
 * choose three or four components. Reading text starts from the member's present colour, lets the
 * scan overwrite the leading components, then stores the result.
 */
#include "graphics/frames/ColorPropertyDecl.h"

#include "objects/propertyfiles/PropertyFile.h"
#include "runtime/strings/TextHelpers.h"

namespace {

// Up to `count` decimal numbers separated by commas, each after optional blanks and
// with an optional sign, as a C scan of "%d,%d,..." reads them; returns how many were
// read.
int ScanCommaNumbers(const char* text, int32_t* values, int count)
{
    const char* p = text;
    for (int read = 0; read < count; ++read) {
        if (read > 0) {
            // The comma must follow the digits directly: "10, 5" gives two numbers, but "10 ,5"
            // stops after the first.
            if (*p != ',')
                return read;
            ++p;
        }
        while (IsWhitespaceChar(uint8_t(*p)) || *p == '\v' || *p == '\f')
            ++p;
        // Checked past the sign, so a lone "-" ends the scan without storing a number.
        const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
        if (*digits < '0' || *digits > '9')
            return read;
        values[read] = ParseIntText(p);
        while (*digits >= '0' && *digits <= '9')
            ++digits;
        p = digits;
    }
    return count;
}

CColor RgbaNoMark(int red, int green, int blue, int alpha)
{
    CColor color;
    color.SetRgbaNoMark(red, green, blue, alpha);
    return color;
}

} // namespace

void CColorCodec::Write(CPropertyFile& file, const CColor& color) const
{
    file.WriteUInt8(color.m_Blue);
    file.WriteUInt8(color.m_Green);
    file.WriteUInt8(color.m_Red);
    if (m_HasAlpha)
        file.WriteUInt8(color.m_Alpha);
}

bool CColorCodec::Read(CPropertyFile& file, CColor& color) const
{
    uint8_t blue, green, red, alpha = 255;
    // The colour is set only after all reads succeed, so a short file leaves it unchanged.
    if (!file.ReadUInt8(blue) || !file.ReadUInt8(green) || !file.ReadUInt8(red))
        return false;
    if (m_HasAlpha && !file.ReadUInt8(alpha))
        return false;
    color.SetRgba(red, green, blue, alpha);
    return true;
}

CColorPropertyDecl::CColorPropertyDecl(const char* name, TMemberRef<CColor> member, int red, int green, int blue,
                                       int alpha, bool hasAlpha, bool listed)
    : TScalarProperty(name, member, RgbaNoMark(red, green, blue, alpha), listed, CColorCodec{hasAlpha})
{
}

CPropertyDecl* CColorPropertyDecl::Clone() const { return new CColorPropertyDecl(*this); }

void CColorPropertyDecl::ValueToString(const void* target, CStr& out) const
{
    const CColor& color = m_Member.Get(target);
    if (HasAlpha()) {
        // Alpha is the top byte, then red, green and blue: 0x80102030 is written as
        // "16,32,48,128".
        const uint32_t value = color.GetValue();
        out.Format("%d,%d,%d,%d", int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255),
                   int(value >> 24));
    } else {
        out.Format("%d,%d,%d", int(color.m_Rgb24[2]), int(color.m_Rgb24[1]), int(color.m_Rgb24[0]));
    }
}

bool CColorPropertyDecl::ReadValue(void* target, const CStr& text, CPropertyFile*) const
{
    CColor value = m_Member.Get(target);
    int32_t numbers[4] = {value.m_Red, value.m_Green, value.m_Blue, 255};
    // The count is ignored because unread slots keep their starting values: "10,20" changes red
    // and green only, and empty text still succeeds.
    ScanCommaNumbers(text.GetText(), numbers, HasAlpha() ? 4 : 3);
    value.SetRgba(numbers[0], numbers[1], numbers[2], numbers[3]);
    Store(target, value);
    return true;
}
