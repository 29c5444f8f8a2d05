/*
 * Builds a form string field by field: text is decoded from UTF-16 units to code points, written
 * as UTF-8 bytes and then escaped, and a field is appended only when its name and value both
 * encode.
 */
#include "forms/WebFormEncoding.h"

#include "runtime/strings/TextHelpers.h"

#include <cstdint>
#include <string>

namespace {

void AppendCodePoint(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(uint16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(uint16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

} // namespace

bool EncodeWebFormText(const CStr& text, CStr& encoded)
{
    encoded.Empty();
    std::string utf8;
    const unsigned length = text.GetLength();
    for (unsigned i = 0; i < length; ++i) {
        const uint16_t unit = text.GetAt(i);
        uint32_t code = unit;
        if (IsHighSurrogate(unit)) {
            const uint16_t next = i + 1 < length ? text.GetAt(i + 1) : 0;
            if (!IsLowSurrogate(next))
                return false;
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80;
            // the low half is then skipped.
            code = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(next) - 0xDC00);
            ++i;
        } else if (IsLowSurrogate(unit)) {
            return false;
        }
        AppendCodePoint(utf8, code);
    }
    if (utf8.empty())
        return true;
    // One byte can grow to the three characters of "%XX", so a third of INT32_MAX bounds the
    // escaped length.
    if (utf8.size() > size_t(INT32_MAX) / 3)
        return false;
    encoded = FormEscaped(utf8.data(), unsigned(utf8.size()), "-._~");
    return true;
}

bool AppendWebFormField(CStr& formString, const CStr& name, const CStr& value)
{
    CStr encodedName;
    CStr encodedValue;
    // Both go into locals first, so a failing value cannot leave half a field behind. Name "a b"
    // with value "1&2" adds "a+b=1%262".
    if (!EncodeWebFormText(name, encodedName) || !EncodeWebFormText(value, encodedValue))
        return false;
    if (formString.IsNotEmpty())
        formString.Append("&");
    formString.Append(encodedName);
    formString.Append("=");
    formString.Append(encodedValue);
    return true;
}
