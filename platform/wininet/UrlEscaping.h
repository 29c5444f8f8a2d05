#pragma once

// URL escaping behind InternetCanonicalizeUrlA.

#include <cstdint>
#include <string>

// Applies the ICU_ flags to a text: ICU_DECODE first turns %XX escapes into
// bytes; then, unless ICU_NO_ENCODE is given, bytes that a URL cannot carry are
// escaped as %XX with upper-case digits (only blanks with ICU_ENCODE_SPACES_ONLY).
std::string CanonicalizeUrlText(const std::string& text, uint32_t flags);
