#include "platform/wininet/UrlEscaping.h"

#include "platform/InternetApi.h"

#include <cstring>

using namespace InternetApi;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool StartsEscape(const std::string& text, size_t at)
{
    return at + 2 < text.size() && HexValue(text[at + 1]) >= 0 && HexValue(text[at + 2]) >= 0;
}

std::string Decode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && StartsEscape(text, i)) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Blanks, controls, bytes above 127 and the characters that URLs call unsafe.
// Reserved characters ('/', '?', '&', '=', ...) and '#' stay, so a whole URL
// survives canonicalisation.
bool NeedsEscape(unsigned char c)
{
    return c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr;
}

} // namespace

std::string CanonicalizeUrlText(const std::string& text, uint32_t flags)
{
    const std::string source = (flags & ICU_DECODE) ? Decode(text) : text;
    if (flags & ICU_NO_ENCODE)
        return source;
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const auto c = static_cast<unsigned char>(source[i]);
        bool escape = false;
        if (flags & ICU_ENCODE_SPACES_ONLY)
            escape = c == ' ';
        else if (c == '%')
            escape = (flags & ICU_ENCODE_PERCENT) || !StartsEscape(source, i);
        else
            escape = NeedsEscape(c);
        if (escape) {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
