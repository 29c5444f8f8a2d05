/*
 * Rewrites URL text byte by byte: percent escapes are decoded first if asked for, then a rule
 * chosen by the flags picks the bytes to escape.
 */
#include "platform/wininet/UrlEscaping.h"

#include "platform/InternetApi.h"

#include <cstring>

using namespace InternetApi;

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a digit that IsHexDigit accepted. Setting bit 0x20 turns 'F' into 'f', which gives 5 +
// 10 = 15.
unsigned HexValue(char c) { return c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10); }

bool StartsEscape(const std::string& text, size_t at)
{
    return text[at] == '%' && at + 2 < text.size() && IsHexDigit(text[at + 1]) && IsHexDigit(text[at + 2]);
}

// Blanks, controls, bytes above 127 and the characters that URLs call unsafe.
// Reserved characters ('/', '?', '&', '=', ...) and '#' stay, so a whole URL
// survives canonicalisation.
bool NeedsEscape(uint8_t c) { return !IsUrlCharacter(c) || std::strchr("\"<>\\^`{|}", c) != nullptr; }

} // namespace

std::string DecodePercentEscapes(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        if (StartsEscape(text, at)) {
            decoded += static_cast<char>(HexValue(text[at + 1]) << 4 | HexValue(text[at + 2]));
            // The decoded byte is not looked at again, so "%2541" becomes "%41" and not "A".
            at += 2;
        } else {
            decoded += text[at];
        }
    }
    return decoded;
}

std::string CanonicalizeUrlText(const std::string& text, uint32_t flags)
{
    const std::string source = (flags & ICU_DECODE) ? DecodePercentEscapes(text) : text;
    if (flags & ICU_NO_ENCODE)
        return source;
    return EscapeUrlBytes(source, [flags](const std::string& s, size_t at) {
        const auto c = static_cast<uint8_t>(s[at]);
        if (flags & ICU_ENCODE_SPACES_ONLY)
            return c == ' ';
        // A '%' that already starts an escape stays unless ICU_ENCODE_PERCENT is given: "%41" is
        // kept, while "100%" becomes "100%25".
        if (c == '%')
            return (flags & ICU_ENCODE_PERCENT) != 0 || !StartsEscape(s, at);
        return NeedsEscape(c);
    });
}
