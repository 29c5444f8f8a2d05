#pragma once

#include <cstdint>

// Settings files: INI text of "[Section]" and "Key=Value" lines; sections and keys
// ignore case, and the file's name is found in any case. Writes the value printed
// with "%d" under the key of the section, making the file, the section and the key as
// needed; a read-only file is made writable first. True when the value was written.
bool WriteIniInt(const char* file, const char* section, const char* key, int32_t value);
// The key's value read as a decimal integer (blanks, a sign, digits; 0 without
// digits), or defaultValue when the file, the section or the key is missing or the
// value is empty.
int32_t ReadIniInt(const char* file, const char* section, const char* key, int32_t defaultValue);
