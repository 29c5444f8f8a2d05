#pragma once

#include <cstdint>

// Helpers over plain strings (zero-terminated 8-bit text) and zero-terminated
// UTF-16 text. Narrow case folding lowers 'A'-'Z'; wide folding raises 'a'-'z'.
// A narrow byte compared with UTF-16 text stands for the unit of the same value.

extern const char g_WhitespaceChars[]; // "\t \r\n"
extern const char g_HexDigits[];       // "0123456789ABCDEF"

constexpr bool IsWhitespaceChar(unsigned ch) { return ch == '\t' || ch == ' ' || ch == '\r' || ch == '\n'; }
constexpr unsigned FoldLower(unsigned ch) { return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch; }
constexpr unsigned FoldUpper(unsigned ch) { return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch; }

// Plain strings.
bool StripPrefixNoCase(char* text, const char* prefix);
bool StripSuffixNoCase(char* text, const char* suffix);
bool IsBlank(const char* text);
const char* SkipWhitespace(const char* text);
void KeepOnlyChars(char* text, const char* set);
char* DuplicateText(const char* text); // free() the result
const char* FindNoCase(const char* text, const char* pattern);
void ReplaceCharInText(char* text, char from, char to);
char* HexEncode(char* out, const void* bytes, unsigned count);
void HexDecode(void* out, const char* digits, unsigned max);
int HexDigitValue(unsigned ch);
// Case-insensitive order of plain strings ('A'-'Z' folded to lower case): -1, 0 or 1.
int CompareTextNoCase(const char* a, const char* b);
int CompareTextNoCaseN(const char* a, const char* b, unsigned count);

// UTF-16 texts.
void WideCopy(char16_t* dst, const char16_t* src);
void WideCopyN(char16_t* dst, const char16_t* src, unsigned n);
unsigned WideLength(const char16_t* text);
const char16_t* WideFind(const char16_t* text, const char16_t* pattern);
const char16_t* WideFindNarrow(const char16_t* text, const char* pattern);
const char16_t* WideFindNoCase(const char16_t* text, const char16_t* pattern);
const char16_t* WideFindNarrowNoCase(const char16_t* text, const char* pattern);
int WideCompare(const char16_t* a, const char16_t* b);
int WideCompareNarrow(const char16_t* a, const char* b);
int WideCompareNoCase(const char16_t* a, const char16_t* b);
int WideCompareNarrowNoCase(const char16_t* a, const char* b);
int32_t WideToLong(const char16_t* text, const char16_t** end, int radix);
int32_t WideToInt(const char16_t* text);
double WideToFloat(const char16_t* text);

// Locale-independent number parsing shared by the string class and the readers.
// Integers are read in 64 bits and keep their low 32 ("4294967295" gives -1).
int32_t ParseIntText(const char* text);
double ParseFloatText(const char* text);

// Numbers.
int32_t FloorToInt(float x);
float CeilFloat(float x);
uint32_t BitLength(uint32_t v);
