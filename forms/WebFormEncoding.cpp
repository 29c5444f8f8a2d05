#include "forms/WebFormEncoding.h"

#include <cstdint>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsKept(uint8_t byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

void AppendByte(CStr& out, uint8_t byte)
{
    if (IsKept(byte)) {
        out.AppendChar(byte);
    } else if (byte == ' ') {
        out.AppendChar('+');
    } else {
        const char escape[3] = {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
        out.Append(escape, 3);
    }
}

void AppendCodePoint(CStr& out, uint32_t code)
{
    if (code < 0x80) {
        AppendByte(out, uint8_t(code));
    } else if (code < 0x800) {
        AppendByte(out, uint8_t(0xC0 | (code >> 6)));
        AppendByte(out, uint8_t(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        AppendByte(out, uint8_t(0xE0 | (code >> 12)));
        AppendByte(out, uint8_t(0x80 | ((code >> 6) & 0x3F)));
        AppendByte(out, uint8_t(0x80 | (code & 0x3F)));
    } else {
        AppendByte(out, uint8_t(0xF0 | (code >> 18)));
        AppendByte(out, uint8_t(0x80 | ((code >> 12) & 0x3F)));
        AppendByte(out, uint8_t(0x80 | ((code >> 6) & 0x3F)));
        AppendByte(out, uint8_t(0x80 | (code & 0x3F)));
    }
}

bool IsHighSurrogate(uint16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(uint16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

} // namespace

bool EncodeWebFormText(const CStr& text, CStr& encoded)
{
    encoded.Empty();
    CStr out;
    const unsigned length = text.GetLength();
    for (unsigned i = 0; i < length; ++i) {
        const uint16_t unit = text.GetAt(i);
        uint32_t code = unit;
        if (IsHighSurrogate(unit)) {
            const uint16_t next = i + 1 < length ? text.GetAt(i + 1) : 0;
            if (!IsLowSurrogate(next))
                return false;
            code = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(next) - 0xDC00);
            ++i;
        } else if (IsLowSurrogate(unit)) {
            return false;
        }
        AppendCodePoint(out, code);
    }
    encoded = out;
    return true;
}

bool AppendWebFormField(CStr& formString, const CStr& name, const CStr& value)
{
    CStr encodedName;
    CStr encodedValue;
    if (!EncodeWebFormText(name, encodedName) || !EncodeWebFormText(value, encodedValue))
        return false;
    if (formString.IsNotEmpty())
        formString.Append("&");
    formString.Append(encodedName);
    formString.Append("=");
    formString.Append(encodedValue);
    return true;
}
