#pragma once

// URL escaping behind InternetCanonicalizeUrlA.

#include <cstdint>
#include <string>

// The bytes a URL carries as they are: printable ASCII without the blank.
constexpr bool IsUrlCharacter(uint8_t c) { return c > 0x20 && c < 0x7F; }

// The text with each byte that the rule picks, given the text and the byte's place,
// written as %XX with upper-case digits.
template <typename Rule>
std::string EscapeUrlBytes(const std::string& text, Rule picks)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (picks(text, i)) {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The text with each '%' that two hexadecimal digits follow turned into the byte they
// give, as libcurl's curl_easy_unescape does; every other byte stays.
std::string DecodePercentEscapes(const std::string& text);

// Applies the ICU_ flags to a text: ICU_DECODE first turns %XX escapes into
// bytes; then, unless ICU_NO_ENCODE is given, bytes that a URL cannot carry are
// escaped as %XX with upper-case digits (only blanks with ICU_ENCODE_SPACES_ONLY).
std::string CanonicalizeUrlText(const std::string& text, uint32_t flags);
